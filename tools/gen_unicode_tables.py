#!/usr/bin/env python3
"""Writes the one set of Unicode tables that must agree with Python 3.11 (Unicode 14.0).

Usage: gen_unicode_tables.py OUTPUT.inc

Every fact is read from this interpreter's str methods and unicodedata, so the
C++ code answers as Python 3.11 does whatever ICU the system has. Output: a C++
fragment with
  kCategoryNames, kBidiNames  the general categories and bidirectional classes;
  kRecords                    the distinct character records: category, bidi
                              class, flags (str.isspace, isalpha, isdecimal,
                              isdigit, isnumeric, unicodedata.numeric exists,
                              isprintable, cased, case-ignorable, identifier
                              start and continue), canonical combining class,
                              decimal value and the four full case mappings
                              (lower, upper, title, casefold), each a code
                              point delta or kCaseSpecial plus an offset into
                              kCasePool (a length, then the code points);
  kRecordBlocks, kRecordIndex two-stage index: code point to record;
  kDecompositions             full compatibility decompositions (Hangul
                              syllables excepted) into kDecompositionPool;
  kCompositions               canonical pairs that compose, sorted by (first, second);
  kUnifiedIdeographs          ranges named "CJK UNIFIED IDEOGRAPH-<hex>";
  kCharacterNames             "\\n<NAME>:<hex>" for every other named character
                              and every name alias.
"""
import sys
import unicodedata

from json_fixtures import output_path, require_unicode, write_text

require_unicode()

HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3
BLOCK_SHIFT = 7
CASE_SPECIAL = 0x40000000

CATEGORIES = ["Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps",
              "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co"]
FLAGS = ["space", "alpha", "decimal", "digit", "numeric", "numeric_value", "printable", "cased",
         "case_ignorable", "identifier_start", "identifier_continue"]

