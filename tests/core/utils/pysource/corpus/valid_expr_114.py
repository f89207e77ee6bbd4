Rb'x'
