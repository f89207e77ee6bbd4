print(f'{x!r:>{width}}')
