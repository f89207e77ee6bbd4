case(x)
