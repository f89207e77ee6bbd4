# coding: US_ASCII
x = 'é'
