match x:
    case 1 | -2 | 3+4j: pass
