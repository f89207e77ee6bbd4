Fb'x'
