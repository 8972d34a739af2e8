#!/usr/bin/env python3
"""Generates tests/sdk/clap/ClapAbiLayout.inc from the published CLAP layout table.

The table (one fact per line: struct sizes, field offsets/sizes/types, integer
and string constants, exported symbols) is matched against what sdk/clap
declares. For every table row whose struct or constant we declare, the output
holds a compile-time check (size, alignment, plain C layout, offset, field
size, field type, constant value and type) or, for texts, a row of a runtime table. Rows we do
not declare are listed at the end of the output so the gap stays visible.

Besides the checks, the script itself refuses (exit 1):
  - a declared struct whose field names or order differ from the table (catches
    an extra field hidden in padding, which no size check sees),
  - a declared struct or constant that the table does not know (it would go
    unchecked).

With --arch i386 the output (ClapAbiLayout_i386.inc, which the test includes when built
for 32-bit x86) holds the 32-bit layouts that the i386 ABI gives the same fields
(i386_layout.py); everything else is checked as on x86-64.

Usage: gen_clap_layout.py [--arch x86_64|i386] [--abi FILE] [--sdk DIR] [--out FILE] [--check]
  --check compares with the existing output instead of writing it.
"""

import argparse
import pathlib
import re
import sys

from i386_layout import Layouts

REPO = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_ABI = pathlib.Path("/work/shared/abi/clap-1.2.10-linux-x86_64.txt")
DEFAULT_SDK = REPO / "sdk" / "clap"
DEFAULT_OUT = {
    "x86_64": REPO / "tests" / "sdk" / "clap" / "ClapAbiLayout.inc",
    "i386": REPO / "tests" / "sdk" / "clap" / "ClapAbiLayout_i386.inc",
}

# Declared names the table deliberately does not tabulate (its notes say so).
NOT_TABULATED = {"CLAP_EXPORT"}


class Table:
    def __init__(self):
        self.structs = {}  # name -> (sizeof, alignof, section)
        self.fields = {}  # struct -> [(field, offset, size, type)]
        self.consts = []  # (name, value, type, section)
        self.strings = []  # (name, value, type, section)
        self.symbols = []  # (name, type)


def parse_table(path):
    t = Table()
    section = "stable"
    for line in path.read_text().splitlines():
        if line.startswith("# ==== section 5"):
            section = "draft"
        if not line or line.startswith("#"):
            continue
        cols = line.split("\t")
        kind = cols[0]
        if kind == "struct":
            t.structs[cols[1]] = (int(cols[3]), int(cols[5]), section)
            t.fields.setdefault(cols[1], [])
        elif kind == "field":
            struct, field = cols[1].split(".", 1)
            t.fields.setdefault(struct, []).append((field, int(cols[3]), int(cols[5]), cols[7]))
        elif kind == "const":
            t.consts.append((cols[1], int(cols[2]), cols[4], section))
        elif kind == "string":
            t.strings.append((cols[1], cols[2], cols[4], section))
        elif kind == "symbol":
            t.symbols.append((cols[1], cols[3]))
        else:
            raise SystemExit(f"unknown line kind in {path}: {line}")
    return t


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


class Declared:
    def __init__(self):
        self.structs = {}  # typedef name -> [field names in order]
        self.consts = set()
        self.symbols = set()


def struct_fields(body):
    # Unwrap anonymous unions: their members are members of the struct.
    body = re.sub(r"\bunion\s*\{([^{}]*)\}\s*;", r"\1", body)
    if "{" in body:
        raise SystemExit("nested aggregate in struct body is not supported: " + body)
    names = []
    depth = 0
    decl = ""
    for ch in body:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == ";" and depth == 0:
            decl = decl.strip()
            if decl:
                m = re.search(r"\(\s*\*\s*(\w+)\s*\)", decl)
                if not m:
                    m = re.search(r"(\w+)\s*(\[[^\]]*\])?\s*$", decl)
                names.append(m.group(1))
            decl = ""
        else:
            decl += ch
    return names


def parse_sdk(sdk):
    d = Declared()
    for header in sorted(sdk.rglob("*.h")):
        text = strip_comments(header.read_text())
        # Only typedef'd structs are matched against the table; any other
        # aggregate would escape the checks.
        plain = len(re.findall(r"\b(?:struct|union)\s+\w+\s*\{", text))
        if plain != len(re.findall(r"typedef\s+struct\s+\w+\s*\{", text)):
            raise SystemExit(f"{header}: struct or union without typedef name is not checked")
        for m in re.finditer(r"typedef\s+struct\s+\w+\s*\{", text):
            depth, i = 1, m.end()
            while depth:
                depth += {"{": 1, "}": -1}.get(text[i], 0)
                i += 1
            body = text[m.end() : i - 1]
            close = re.match(r"\s*(\w+)\s*;", text[i:])
            if not close:
                raise SystemExit(f"{header}: struct without typedef name")
            d.structs[close.group(1)] = struct_fields(body)
        d.consts.update(re.findall(r"#define\s+(CLAP_\w+)", text))
        d.consts.update(re.findall(r"\b(CLAP_\w+)\s*(?:\[\s*\])?\s*=", text))
        d.symbols.update(re.findall(r"extern\s+const\s+\w+\s+(\w+)\s*;", text))
    return d


def const_base(name):
    return name.split(".", 1)[0]


