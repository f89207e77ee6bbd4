'\N{ZWNJ}'
