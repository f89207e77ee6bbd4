match[x]: int = 1
