match x:
    case a.B(c): pass
