rf'{x}\d'
