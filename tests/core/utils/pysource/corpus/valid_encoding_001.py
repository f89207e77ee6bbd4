# -*- coding: iso-8859-1 -*-
é = 1
