def f():
    def g():
        class C:
            def h(self):
                if x:
                    while y:
                        for z in w:
                            with v:
                                try:
                                    pass
                                except:
                                    pass
