match x := 1:
    case 1: pass
