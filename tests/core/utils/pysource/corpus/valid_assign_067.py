del (x), [y]
