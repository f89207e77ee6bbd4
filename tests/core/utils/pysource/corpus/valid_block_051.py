@d

def f(): pass
