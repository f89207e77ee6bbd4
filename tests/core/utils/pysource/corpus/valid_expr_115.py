BR'x'
