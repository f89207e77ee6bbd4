# coding: iso_8859_1
x = 'é'
