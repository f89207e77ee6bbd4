f'\N{BOGUS}{x}'
