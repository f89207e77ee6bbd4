'\N{NUL}'
