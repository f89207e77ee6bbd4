#!/usr/bin/env python3
"""Writes the recognizer corpus: one file per snippet, named "valid_" or
"invalid_" after the verdict of ast.parse of Python 3.11 on its bytes.

    tests/core/utils/pysource/make_corpus.py tests/core/utils/pysource/corpus
"""
import ast, os, sys, re
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
S = []
def add(name, src):
    S.append((name, src if isinstance(src, bytes) else src.encode('utf-8')))
# assignment shapes
for i, s in enumerate(["x = 1", "x = y = 1", "x, y = 1, 2", "(x, y) = z", "[x, y] = z", "x, = z", "*x, = z", "*x, y = z", "x, *y, z = w",
    "*x = z", "(*x,) = z", "[*x] = z", "x.y = 1", "x[0] = 1", "x[1:2] = y", "x[a, b:c] = y", "f().x = 1", "f()[0] = 1", "(x) = 1", "((x)) = 1", "() = x", "[] = x",
    "f() = 1", "x + 1 = 2", "1 = x", "None = 1", "True = 1", "x.y.z = 1", "'a'.x = 1", "(a := 1) = 2", "x = yield = 1", "x = 1 = 2", "lambda: 1 = 2",
    "x: int", "x: int = 1", "(x): int = 1", "x.y: int", "x[0]: int = 2", "(x.y): int", "x, y: int", "[x]: int", "f(): int", "*x: int",
    "x += 1", "x.y -= 1", "x[0] *= 2", "(x) //= 3", "x, y += 1", "[x] += 1", "f() += 1", "x **= 2", "x @= y", "x <<= 1", "x >>= 1", "x ^= 1", "x |= 1", "x &= 1", "x %= 1",
    "x = *a, *b", "x = *a", "x: int = *a, b", "x: int = yield", "x = yield", "x = yield from y", "x += yield", "del x", "del x, y", "del (x), [y]", "del x.y, x[0]", "del *x",
    "del f()", "del (x, y)", "del x,", "del ()", "del x + 1", "x = a if b else c", "x = (yield)", "x = await y", "x = not y", "x = y := 1", "x = (y := 1)",
    "a, b = c, d = e", "x = y, = z", "[a, [b, *c]] = d", "(a, (b, c)) = d", "a[*b] = c", "a[b:c:d] = e", "a[::] = b", "a[:, :] = b", "for x in y: pass", "for x, y in z: pass",
    "for (x, y) in z: pass", "for *x, in y: pass", "for x.y in z: pass", "for x[0] in z: pass", "for f() in z: pass", "for x in *a, b: pass", "for x, in y: pass", "for x in y, : pass",
    "for (x in y) in z: pass", "for 'a'.x in y: pass", "for x in y if z: pass", "with a as b: pass", "with a as (b, c): pass", "with a as b.c: pass", "with a as f(): pass",
    "with a as *b: pass", "with (a as b, c as d): pass", "with (a, b): pass", "with (a, b) as c: pass", "with (a as b) as c: pass", "with (yield): pass", "with (a as b,): pass",
    "with a as b, c as d: pass", "with (): pass", "with (a): pass",
]):
    add(f"assign_{i:03d}", s + "\n")
