class A(B, metaclass=M):
    x = 1
    def f(self): pass
