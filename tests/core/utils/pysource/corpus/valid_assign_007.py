*x, y = z
