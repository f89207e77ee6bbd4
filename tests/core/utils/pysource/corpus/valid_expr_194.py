f'\N{EM DASH}{x}'