def type_check(expr, typ):
    m = re.fullmatch(r"enum (\(anonymous\)|\w+) : (.+)", typ)
    if m:
        checks = [f"std::is_enum_v<decltype({expr})>",
                  f"std::is_same_v<std::underlying_type_t<decltype({expr})>, {m.group(2)}>"]
        if m.group(1) != "(anonymous)":
            checks.append(f"std::is_same_v<decltype({expr}), {m.group(1)}>")
        return checks
    declared = typ.split(" = ", 1)[0]
    return [f"std::is_same_v<std::remove_cv_t<decltype({expr})>, {declared}>"]


def generate(table, declared, abi_name, arch):
    errors = []
    layouts = Layouts({n: s[:2] for n, s in table.structs.items()}, table.fields) if arch == "i386" else None
    out = [
        f"// Generated by tools/abi/gen_clap_layout.py from {abi_name}; do not edit."
        if arch == "x86_64"
        else f"// Generated by tools/abi/gen_clap_layout.py --arch i386 from {abi_name}, the layouts",
    ]
    if arch == "i386":
        out.append("// those of 32-bit x86 (tools/abi/i386_layout.py); do not edit.")
    out += [
        "// Included by ClapAbiTest.cpp after sdk/clap/clap.h, <cstddef> and <type_traits>,",
        "// with ClapAbiInteger and ClapAbiString declared.",
        "",
    ]
    missing = []

    for struct, (size, align, section) in table.structs.items():
        if struct not in declared.structs:
            missing.append(f"struct {struct} ({section})")
            continue
        want = [f[0] for f in table.fields[struct]]
        have = declared.structs[struct]
        if want != have:
            errors.append(f"{struct}: fields {have} differ from the table's {want}")
        rows = table.fields[struct]
        if layouts:
            size, align, placed = layouts.struct_layout(struct)
            rows = [(f, o, s, ftype) for (f, o, s), (_, _, _, ftype) in zip(placed, rows)]
        out.append(f"// {struct}")
        out.append(f"static_assert(sizeof({struct}) == {size});")
        out.append(f"static_assert(alignof({struct}) == {align});")
        out.append(f"static_assert(std::is_standard_layout_v<{struct}> && std::is_trivially_copyable_v<{struct}>);")
        for field, offset, fsize, ftype in rows:
            out.append(f"static_assert(offsetof({struct}, {field}) == {offset});")
            out.append(f"static_assert(sizeof({struct}::{field}) == {fsize});")
            out.append(f"static_assert(std::is_same_v<decltype({struct}::{field}), {ftype}>);")
    for name in declared.structs:
        if name not in table.structs:
            errors.append(f"struct {name} is declared but not in the table, so nothing checks it")

    out.append("")
    out.append("// Integer constants")
    integers = []
    for name, value, typ, section in table.consts:
        if const_base(name) not in declared.consts:
            missing.append(f"const {name} ({section})")
            continue
        out.append(f"static_assert(static_cast<unsigned long long>({name}) == {value}ull);")
        for check in type_check(name, typ):
            out.append(f"static_assert({check});")
        integers.append(f'    {{"{name}", static_cast<unsigned long long>({name}), {value}ull}},')

    out.append("")
    out.append("// String constants")
    strings = []
    for name, value, typ, section in table.strings:
        if name not in declared.consts:
            missing.append(f"string {name} ({section})")
            continue
        out.append(f"static_assert(std::is_same_v<decltype({name}), {typ}>);")
        strings.append(f'    {{"{name}", {name}, {value}}},')

    out.append("")
    out.append("// Exported symbols")
    for name, typ in table.symbols:
        if name not in declared.symbols:
            missing.append(f"symbol {name}")
            continue
        out.append(f"static_assert(std::is_same_v<decltype({name}), {typ}>);")

    known = {const_base(c[0]) for c in table.consts} | {s[0] for s in table.strings}
    for name in sorted(declared.consts - known - NOT_TABULATED):
        errors.append(f"constant {name} is declared but not in the table, so nothing checks it")

    out.append("")
    out.append("static const ClapAbiInteger kClapAbiIntegers[] = {")
    out.extend(integers)
    out.append("};")
    out.append("")
    out.append("static const ClapAbiString kClapAbiStrings[] = {")
    out.extend(strings)
    out.append("};")
    out.append("")
    out.append(f"// Rows of the table not declared in sdk/clap ({len(missing)}):")
    out.extend(f"//   {m}" for m in missing)
    return "\n".join(out) + "\n", errors, missing


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--abi", type=pathlib.Path, default=DEFAULT_ABI)
    ap.add_argument("--sdk", type=pathlib.Path, default=DEFAULT_SDK)
    ap.add_argument("--arch", choices=sorted(DEFAULT_OUT), default="x86_64")
    ap.add_argument("--out", type=pathlib.Path)
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    args.out = args.out or DEFAULT_OUT[args.arch]

    text, errors, missing = generate(parse_table(args.abi), parse_sdk(args.sdk), args.abi.name, args.arch)
    for e in errors:
        print("error: " + e, file=sys.stderr)
    if errors:
        return 1
    if args.check:
        if not args.out.exists() or args.out.read_text() != text:
            print(f"{args.out} is out of date; run {pathlib.Path(__file__).name} --arch {args.arch}", file=sys.stderr)
            return 1
        return 0
    args.out.write_text(text)
    print(f"wrote {args.out}; {len(missing)} table rows not declared")
    return 0


if __name__ == "__main__":
    sys.exit(main())
