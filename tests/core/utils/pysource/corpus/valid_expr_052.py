a @ b // c % d
