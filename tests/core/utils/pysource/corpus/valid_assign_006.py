*x, = z
