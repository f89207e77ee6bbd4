# coding: 646
x = 1