# The formal name aliases of Unicode 14.0 (NameAliases.txt: code point, alias),
# which "\\N{...}" accepts besides the names; each is checked against
# unicodedata.lookup below.
NAME_ALIASES = """\
0	NULL
0	NUL
1	START OF HEADING
1	SOH
2	START OF TEXT
2	STX
3	END OF TEXT
3	ETX
4	END OF TRANSMISSION
4	EOT
5	ENQUIRY
5	ENQ
6	ACKNOWLEDGE
6	ACK
7	ALERT
7	BEL
8	BACKSPACE
8	BS
9	CHARACTER TABULATION
9	HORIZONTAL TABULATION
9	HT
9	TAB
A	LINE FEED
A	NEW LINE
A	END OF LINE
A	LF
A	NL
A	EOL
B	LINE TABULATION
B	VERTICAL TABULATION
B	VT
C	FORM FEED
C	FF
D	CARRIAGE RETURN
D	CR
E	SHIFT OUT
E	LOCKING-SHIFT ONE
E	SO
F	SHIFT IN
F	LOCKING-SHIFT ZERO
F	SI
10	DATA LINK ESCAPE
10	DLE
11	DEVICE CONTROL ONE
11	DC1
12	DEVICE CONTROL TWO
12	DC2
13	DEVICE CONTROL THREE
13	DC3
14	DEVICE CONTROL FOUR
14	DC4
15	NEGATIVE ACKNOWLEDGE
15	NAK
16	SYNCHRONOUS IDLE
16	SYN
17	END OF TRANSMISSION BLOCK
17	ETB
18	CANCEL
18	CAN
19	END OF MEDIUM
19	EOM
1A	SUBSTITUTE
1A	SUB
1B	ESCAPE
1B	ESC
1C	INFORMATION SEPARATOR FOUR
1C	FILE SEPARATOR
1C	FS
1D	INFORMATION SEPARATOR THREE
1D	GROUP SEPARATOR
1D	GS
1E	INFORMATION SEPARATOR TWO
1E	RECORD SEPARATOR
1E	RS
1F	INFORMATION SEPARATOR ONE
1F	UNIT SEPARATOR
1F	US
20	SP
7F	DELETE
7F	DEL
80	PADDING CHARACTER
80	PAD
81	HIGH OCTET PRESET
81	HOP
82	BREAK PERMITTED HERE
82	BPH
83	NO BREAK HERE
83	NBH
84	INDEX
84	IND
85	NEXT LINE
85	NEL
86	START OF SELECTED AREA
86	SSA
87	END OF SELECTED AREA
87	ESA
88	CHARACTER TABULATION SET
88	HORIZONTAL TABULATION SET
88	HTS
89	CHARACTER TABULATION WITH JUSTIFICATION
89	HORIZONTAL TABULATION WITH JUSTIFICATION
89	HTJ
8A	LINE TABULATION SET
8A	VERTICAL TABULATION SET
8A	VTS
8B	PARTIAL LINE FORWARD
8B	PARTIAL LINE DOWN
8B	PLD
8C	PARTIAL LINE BACKWARD
8C	PARTIAL LINE UP
8C	PLU
8D	REVERSE LINE FEED
8D	REVERSE INDEX
8D	RI
8E	SINGLE SHIFT TWO
8E	SINGLE-SHIFT-2
8E	SS2
8F	SINGLE SHIFT THREE
8F	SINGLE-SHIFT-3
8F	SS3
90	DEVICE CONTROL STRING
90	DCS
91	PRIVATE USE ONE
91	PRIVATE USE-1
91	PU1
92	PRIVATE USE TWO
92	PRIVATE USE-2
92	PU2
93	SET TRANSMIT STATE
93	STS
94	CANCEL CHARACTER
94	CCH
95	MESSAGE WAITING
95	MW
96	START OF GUARDED AREA
96	START OF PROTECTED AREA
96	SPA
97	END OF GUARDED AREA
97	END OF PROTECTED AREA
97	EPA
98	START OF STRING
98	SOS
99	SINGLE GRAPHIC CHARACTER INTRODUCER
99	SGC
9A	SINGLE CHARACTER INTRODUCER
9A	SCI
9B	CONTROL SEQUENCE INTRODUCER
9B	CSI
9C	STRING TERMINATOR
9C	ST
9D	OPERATING SYSTEM COMMAND
9D	OSC
9E	PRIVACY MESSAGE
9E	PM
9F	APPLICATION PROGRAM COMMAND
9F	APC
A0	NBSP
AD	SHY
1A2	LATIN CAPITAL LETTER GHA
1A3	LATIN SMALL LETTER GHA
34F	CGJ
61C	ALM
709	SYRIAC SUBLINEAR COLON SKEWED LEFT
CDE	KANNADA LETTER LLLA
E9D	LAO LETTER FO FON
E9F	LAO LETTER FO FAY
EA3	LAO LETTER RO
EA5	LAO LETTER LO
FD0	TIBETAN MARK BKA- SHOG GI MGO RGYAN
11EC	HANGUL JONGSEONG YESIEUNG-KIYEOK
11ED	HANGUL JONGSEONG YESIEUNG-SSANGKIYEOK
11EE	HANGUL JONGSEONG SSANGYESIEUNG
11EF	HANGUL JONGSEONG YESIEUNG-KHIEUKH
180B	FVS1
180C	FVS2
180D	FVS3
180E	MVS
180F	FVS4
200B	ZWSP
200C	ZWNJ
200D	ZWJ
200E	LRM
200F	RLM
202A	LRE
202B	RLE
202C	PDF
202D	LRO
202E	RLO
202F	NNBSP
205F	MMSP
2060	WJ
2066	LRI
2067	RLI
2068	FSI
2069	PDI
2118	WEIERSTRASS ELLIPTIC FUNCTION
2448	MICR ON US SYMBOL
2449	MICR DASH SYMBOL
2B7A	LEFTWARDS TRIANGLE-HEADED ARROW WITH DOUBLE VERTICAL STROKE
2B7C	RIGHTWARDS TRIANGLE-HEADED ARROW WITH DOUBLE VERTICAL STROKE
A015	YI SYLLABLE ITERATION MARK
AA6E	MYANMAR LETTER KHAMTI LLA
FE00	VS1
FE01	VS2
FE02	VS3
FE03	VS4
FE04	VS5
FE05	VS6
FE06	VS7
FE07	VS8
FE08	VS9
FE09	VS10
FE0A	VS11
FE0B	VS12
FE0C	VS13
FE0D	VS14
FE0E	VS15
FE0F	VS16
FE18	PRESENTATION FORM FOR VERTICAL RIGHT WHITE LENTICULAR BRACKET
FEFF	BYTE ORDER MARK
FEFF	BOM
FEFF	ZWNBSP
122D4	CUNEIFORM SIGN NU11 TENU
122D5	CUNEIFORM SIGN NU11 OVER NU11 BUR OVER BUR
16E56	MEDEFAIDRIN CAPITAL LETTER H
16E57	MEDEFAIDRIN CAPITAL LETTER NG
16E76	MEDEFAIDRIN SMALL LETTER H
16E77	MEDEFAIDRIN SMALL LETTER NG
1B001	HENTAIGANA LETTER E-1
1D0C5	BYZANTINE MUSICAL SYMBOL FTHORA SKLIRON CHROMA VASIS
E0100	VS17
E0101	VS18
E0102	VS19
E0103	VS20
E0104	VS21
E0105	VS22
E0106	VS23
E0107	VS24
E0108	VS25
E0109	VS26
E010A	VS27
E010B	VS28
E010C	VS29
E010D	VS30
E010E	VS31
E010F	VS32
E0110	VS33
E0111	VS34
E0112	VS35
E0113	VS36
E0114	VS37
E0115	VS38
E0116	VS39
E0117	VS40
E0118	VS41
E0119	VS42
E011A	VS43
E011B	VS44
E011C	VS45
E011D	VS46
E011E	VS47
E011F	VS48
E0120	VS49
E0121	VS50
E0122	VS51
E0123	VS52
E0124	VS53
E0125	VS54
E0126	VS55
E0127	VS56
E0128	VS57
E0129	VS58
E012A	VS59
E012B	VS60
E012C	VS61
E012D	VS62
E012E	VS63
E012F	VS64
E0130	VS65
E0131	VS66
E0132	VS67
E0133	VS68
E0134	VS69
E0135	VS70
E0136	VS71
E0137	VS72
E0138	VS73
E0139	VS74
E013A	VS75
E013B	VS76
E013C	VS77
E013D	VS78
E013E	VS79
E013F	VS80
E0140	VS81
E0141	VS82
E0142	VS83
E0143	VS84
E0144	VS85
E0145	VS86
E0146	VS87
E0147	VS88
E0148	VS89
E0149	VS90
E014A	VS91
E014B	VS92
E014C	VS93
E014D	VS94
E014E	VS95
E014F	VS96
E0150	VS97
E0151	VS98
E0152	VS99
E0153	VS100
E0154	VS101
E0155	VS102
E0156	VS103
E0157	VS104
E0158	VS105
E0159	VS106
E015A	VS107
E015B	VS108
E015C	VS109
E015D	VS110
E015E	VS111
E015F	VS112
E0160	VS113
E0161	VS114
E0162	VS115
E0163	VS116
E0164	VS117
E0165	VS118
E0166	VS119
E0167	VS120
E0168	VS121
E0169	VS122
E016A	VS123
E016B	VS124
E016C	VS125
E016D	VS126
E016E	VS127
E016F	VS128
E0170	VS129
E0171	VS130
E0172	VS131
E0173	VS132
E0174	VS133
E0175	VS134
E0176	VS135
E0177	VS136
E0178	VS137
E0179	VS138
E017A	VS139
E017B	VS140
E017C	VS141
E017D	VS142
E017E	VS143
E017F	VS144
E0180	VS145
E0181	VS146
E0182	VS147
E0183	VS148
E0184	VS149
E0185	VS150
E0186	VS151
E0187	VS152
E0188	VS153
E0189	VS154
E018A	VS155
E018B	VS156
E018C	VS157
E018D	VS158
E018E	VS159
E018F	VS160
E0190	VS161
E0191	VS162
E0192	VS163
E0193	VS164
E0194	VS165
E0195	VS166
E0196	VS167
E0197	VS168
E0198	VS169
E0199	VS170
E019A	VS171
E019B	VS172
E019C	VS173
E019D	VS174
E019E	VS175
E019F	VS176
E01A0	VS177
E01A1	VS178
E01A2	VS179
E01A3	VS180
E01A4	VS181
E01A5	VS182
E01A6	VS183
E01A7	VS184
E01A8	VS185
E01A9	VS186
E01AA	VS187
E01AB	VS188
E01AC	VS189
E01AD	VS190
E01AE	VS191
E01AF	VS192
E01B0	VS193
E01B1	VS194
E01B2	VS195
E01B3	VS196
E01B4	VS197
E01B5	VS198
E01B6	VS199
E01B7	VS200
E01B8	VS201
E01B9	VS202
E01BA	VS203
E01BB	VS204
E01BC	VS205
E01BD	VS206
E01BE	VS207
E01BF	VS208
E01C0	VS209
E01C1	VS210
E01C2	VS211
E01C3	VS212
E01C4	VS213
E01C5	VS214
E01C6	VS215
E01C7	VS216
E01C8	VS217
E01C9	VS218
E01CA	VS219
E01CB	VS220
E01CC	VS221
E01CD	VS222
E01CE	VS223
E01CF	VS224
E01D0	VS225
E01D1	VS226
E01D2	VS227
E01D3	VS228
E01D4	VS229
E01D5	VS230
E01D6	VS231
E01D7	VS232
E01D8	VS233
E01D9	VS234
E01DA	VS235
E01DB	VS236
E01DC	VS237
E01DD	VS238
E01DE	VS239
E01DF	VS240
E01E0	VS241
E01E1	VS242
E01E2	VS243
E01E3	VS244
E01E4	VS245
E01E5	VS246
E01E6	VS247
E01E7	VS248
E01E8	VS249
E01E9	VS250
E01EA	VS251
E01EB	VS252
E01EC	VS253
E01ED	VS254
E01EE	VS255
E01EF	VS256
"""


