def f(*, a,): pass
