x, *y, z = w
