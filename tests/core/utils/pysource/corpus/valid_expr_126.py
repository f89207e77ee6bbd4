b'\N{BOGUS}'
