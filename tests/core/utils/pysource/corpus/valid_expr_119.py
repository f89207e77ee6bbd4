fr'{x}'
