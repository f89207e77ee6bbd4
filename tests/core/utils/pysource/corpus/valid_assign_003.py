(x, y) = z
