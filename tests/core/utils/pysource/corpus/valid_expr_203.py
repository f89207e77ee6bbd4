yield x, y
