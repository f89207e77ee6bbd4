match x:
    case C(b=1, a): pass
