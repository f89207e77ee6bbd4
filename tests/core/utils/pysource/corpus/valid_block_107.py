lambda a, /: 0
