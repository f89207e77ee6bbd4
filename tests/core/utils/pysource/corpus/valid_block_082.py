raise E from C
