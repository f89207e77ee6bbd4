match x:
    case {-1: c}: pass
