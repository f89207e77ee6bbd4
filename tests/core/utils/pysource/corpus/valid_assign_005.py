x, = z
