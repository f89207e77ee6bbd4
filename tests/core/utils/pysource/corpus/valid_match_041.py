match x:
    case {1: a, **r}: pass