# blocks and statements
blocks = ["if x:\n    pass\nelif y:\n    pass\nelse:\n    pass\n", "if x:\npass\n", "if x:\n    pass\n  pass\n", "if x:\n  pass\n    pass\n", "  x = 1\n",
 "if x:\n\tpass\n        pass\n", "if x:\n        pass\n\tpass\n", "while x:\n    break\nelse:\n    continue\n", "try:\n    pass\nexcept E as e:\n    pass\nelse:\n    pass\nfinally:\n    pass\n",
 "try:\n    pass\n", "try:\n    pass\nfinally:\n    pass\n", "try:\n    pass\nexcept* E:\n    pass\n", "try:\n    pass\nexcept* E:\n    pass\nexcept F:\n    pass\n",
 "try:\n    pass\nexcept E:\n    pass\nexcept* F:\n    pass\n", "try:\n    pass\nexcept*:\n    pass\n", "try:\n    pass\nexcept A, B:\n    pass\n", "try:\n    pass\nexcept (A, B) as e:\n    pass\n",
 "try:\n    pass\nelse:\n    pass\n", "try:\n    pass\nexcept:\n    pass\nexcept E:\n    pass\n", "try:\n    pass\nexcept E as e.f:\n    pass\n",
 "def f(a, b=1, *args, c, d=2, **kw) -> int:\n    return a\n", "def f(a, /, b, *, c): pass\n", "def f(a=1, b): pass\n", "def f(*, **k): pass\n", "def f(*): pass\n",
 "def f(**k, a): pass\n", "def f(a, /, /): pass\n", "def f(/): pass\n", "def f(*a, *b): pass\n", "def f(a, b=1, /, c=2): pass\n", "def f(a=1, /, b): pass\n", "def f(*a: *T): pass\n",
 "def f(a: *T): pass\n", "def f(a,): pass\n", "def f(,): pass\n", "def f(*, a,): pass\n", "def f(**k,): pass\n", "def f(a=*b): pass\n", "async def f():\n    await x\n    async for a in b: pass\n    async with a as b: pass\n",
 "async x = 1\n", "async for x in y: pass\n", "class A(B, metaclass=M):\n    x = 1\n    def f(self): pass\n", "class A: pass\n", "class A(): pass\n", "class A(x for x in y): pass\n",
 "class A(*b, **c): pass\n", "@d\ndef f(): pass\n", "@d.e(f)\n@g\nclass A: pass\n", "@d\nx = 1\n", "@(yield)\ndef f(): pass\n", "@x := y\ndef f(): pass\n", "@d\n\ndef f(): pass\n",
 "@d\nasync def f(): pass\n", "def f():\n    def g():\n        class C:\n            def h(self):\n                if x:\n                    while y:\n                        for z in w:\n                            with v:\n                                try:\n                                    pass\n                                except:\n                                    pass\n",
 "if x: pass; y = 1\n", "if x: if y: pass\n", "x = 1; y = 2;\n", "x = 1;;\n", ";\n", "x = 1 \\\n  + 2\n", "x = 1 \\ \n", "\\\n", "x = (1,\n  2\n)\n", "x = [1,\n2,\n]\n",
 "x = (1\n", "x = 1)\n", "x = (1]\n", "import a.b.c as d, e\n", "import a as b.c\n", "from . import x\n", "from .. import (x, y,)\n", "from ...a import *\n", "from a import (*)\n",
 "from a import b,\n", "from a import ()\n", "from import x\n", "from . a import b as c\n", "global x, y\n", "nonlocal x\n", "return\n", "return *a, b\n", "raise\n", "raise E from C\n",
 "raise E, V\n", "assert x, 'msg'\n", "assert (x, y)\n", "pass\n", "break\n", "print 'x'\n", "exec 'x'\n", "x = 1\n\n\n", "\n\n# only a comment\n", "", "\n", "   \n", "#!/usr/bin/env python\n",
 "if True:\n    x = 1\n\n    y = 2\n", "if True:\n    x = 1\n  # comment\n    y = 2\n", "def f():\n    return\n  x = 1\n", "x = 1\n    \n", "if x:\n    pass\n\n\n  \n",
 "class A:\n    '''doc'''\n", "def f():\n    'doc'\n    yield\n", "x = lambda: (yield)\n", "x = lambda: yield\n", "lambda *, k: 0\n", "lambda *: 0\n", "lambda a, /: 0\n", "lambda a=1, b: 0\n",
 "lambda a: int: 0\n", "f = lambda x, *y, z=1, **w: x\n", "x = lambda: lambda: 1\n", "x = [lambda: i for i in y]\n", "x = (lambda: 1)()\n",
]
for i, s in enumerate(blocks):
    add(f"block_{i:03d}", s)
