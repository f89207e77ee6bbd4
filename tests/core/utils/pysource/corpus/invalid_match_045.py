match x:
    case {a: c}: pass
