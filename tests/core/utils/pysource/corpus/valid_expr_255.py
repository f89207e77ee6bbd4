ｒevision = 1
