a not in b is not c
