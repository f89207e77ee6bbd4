# Coding: latin-1
x = 'é'
