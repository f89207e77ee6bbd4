[x, y] = z
