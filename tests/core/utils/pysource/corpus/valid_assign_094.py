for x[0] in z: pass
