# coding: utf-8
# ÿ
