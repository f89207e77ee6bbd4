x = lambda: lambda: 1
