from .. import (x, y,)
