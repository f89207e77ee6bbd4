x = y, = z
