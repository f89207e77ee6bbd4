for 'a'.x in y: pass
