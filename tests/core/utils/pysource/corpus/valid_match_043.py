match x:
    case {**r,}: pass