# expressions
exprs = ["f(x for x in y)", "f(x for x in y, 1)", "f(1, x for x in y)", "f(*a, b)", "f(a=1, *b)", "f(**k, a=1)", "f(**k, *a)", "f(a=1, b)", "f(a, b=1, *c, d=2, **e)", "f(a.b=1)",
 "f(x := 1)", "f(a, x := 1)", "f(a=x := 1)", "f(a,)", "f(,)", "f(*a,)", "f(**k,)", "[x for x in y if z if w for a in b]", "{x: y for x, y in z}", "{x for x in y}", "{**a, 'b': 1}",
 "{*a, b}", "{*a: 1}", "{a: 1, b}", "{a, b: 1}", "{**a for a in b}", "{*a for a in b}", "[*a, *b]", "[*a or b]", "print(*a or b)", "(x := 1)", "x := 1", "[x := 1, y := 2]", "{x := 1}",
 "{x := 1: 2}", "a[x := 1]", "a[x:=1:2]", "a[b, c:=1]", "a[1:2, ::3, ...]", "a[*b]", "a[*b:]", "a[]", "a[lambda: 1]", "a[lambda: 1:2]", "not not x", "a not in b is not c", "a not b",
 "a is not not b", "a < b < c == d != e >= f <= g > h", "a <> b", "-a ** -b", "~a + +b - -c", "a @ b // c % d", "a << b >> c & d ^ e | f", "a if b else c if d else e", "a if b",
 "await x", "await await x", "await -x", "-await x", "x.y.z(1)[2]", "x.if", "x.match", "match.case", "1 .real", "1.real", "1e5j", "0x_ff", "0x", "0b", "0o", "0o17", "0o18", "0b102",
 "1_000_000", "1__0", "1_", "0_0", "00", "0001", "01", "09.5", "0e0", "1e", "1e+", "1e+5", "1.e5", ".5", ".5j", "5.j", "1j", "1J", "0xFFj", "1if x else y", "1else", "1and 2", "1or 2", "1in x", "1is x",
 "1not in x", "0x1for x in y", "1abc", "1_a", "...", "Ellipsis", "...x", "x...", "'abc' 'def'", "'a' b'b'", "b'a' b'b'", "u'x'", "ur'x'", "rb'x'", "bR'x'", "Rb'x'", "BR'x'", "bu'x'",
 "f'{x}' 'y' f'{z!r:>{w}}'", "rf'{x}\\d'", "fr'{x}'", "Fb'x'", "bf'x'", "fu'x'", "'\\N{LATIN SMALL LETTER A}'", "'\\N{latin small letter a}'", "'\\N{BOGUS NAME}'", "b'\\N{BOGUS}'", "'\\N{}'",
 "'\\N'", "'\\x4'", "'\\x41'", "b'\\x4'", "'\\u123'", "'\\U00110000'", "'\\U0010FFFF'", "'\\777'", "b'\\777'", "'\\d'", "r'\\'", "'\\\\'", "'abc", "'''abc", "\"abc\n\"",
 "'\\N{HANGUL SYLLABLE GAG}'", "'\\N{CJK UNIFIED IDEOGRAPH-4E00}'", "'\\N{CJK UNIFIED IDEOGRAPH-4e00}'", "'\\N{EM DASH}'", "'\\N{SPACE}'", "'\\N{CJK COMPATIBILITY IDEOGRAPH-F900}'",
 "f'{x'", "f'{x}}'", "f'}}{{'", "f'{}'", "f'{ }'", "f'{!r}'", "f'{x!}'", "f'{x!z}'", "f'{x!r}'", "f'{x=}'", "f'{x = }'", "f'{x=!r:>3}'", "f'{x!r=}'", "f'{x:{y}}'", "f'{x:{y:{z}}}'",
 "f'{x:{{}}}'", "f'{\"a\"}'", "f'{x[\"a\"]}'", "f'{x['a']}'", "f'{x#}'", "f'{\\n}'", "f'\\{x}'", "f'{x:\\n}'", "f'''{\nx\n}'''", "f'{yield}'", "f'{*a, b}'", "f'{*a}'", "f'{x for x in y}'",
 "f'{lambda: 1}'", "f'{(lambda: 1)}'", "f'{x:=1}'", "f'{(x:=1)}'", "f'{a!=b}'", "f'{a==b}'", "f'{a<b}'", "f'{a>=b}'", "f'{x:}'", "f'{x:}}'", "f'{{x}}'", "f'{ {x} }'", "f'{{}'",
 "f'{x)}'", "f'{(x}'", "f'{x]}'", "f'{\"\"\"a\"\"\"}'", "f'\\N{EM DASH}{x}'", "f'\\N{BOGUS}{x}'", "f'{x}\\x4'", "f'{f\"{x}\"}'", "f'{1_000}'", "f'{0o8}'", "f'{x:{a}{b}}'",
 "(yield)", "yield", "yield x, y", "yield from x", "yield from", "x = yield x, *y", "[yield]", "f(yield)", "f((yield))", "await (yield)", "(x for x in y)", "(x for x in y if a if b)",
 "(*x for x in y)", "[x for x in *y]", "[x for x in a, b]", "[x for x in lambda: y]", "[x for x in a if b else c]", "[x for x, in y]", "[x async for x in y]", "(x := 1 for y in z)",
 "(a, b, *c)", "(*a)", "(*a,)", "()", "(,)", "(a,,)", "[,]", "{,}", "{}", "{1: 2,}", "{1,}", "x = {**a}", "print(f'{x!r:>{width}}')", "type(x)", "match(x)", "case(x)", "_(x)",
 "x = 1 if True else 2", "x = [1, 2,][0]", "a.b.c.d", "a.1", "a..b", "a.(b)", "@", "$", "?", "`x`", "x!", "!x", "x = 1\v", "x = 1\f", "\fx = 1", "x = '\x01'", "x\x01 = 1",
 "ｒevision = 1", "ｉｆ = 1", "x€ = 1", "\u00a0x = 1", "é = 1", "x\u0301 = 1", "\u0301x = 1", "ℌ = 1", "x· = 1", "·x = 1", "㐀 = 1", "𝔘𝔫𝔦 = 1", "_x = __y", "x٣ = 1", "٣x = 1",
]
for i, s in enumerate(exprs):
    add(f"expr_{i:03d}", s + "\n")
