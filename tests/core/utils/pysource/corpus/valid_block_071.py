from ...a import *
