(a, (b, c)) = d
