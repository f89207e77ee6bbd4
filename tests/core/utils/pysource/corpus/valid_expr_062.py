x.match
