*x = z
