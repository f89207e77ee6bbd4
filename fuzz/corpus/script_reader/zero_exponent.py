n_revi= ("x", 0e-3++++++++++++++++++++ -0+2j)
depends= None