# match statements
matches = ["case 1: pass", "case -1: pass", "case 1+2j: pass", "case -1-2j: pass", "case 1+2: pass", "case 1j+2j: pass", "case 1j: pass", "case -1j: pass", "case 'a' 'b': pass",
 "case f'x': pass", "case b'x': pass", "case None | True | False: pass", "case x: pass", "case _: pass", "case a.b: pass", "case a.b.c: pass", "case _.a: pass", "case _(a): pass",
 "case C(): pass", "case C(a, b): pass", "case C(a, b=1): pass", "case C(b=1, a): pass", "case C(a=1, b=2,): pass", "case a.B(c): pass", "case C(_=1): pass", "case (a): pass",
 "case (a,): pass", "case (): pass", "case []: pass", "case [a, *b]: pass", "case [*_]: pass", "case [*a.b]: pass", "case (*a): pass", "case *a, b: pass", "case *a: pass", "case a, b: pass",
 "case a, *b, c: pass", "case a,: pass", "case {}: pass", "case {1: a, 'b': c}: pass", "case {**r}: pass", "case {1: a, **r}: pass", "case {**r, 1: a}: pass", "case {**r,}: pass",
 "case {a.b: c}: pass", "case {a: c}: pass", "case {-1: c}: pass", "case {1+2j: c}: pass", "case {**_}: pass", "case a | b as c: pass", "case (1 | 2) as z: pass", "case a as _: pass",
 "case a as b.c: pass", "case a if a > 1: pass", "case a if (b := 1): pass", "case x=1: pass", "case -x: pass", "case a + 1: pass", "case [a, [b, (c, {d: e})]]: pass",
 "case C(a=[1, 2], b={3: x}): pass", "case 1 | -2 | 3+4j: pass", "case \"a\" | \"b\": pass", "case None.x: pass", "case True(): pass", "case int(): pass", "case str() | bytes(): pass"]
