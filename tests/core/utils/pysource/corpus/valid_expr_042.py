a[lambda: 1]
