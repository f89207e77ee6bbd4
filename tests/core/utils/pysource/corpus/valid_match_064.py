match x:
    case int(): pass
