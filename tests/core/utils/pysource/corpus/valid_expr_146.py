'\N{EM DASH}'
