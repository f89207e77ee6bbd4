1not in x
