print(*a or b)
