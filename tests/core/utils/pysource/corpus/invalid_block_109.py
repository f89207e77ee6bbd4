lambda a: int: 0
