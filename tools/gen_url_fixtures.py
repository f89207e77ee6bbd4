#!/usr/bin/env python3
"""Writes how pydantic's AnyUrl reads URL texts, for the URL type's tests.

Usage: python3.11 tools/gen_url_fixtures.py tests/core/utils/validation/fixtures/url.json
       python3.11 tools/gen_url_fixtures.py -      (to standard output)
       python3.11 tools/gen_url_fixtures.py --live COUNT SEED
       (COUNT generated URLs from SEED with AnyUrl's answers, as JSON on
       stdout, for the live comparison)

The fixture holds named classes of hand-written cases (empty hosts, "file:"
URLs, opaque hosts, where AnyUrl departs from the URL Standard, international
names, the order of errors) and a few thousand URLs this script generates
from pieces: schemes, slashes, user information, hosts of every kind, ports,
paths with dot segments and drive letters, queries and fragments, with tabs,
line breaks and spaces mixed in. Each case gives its input and either
AnyUrl's text ("url") or its error's type and message. Where AnyUrl reads
its own text as another URL ("file://h//C:" is "file://h/C:", read again
"file:///C:") or refuses it (a label whose punycode is longer than 2,000
letters), the case also gives that reading or refusal ("reread"): the C++
type answers so, so that its texts read back to themselves, here and in
AnyUrl. A generated case also
names its "kind", the piece that was varied. tests/core/utils/validation/
url_test.cpp replays them on the C++ type.
"""
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_fixtures import require_pydantic, write_fixture  # noqa: E402

pydantic = require_pydantic()
from pydantic import AnyUrl, TypeAdapter, ValidationError  # noqa: E402

FIXTURE_SEED = 38
FIXTURE_COUNT = 4000

