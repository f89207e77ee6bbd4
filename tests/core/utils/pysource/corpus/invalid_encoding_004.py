# coding: utf8
# ÿ
