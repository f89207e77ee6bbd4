'abc' 'def'
