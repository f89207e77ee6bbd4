*x: int
