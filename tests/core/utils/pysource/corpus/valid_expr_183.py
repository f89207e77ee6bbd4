f'{a<b}'
