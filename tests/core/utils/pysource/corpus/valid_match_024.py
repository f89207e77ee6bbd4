match x:
    case C(_=1): pass
