x[0]: int = 2
