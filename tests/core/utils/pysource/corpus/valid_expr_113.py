bR'x'
