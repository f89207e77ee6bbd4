def f():
    match x:
        case [a, b]:
            return a