def ranges(pred):
    out = []
    start = None
    for cp in range(0x110000):
        ok = pred(cp)
        if ok and start is None:
            start = cp
        elif not ok and start is not None:
            out.append((start, cp - 1))
            start = None
    if start is not None:
        out.append((start, 0x10FFFF))
    return out


def emit_ranges(name, rs):
    lines = [f"inline constexpr CodePointRange {name}[] = {{"]
    for a, b in rs:
        lines.append(f"    {{0x{a:X}, 0x{b:X}}},")
    lines.append("};")
    return "\n".join(lines)


def emit_numbers(decl, values, per_line=16, fmt=str):
    lines = [f"{decl} = {{"]
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join(fmt(v) + "," for v in values[i:i + per_line]))
    lines.append("};")
    return "\n".join(lines)


# Python exposes neither Cased nor Case_Ignorable; both show in its own
# case mappings. A cased character keeps the next letter lower case in
# title(); a case-ignorable one is skipped by the final sigma test of lower().
def is_cased(c):
    return (c + "a").title()[-1] == "a"


def is_case_ignorable(c):
    if is_cased(c):
        return ("A\u03a3" + c).lower()[1] == "\u03c2"
    return ("A" + c + "\u03a3").lower()[-1] == "\u03c2"


def flags_of(c):
    values = [c.isspace(), c.isalpha(), c.isdecimal(), c.isdigit(), c.isnumeric(),
              unicodedata.numeric(c, None) is not None, c.isprintable(), is_cased(c),
              is_case_ignorable(c), c.isidentifier(), ("a" + c).isidentifier()]
    return sum(1 << i for i, v in enumerate(values) if v)


