
# coding: ascii
y = 'é'
