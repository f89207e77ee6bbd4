match x:
    case 1: pass
match y:
    case 2: pass
