if x:
  pass
    pass
