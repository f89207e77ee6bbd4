def f():
    'doc'
    yield
