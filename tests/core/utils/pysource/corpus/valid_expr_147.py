'\N{SPACE}'