CLASSES = {
    "empty host": [
        "x://:", "urn://u:p@:/x", "x://@", "x://@:", "x://@:1", "x://u@", "x://u@:1", "x://:1", "x://h:",
        "x://", "x:", "http://", "https://:443", "http://@h/", "http://u@/", "http://u:p@", "http://u@:80/",
        "ws://:80/", "foo://u:@/", "foo://:p@h/", "x://@?", "x://@/a", "x://:@?", "x://:@/", "x://:p@?", "x://@@", "http:///x", "http:\\\\\\x", "https://%2e/", "http://./",
    ],
    "file": [
        "file://u:p@h:65535/", "file://h:80/", "file://a@b/", "file://u:/x", "file://C:/x", "file://1.2.3.4/c|/x",
        "file:///C:/../..", "file:", "file://", "file:///", "file:x", "file:/x", "file:c:/x", "file:c|", "file:/c|",
        "file:///c|", "file:///C|/x", "file://C|/x", "file:C|/x", "file://c:", "file://h/c:/../x", "file://h/c|",
        "file:///x/c:/..", "file:/c:/x/../..", "file:/./c:/x", "file:/../c:", "file:..", "file:.", "file:/..//",
        "file:////", "file:////x", "file://///x", "file:///a//b", "file://h//a", "file:/a/..//b", "file:/\\x",
        "file:\\\\x\\y", "file:\\\\\\x", "file:cc:", "file:c:x", "file:c:\\x", "file://localhost",
        "file://localhost/x", "file://LOCALHOST/x", "file://%6cocalhost/", "file://LocalHost:1/",
        "file://u@localhost/", "file://h?q", "file://h#f", "file:?q", "file:#f", "file://\u00e9.com/",
        "file://[::1]/", "file://1.2.3/", "file://h\\x", "FILE://H/X", "file://h/%2e%2E/x",
    ],
    "opaque host": [
        "foo://a\x7fb/", "foo://a\x01b/", "foo://a\x1fb/", "foo://\x7f/", "foo://a b/", "foo://a<b/",
        "foo://a%b/", "foo://a\u00e9b/", "foo://A.B/", "foo://a^b/", "foo://a|b/", "foo://a\"b/", "foo://a{b}/",
        "foo://[::1]/", "foo://[v1.x]/", "foo://h\\a", "x://h:1\\a",
    ],
    "AnyUrl over WHATWG": [
        "x://@", "mailto://u@h:443\\a\\b", "wss://a\\b:/..", "file:////x", "file:\\/a\\/b", "x://h:1x",
        "http://h/a/b:/..", "http://h/c:/..", "x://h/c:/..", "x:/c:/..", "x:/a/c|/..", "http://h/c|/..",
        "x:/..//b", "x:/.//b", "x://h/..//b", "x:a b", "x:a ?b", "x:a #b", "x://h/a b", "http://h:1@2",
        "http://a:b@c:d@e/", "x:?", "x:#",
    ],
    "international": [
        "https://\u0628\u200c\u0628.com/", "https://\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.ir/",
        "https://a\u200cb.com/", "https://\u0915\u094d\u200c\u0937.in/", "https://\u0915\u094d\u200d\u0937.in/",
        "https://a\u200db.com/", "https://\u200c.com/", "https://\u0628\u200c.com/", "https://\u200c\u0628.com/",
        "https://\u0628\u064b\u200c\u064b\u0628.com/", "https://a\u115fb.com/", "https://a\u1160b.com/",
        "https://a\u180eb.com/", "https://a\u3164b.com/", "https://a\uffa0b.com/", "https://a\u00adb.com/",
        "https://" + "\u00e9" * 1000 + "/", "https://" + "\u00e9" * 1001 + "/", "https://a" + "\u00e9" * 1000 + "/",
        "https://" + "a" * 5000 + "/", "https://" + "a" * 999 + "\u00e9/", "https://B\u00fccher.de:443/a/../b",
        "http://xn--9ca.com/", "http://xn--.com", "http://xn--a.com", "http://XN--A-UFA.com", "http://\u00e9.xn--9ca",
        "http://xn--9ca.", "http://a..b/", "http://\u3002/", "http://a\u3002b/", "http://\u05d0\u05d1.com/",
        "http://a\u05d0.com/", "http://\u0661\u0662/", "http://\u05d01/", "http://a\u0300b/", "http://\u0300a/",
        "http://\u2488/", "http://\u00a0/", "http://\ufeff/", "http://\U0001f600.com/", "http://\U000e0100/",
        "http://a%C3%A9b/", "http://a%zzb/", "http://a%ffb/", "http://%e2%80%8c/", "http://\u0378/",
        "http://" + "".join(chr(0x4E00 + i) for i in range(1000)) + "/",
        "http://" + "".join(chr(0x4E00 + i) for i in range(1001)) + "/",
        "http://xn--" + ("\u00e9" * 1000).encode("punycode").decode() + "/",
        "http://xn--" + ("\u00e9" * 1001).encode("punycode").decode() + "/",
    ],
    "read back": [
        "file://h//C:", "file://h///C:/x", "file://h/c:\tx", "file://EXAMPLE.COM/\\/./c:", "file://h\\\\C|",
        "file://....////C:?\u00e3/.", "http://" + "".join(chr(0x4E00 + i) for i in range(961)) + "/",
        "http://" + "".join(chr(0x4E00 + i) for i in range(960)) + "/",
        "http://xn--" + "".join(chr(0x4E00 + i) for i in range(961)).encode("punycode").decode() + "/",
    ],
    "error order": [
        "http:]:+", "ftp:.3:+", "http://a<b:x/", "http://[::1:x", "http://1.2.3.4.5:99999/", "http://h:99999/",
        "http://[1:2]:80/", "x://a b:x/", "http://\u0378:1x/",
    ],
}

SCHEMES = ["http", "https", "ws", "wss", "ftp", "file", "foo", "x", "urn", "mailto", "HTTP", "FiLe", "a+b-c.d",
           "data", "sc"]
