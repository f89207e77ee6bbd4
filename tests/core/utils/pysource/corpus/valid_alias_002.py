'\N{lf}'
