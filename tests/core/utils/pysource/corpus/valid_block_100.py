if x:
    pass


  
