~a + +b - -c