SEPARATORS = [":", "://", ":/", ":///", ":////", ":\\\\", ":\\/", ":/\\", "://\\", ":\\"]
USERINFO = ["", "", "", "", "u@", "u:p@", ":@", "@", "u:@", ":p@", "a@b@", "u:p:q@", "%40@", "\u00e9@", "u p@",
            "a/b@", "a\\b@", "a#b@"]
HOSTS = ["h", "example.com", "EXAMPLE.COM", "a.b.", "a..b", ".", "..", "localhost", "LocalHost", "",
         "1.2.3.4", "1.2.3.4.", "0x7f.1", "0300.0250.1.1", "4294967295", "4294967296", "1.2.3.256", "09", "1.09",
         "foo.09", "foo.0x", "0x", "1.2.3.4.5", "999999999999", "a.1", "1.a",
         "[::1]", "[::]", "[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7:8:9]", "[::ffff:1.2.3.4]", "[1::2::3]",
         "[0:0:1:0:0:0:0:1]", "[::1", "[1:2]", "[::1.2.3]", "[fe80::1%25eth0]", "[v1.x]", "[]",
         "\u00e9", "B\u00fccher.de", "xn--bcher-kva.de", "xn--", "xn--a", "XN--9CA", "\u0628\u200c\u0628",
         "a\u200cb", "\u05d0\u05d1", "a\u05d0", "\u0661", "a\u3164b", "a\u115fb", "a\u00adb", "\u2488", "\u3002",
         "a\u0300", "\u0300a", "\U0001f600", "\ufb01", "\u00df", "\u03c2", "\u0130",
         "a%41b", "a%2eb", "%2e", "a%zz", "%e2%80%8c", "a%00b", "a%7fb",
         "a<b", "a b", "a^b", "a|b", "a\x7fb", "a\x01b", "a\"b", "a{b", "a`b", "a'b", "a%b", "a!b$&'()*+,;=b",
         "C:", "c|", "c", "C:\\", "h:80", "h:"]
PORTS = ["", "", "", ":", ":80", ":443", ":21", ":0", ":65535", ":65536", ":99999999999", ":08", ":1x", ":x",
         ":-1", ": 1", ":+1"]
SEGMENTS = ["a", "b", "", ".", "..", "%2e", "%2E%2e", ".%2e", "c:", "C|", "c", "a b", "\u00e9", "%zz", "a?",
            "x#", "\\", "a\\b", "{}", "^", "|", "`", "\"", "<>", "\x7f", "\x01", "%41", "...", "~"]
QUERIES = ["", "", "", "?", "?a=b", "?a b", "?'\"<>", "?\u00e9", "?#", "?a?b", "?%zz", "?\x01\x7f"]
FRAGMENTS = ["", "", "", "#", "#f", "#a b", "#`\"<>", "#\u00e9", "##", "#?", "#\x01\x7f"]
NOISE = ["\t", "\n", "\r", " ", "\x00", "\x1f"]
# Letters and marks of several scripts, joiners, viramas, digits of both
# directions, dots and fillers, from which international labels are drawn.
IDN_POOL = ("ab\u00e9\u00df\u03c2\u0130\u0628\u062a\u0627\u0644\u06cc\u0645\u064b\u0652\u0661\u06f1"
            "\u05d0\u05d1\u05b0\u0915\u094d\u0937\u0300\u0301\u200c\u200d\u00ad\u3164\u1160\u115f"
            "\u180e\uffa0\u3002\uff0e\u4e00\u4e8c\uac00\u1100\u1161\u0e01\u0e31\u10d0\u0410\u0301"
            "\u2488\ufb01\u00a0\ufeff\U0001f600\U000e0100\u0378\u1806-.19")
# Every kind of character a URL may hold, for texts of no shape at all.
CHAR_POOL = ("ab:/\\?#@[]%.-+|^ \t\n\x7f\x00\x01\u00e9\u200c\u0628\u3164:/.@%2e%41%zz[::1]C:c|")


