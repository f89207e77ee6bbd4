x = yield x, *y
