@d.e(f)
@g
class A: pass