def generate(rng):
    """One URL text and the piece that was varied."""
    kind = rng.choice(["scheme", "userinfo", "host", "port", "path", "query", "noise", "file", "random", "idn",
                       "chars"])
    if kind == "idn":
        labels = ["".join(rng.choice(IDN_POOL) for _ in range(rng.randint(1, 6))) for _ in range(rng.randint(1, 3))]
        return rng.choice(["http://", "https://", "foo://", "file://"]) + ".".join(labels) + rng.choice(
            ["/", "", ":8080/x", "/a/../b"]), kind
    if kind == "chars":
        return rng.choice(SCHEMES) + ":" + "".join(rng.choice(CHAR_POOL) for _ in range(rng.randint(0, 16))), kind
    scheme = rng.choice(SCHEMES if kind in ("scheme", "random") else ["http", "https", "foo", "file", "wss"])
    if kind == "file":
        scheme = rng.choice(["file", "FILE"])
    sep = rng.choice(SEPARATORS) if kind in ("scheme", "file", "random") else "://"
    info = rng.choice(USERINFO) if kind in ("userinfo", "random") else ""
    host = rng.choice(HOSTS) if kind in ("host", "file", "random") else rng.choice(HOSTS[:3])
    if kind == "host" and rng.random() < 0.3:
        host = rng.choice(HOSTS) + rng.choice([".", ""]) + rng.choice(HOSTS)
    port = rng.choice(PORTS) if kind in ("port", "random") else ""
    depth = rng.randint(0, 4) if kind in ("path", "file", "random") else rng.randint(0, 1)
    path = "".join(rng.choice(["/", "/", "\\"]) + rng.choice(SEGMENTS) for _ in range(depth))
    query = rng.choice(QUERIES) if kind in ("query", "random") else ""
    fragment = rng.choice(FRAGMENTS) if kind in ("query", "random") else ""
    text = scheme + sep + info + host + port + path + query + fragment
    if kind in ("noise", "random"):
        chars = list(text)
        for _ in range(rng.randint(1, 3)):
            chars.insert(rng.randint(0, len(chars)), rng.choice(NOISE))
        text = "".join(chars)
        if rng.random() < 0.3:
            text = rng.choice(NOISE) + text + rng.choice(NOISE)
    return text, kind


def answer(adapter, text):
    """AnyUrl's text, and its reading of that text where it differs
    ("reread"), or its error's type and message."""
    try:
        url = str(adapter.validate_python(text))
    except ValidationError as e:
        x = e.errors()[0]
        return {"type": x["type"], "msg": x["msg"]}
    try:
        again = str(adapter.validate_python(url))
    except ValidationError as e:
        x = e.errors()[0]
        return {"url": url, "reread": {"type": x["type"], "msg": x["msg"]}}
    return {"url": url} if again == url else {"url": url, "reread": again}


def generated(count, seed):
    adapter = TypeAdapter(AnyUrl)
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        text, kind = generate(rng)
        out.append(dict({"input": text, "kind": kind}, **answer(adapter, text)))
    return out


def main() -> None:
    if len(sys.argv) == 4 and sys.argv[1] == "--live":
        json.dump(generated(int(sys.argv[2]), int(sys.argv[3])), sys.stdout, ensure_ascii=True)
        return
    adapter = TypeAdapter(AnyUrl)
    doc = {
        "written_by": "python3.11 tools/gen_url_fixtures.py (pydantic %s)" % pydantic.VERSION,
        "classes": {name: [dict({"input": t}, **answer(adapter, t)) for t in texts] for name, texts in CLASSES.items()},
        "generated": generated(FIXTURE_COUNT, FIXTURE_SEED),
    }
    write_fixture(doc, __doc__)

if __name__ == "__main__":
    main()