for i, s in enumerate(matches):
    add(f"match_{i:03d}", "match x:\n    " + s + "\n")
more_match = ["match x:\n    case 1:\n        pass\n    case _:\n        pass\n", "match = 1\n", "match(x)\n", "match[x]: int = 1\n", "match x, y:\n    case a: pass\n",
 "match *a, b:\n    case _: pass\n", "match *a:\n    case _: pass\n", "match x:\npass\n", "match x:\n    pass\n", "match x:\n    case 1: pass\n  case 2: pass\n", "match (x):\n    case 1: pass\n",
 "match -x:\n    case 1: pass\n", "match x := 1:\n    case 1: pass\n", "match x if y else z:\n    case 1: pass\n", "match lambda: 1:\n    case 1: pass\n", "case = 1\n", "_ = 1\n",
 "match.x = 1\n", "match x:\n    case 1: pass\nmatch y:\n    case 2: pass\n", "def f():\n    match x:\n        case [a, b]:\n            return a\n", "match x: case 1: pass\n", "match x,:\n    case 1: pass\n"]
for i, s in enumerate(more_match):
    add(f"matchstmt_{i:03d}", s)
# encodings and bytes
enc = [b"# coding: latin-1\nx = '\xe9'\n", b"# -*- coding: iso-8859-1 -*-\n\xe9 = 1\n", b"# coding: ascii\nx = '\xe9'\n", b"# coding: utf-8\nx = '\xc3\xa9'\n",
 b"# coding: utf8\n# \xff\n", b"# coding: utf-8\n# \xff\n", b"# \xff\n", b"x = 1 # \xff\n", b"x = '\xff'\n", b"\xef\xbb\xbfx = 1\n", b"\xef\xbb\xbf# coding: utf-8\nx = 1\n",
 b"\xef\xbb\xbf# coding: utf8\nx = 1\n", b"\xef\xbb\xbf# coding: latin-1\nx = 1\n", b"\xef\xbb\xbf# coding: utf_8\nx = 1\n", b"#!/usr/bin/python\n# vim: set fileencoding=latin-1 :\nx = '\xe9'\n",
 b"x = 1\n# coding: latin-1\ny = '\xe9'\n", b"\n# coding: ascii\ny = '\xe9'\n", b"# coding: foo\n", b"# coding=latin1\nx = '\xe9'\n", b"# Coding: latin-1\nx = '\xe9'\n",
 b"#coding:L1\nx = '\xe9'\n", b"# coding: us-ascii\nx = 1\n", b"# coding: US_ASCII\nx = '\xe9'\n", b"# coding: latin-1-foo\nx = '\xe9'\n", b"# coding: utf-8-sig\nx = 1\n",
 b"x = 1\0\n", b"# \0\n", b"x = '\0'\n", b"x = 1\r\ny = 2\r\n", b"x = 1\ry = 2\r", b"if x:\r\n    pass\r\n", b"# coding: latin-1\r\nx = '\xe9'\r\n", b"x = '\xed\xa0\x80'\n",
 b"# \xed\xa0\x80\n", b"x = b'\xe9'\n", b"x\xe9 = 1\n", b"x = '\xc3'\n", b"x = 1 # comment without newline", b"x = (1,", b"x = '''abc", b"x = 1 \\", b"\\", b"# coding: latin-1",
 b"x = 'a\\\nb'\n", b"x = r'\\'\n", b"x = '\\\xc3\xa9'\n", b"x = '\\N{EM DASH}'\n", b"x = '\xe2\x82\xac'\n", b"\xe2\x82\xac = 1\n", b"# coding: iso_8859_1\nx = '\xe9'\n",
 b"# coding: cp65001\nx = 1\n", b"# coding: 646\nx = 1\n", b"  # coding: latin-1\nx = '\xe9'\n", b"x = 1 # coding: latin-1\ny = '\xe9'\n", b"\x0c# coding: latin-1\nx = '\xe9'\n",
 b"\\\n# coding: latin-1\nx = '\xe9'\n"]
