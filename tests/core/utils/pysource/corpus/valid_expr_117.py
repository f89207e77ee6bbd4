f'{x}' 'y' f'{z!r:>{w}}'
