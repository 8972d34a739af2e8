"""32-bit x86 layouts of the structs in the recorded x86-64 layout tables.

The tables hold what g++ lays out for x86-64. The i386 System V ABI that g++ -m32 follows
differs in three ways that reach these structs: object and function pointers take 4 bytes;
`long` takes 4 bytes (so a 64-bit typedef spelt `long` on x86-64 is `long long` there); and
an 8-byte scalar (long long, double and their typedefs) aligns to 4 inside a struct. Every
other scalar keeps its size and alignment, fields keep their order, and the members of a
union share one offset, so each struct's 32-bit layout follows from its fields' types and
x86-64 sizes. The generators check our declarations against these numbers when the test
is compiled with -m32.
"""

import re

# Typedefs whose spelling does not show a pointer or a `long`.
POINTER_TYPEDEFS = {"clap_hwnd", "clap_nsview", "clap_uiview"}
LONG_TYPEDEFS = {"clap_xwnd"}  # unsigned long


def long_to_long_long(type_text):
    """The i386 spelling of a type whose 64-bit integers x86-64 spells `long`."""
    return re.sub(r"\b(?<!long )long\b(?! long)", "long long", type_text)


class Layouts:
    """structs: name -> (sizeof, alignof) on x86-64; fields: name -> [(field, offset, size, type)]
    on x86-64, types as the generator compares them (builtin spellings for VST3)."""

    def __init__(self, structs, fields):
        self.structs = structs
        self.fields = fields
        self.done = {}

    def type_layout(self, type_text, size64):
        """(size, alignment) of a field's type on i386."""
        t = type_text.strip()
        array = re.fullmatch(r"(.*?)\s*\[(\d+)\]", t)
        if array:
            count = int(array.group(2))
            size, align = self.type_layout(array.group(1), size64 // count)
            return size * count, align
        if "*" in t or t in POINTER_TYPEDEFS:
            return 4, 4
        if t in LONG_TYPEDEFS or re.fullmatch(r"(unsigned )?long( int)?", t):
            return 4, 4
        if t in self.structs:
            size, align, _ = self.struct_layout(t)
            return size, align
        if size64 == 8:
            return 8, 4
        if size64 in (1, 2, 4):
            return size64, size64
        raise SystemExit(f"no i386 layout known for type {type_text!r} ({size64} bytes on x86-64)")

    def struct_layout(self, name):
        """(sizeof, alignof, [(field, offset, size)]) on i386."""
        if name in self.done:
            return self.done[name]
        offset, align, out = 0, 1, []
        union_at64, union_at, union_end = None, None, 0
        for field, offset64, size64, ftype in self.fields[name]:
            size, falign = self.type_layout(ftype, size64)
            align = max(align, falign)
            if offset64 == union_at64:
                # A member of the union that started at this x86-64 offset.
                out.append((field, union_at, size))
                union_end = max(union_end, union_at + size)
                continue
            offset = max(offset, union_end)
            offset = (offset + falign - 1) // falign * falign
            union_at64, union_at = offset64, offset
            out.append((field, offset, size))
            offset += size
            union_end = offset
        offset = max(offset, union_end)
        size = (offset + align - 1) // align * align
        self.done[name] = (size, align, out)
        return self.done[name]
