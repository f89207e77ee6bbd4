for f() in z: pass
