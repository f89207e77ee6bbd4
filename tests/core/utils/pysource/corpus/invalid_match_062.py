match x:
    case None.x: pass
