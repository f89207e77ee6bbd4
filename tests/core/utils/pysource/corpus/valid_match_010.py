match x:
    case b'x': pass