def main():
    path = output_path()
    bidi_names = sorted({unicodedata.bidirectional(chr(cp)) for cp in range(0x110000)})
    bidi_index = {b: i for i, b in enumerate(bidi_names)}
    category_index = {c: i for i, c in enumerate(CATEGORIES)}

    case_pool = []
    case_offsets = {}

    def case_value(cp, mapped):
        if len(mapped) == 1:
            return ord(mapped) - cp
        key = tuple(ord(x) for x in mapped)
        if key not in case_offsets:
            case_offsets[key] = len(case_pool)
            case_pool.append(len(key))
            case_pool.extend(key)
        return CASE_SPECIAL + case_offsets[key]

    records = {}
    per_cp = []
    for cp in range(0x110000):
        c = chr(cp)
        rec = (category_index[unicodedata.category(c)], bidi_index[unicodedata.bidirectional(c)],
               flags_of(c), unicodedata.combining(c), unicodedata.decimal(c, -1),
               case_value(cp, c.lower()), case_value(cp, c.upper()), case_value(cp, c.title()),
               case_value(cp, c.casefold()))
        per_cp.append(records.setdefault(rec, len(records)))

    block_size = 1 << BLOCK_SHIFT
    blocks = {}
    block_of = []
    for start in range(0, 0x110000, block_size):
        key = tuple(per_cp[start:start + block_size])
        block_of.append(blocks.setdefault(key, len(blocks)))
    index = [v for key in blocks for v in key]

    out = ["// Generated by tools/gen_unicode_tables.py; do not edit.", ""]
    out.append(f"inline constexpr unsigned kBlockShift = {BLOCK_SHIFT};")
    out.append(f"inline constexpr std::int32_t kCaseSpecial = 0x{CASE_SPECIAL:X};")
    for i, name in enumerate(FLAGS):
        camel = "".join(p.capitalize() for p in name.split("_"))
        out.append(f"inline constexpr std::uint16_t kFlag{camel} = 1u << {i};")
    out.append("inline constexpr std::string_view kCategoryNames[] = {" +
               ", ".join(f'"{c}"' for c in CATEGORIES) + "};")
    out.append("inline constexpr std::string_view kBidiNames[] = {" +
               ", ".join(f'"{b}"' for b in bidi_names) + "};")
    out.append("inline constexpr CharRecord kRecords[] = {")
    for rec in records:  # the four case entries braced as their array
        out.append("    {" + ", ".join(str(v) for v in rec[:5]) + ", {" + ", ".join(str(v) for v in rec[5:]) + "}},")
    out.append("};")
    out.append(emit_numbers("inline constexpr std::uint16_t kRecordBlocks[]", block_of, 24))
    out.append(emit_numbers("inline constexpr std::uint16_t kRecordIndex[]", index, 32))
    out.append(emit_numbers("inline constexpr char32_t kCasePool[]", case_pool, 12, lambda v: f"0x{v:X}"))

    pool = []
    decomp = []
    for cp in range(0x110000):
        if HANGUL_FIRST <= cp <= HANGUL_LAST:
            continue
        d = unicodedata.normalize("NFKD", chr(cp))
        if d != chr(cp):
            decomp.append((cp, len(pool), len(d)))
            pool.extend(ord(x) for x in d)
    out.append(emit_numbers("inline constexpr char32_t kDecompositionPool[]", pool, 12, lambda v: f"0x{v:X}"))
    out.append("inline constexpr Decomposition kDecompositions[] = {")
    for cp, off, n in decomp:
        out.append(f"    {{0x{cp:X}, {off}, {n}}},")
    out.append("};")

    comps = []
    for cp in range(0x110000):
        if HANGUL_FIRST <= cp <= HANGUL_LAST:
            continue
        d = unicodedata.decomposition(chr(cp))
        if not d or d.startswith("<"):
            continue
        parts = [int(x, 16) for x in d.split()]
        if len(parts) == 2 and unicodedata.normalize("NFC", chr(parts[0]) + chr(parts[1])) == chr(cp):
            comps.append((parts[0], parts[1], cp))
    comps.sort()
    out.append("inline constexpr Composition kCompositions[] = {")
    for a, b, c in comps:
        out.append(f"    {{0x{a:X}, 0x{b:X}, 0x{c:X}}},")
    out.append("};")

    unified = ranges(lambda cp: (unicodedata.name(chr(cp), "") == f"CJK UNIFIED IDEOGRAPH-{cp:X}"))
    out.append(emit_ranges("kUnifiedIdeographs", unified))

    out.append("inline constexpr char kCharacterNames[] =")
    chunk = []
    for cp in range(0x110000):
        nm = unicodedata.name(chr(cp), None)
        if not nm or nm.startswith("CJK UNIFIED IDEOGRAPH-") or nm.startswith("HANGUL SYLLABLE "):
            continue
        chunk.append(f"\\n{nm}:{cp:X}")
        if len(chunk) == 40:
            out.append('    "' + "".join(chunk) + '"')
            chunk = []
    for line in NAME_ALIASES.strip().split("\n"):
        cp_text, alias = line.split("\t")
        cp = int(cp_text, 16)
        if unicodedata.lookup(alias) != chr(cp):
            sys.exit(f"alias {alias} does not name U+{cp:04X}")
        chunk.append(f"\\n{alias}:{cp:X}")
        if len(chunk) == 40:
            out.append('    "' + "".join(chunk) + '"')
            chunk = []
    out.append('    "' + "".join(chunk) + '\\n";')
    out.append("")
    write_text("\n".join(out), path)


main()
