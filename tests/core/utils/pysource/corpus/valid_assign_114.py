with (): pass
