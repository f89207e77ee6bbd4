rb'x'
