#coding:L1
x = 'é'