for i, s in enumerate(enc):
    add(f"encoding_{i:03d}", s)
# numbers and indentation limits
add("bigint_4300", "x = " + "1" * 4300 + "\n")
add("bigint_4301", "x = " + "1" * 4301 + "\n")
add("bigint_underscores", "x = " + "1_" * 4300 + "1\n")
add("bigint_hex", "x = 0x" + "f" * 5000 + "\n")
add("bigint_zeros", "x = " + "0" * 5000 + "\n")
add("bigint_float", "x = " + "1" * 5000 + ".0\n")
add("bigint_imag", "x = " + "1" * 5000 + "j\n")
add("bigint_fstring", "x = f'{" + "1" * 4301 + "}'\n")
add("indent_99", "".join("    " * i + "if x:\n" for i in range(98)) + "    " * 98 + "pass\n")
add("indent_100", "".join("    " * i + "if x:\n" for i in range(99)) + "    " * 99 + "pass\n")
add("parens_200", "x = " + "(" * 200 + "1" + ")" * 200 + "\n")
add("parens_201", "x = " + "(" * 201 + "1" + ")" * 201 + "\n")
for i, s in enumerate(["'\\N{NUL}'", "'\\N{LINE FEED}'", "'\\N{lf}'", "'\\N{LATIN CAPITAL LETTER GHA}'", "'\\N{BYTE ORDER MARK}'",
                       "'\\N{NO SUCH ALIAS}'", "b'\\N{NUL}'", "f'\\N{NUL}{x}'", "'\\N{ZWNJ}'", "'\\N{VS1}'"]):
    add(f"alias_{i:03d}", s + "\n")
for n in (2991, 2992):
    add(f"depth_unary_{n}", "-" * n + "1\n")
for n in (2984, 2985):
    add(f"depth_lambda_{n}", "lambda: " * n + "1\n")
    add(f"depth_power_{n}", "2**" * n + "1\n")
add("depth_binop_20000", "1" + "+1" * 20000 + "\n")
add("depth_attr_20000", "a" + ".b" * 20000 + "\n")
add("depth_not_20000", "not " * 20000 + "x\n")
add("migration_script", '''"""Add a table.

Revision ID: 0123456789ab
Revises: ba9876543210
"""
from alembic import op
import sqlalchemy as sa

revision: str = "0123456789ab"
down_revision = "ba9876543210"
branch_labels = None
depends_on = None

UPGRADE_SQL = {
    "ComponentInventory": ["CREATE TABLE a (id INTEGER PRIMARY KEY)"],
    "ArrowInventory": ("CREATE TABLE b (id INTEGER)", 'CREATE INDEX ix ON b (id)'),
}


def upgrade() -> None:
    for statement in UPGRADE_SQL[op.get_context().opts["x"]]:
        op.execute(statement)


def downgrade() -> None:
    raise NotImplementedError(f"cannot go back from {revision!r}")
''')
for name, src in S:
    try:
        ast.parse(src)
        ok = True
    except BaseException:
        ok = False
    fn = ("valid_" if ok else "invalid_") + name + ".py"
    with open(os.path.join(out, fn), "wb") as f:
        f.write(src)
print(len(S))
