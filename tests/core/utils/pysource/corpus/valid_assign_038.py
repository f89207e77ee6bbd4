(x.y): int
