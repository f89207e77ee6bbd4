# coding: latin-1-foo
x = 'é'
