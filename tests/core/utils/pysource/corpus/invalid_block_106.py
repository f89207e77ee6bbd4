lambda *: 0
