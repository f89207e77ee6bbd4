[x for x in y if z if w for a in b]
