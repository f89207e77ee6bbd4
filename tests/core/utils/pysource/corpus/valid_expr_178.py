f'{(lambda: 1)}'
