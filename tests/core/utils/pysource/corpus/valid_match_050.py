match x:
    case (1 | 2) as z: pass
