await (yield)
