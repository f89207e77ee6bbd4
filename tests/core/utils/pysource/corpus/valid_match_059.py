match x:
    case C(a=[1, 2], b={3: x}): pass
