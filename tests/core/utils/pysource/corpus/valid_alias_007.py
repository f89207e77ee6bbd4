f'\N{NUL}{x}'
