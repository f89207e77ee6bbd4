b'\N{NUL}'
