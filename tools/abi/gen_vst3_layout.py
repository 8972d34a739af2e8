#!/usr/bin/env python3
"""Writes tests/sdk/vst3/Vst3AbiLayout.inc from the recorded VST3 binary-interface table.

The table (one fact per TAB-separated line: interface ids and vtable slots, struct layouts,
constants, strings and entry symbols of the real interface as g++ builds it on x86-64 Linux)
is the reference our own declarations under sdk/vst3 must match. This script turns every row
that belongs to something we declare into a compile-time or run-time check, and lists the
rows left out, so that a missing or mistyped declaration cannot pass unnoticed.

    tools/abi/gen_vst3_layout.py [--arch x86_64|i386] [--abi FILE] [--out FILE] [--check] [--list-skipped]

--check compares the generated text with the committed file instead of writing it.
--arch i386 writes Vst3AbiLayout_i386.inc, which the test includes when built for 32-bit x86:
the struct layouts are those the i386 ABI gives the same fields (i386_layout.py), and the
64-bit integers x86-64 spells `long` are `long long` in every type checked.
"""

import argparse
import collections
import pathlib
import re
import sys

from i386_layout import Layouts, long_to_long_long

REPO = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_ABI = pathlib.Path("/work/shared/abi/vst3-3.7.14-linux-x86_64.txt")
DEFAULT_OUT = {
    "x86_64": REPO / "tests/sdk/vst3/Vst3AbiLayout.inc",
    "i386": REPO / "tests/sdk/vst3/Vst3AbiLayout_i386.inc",
}

# What sdk/vst3 declares. Every row of these is checked; the rest is reported as skipped.
INTERFACES = {
    "Steinberg::FUnknown",
    "Steinberg::IBStream",
    "Steinberg::ISizeableStream",
    "Steinberg::IPluginBase",
    "Steinberg::IPluginFactory",
    "Steinberg::IPluginFactory2",
    "Steinberg::IPluginFactory3",
    "Steinberg::Vst::IAttributeList",
    "Steinberg::Vst::IStreamAttributes",
    "Steinberg::Vst::IComponent",
    "Steinberg::Vst::IAudioProcessor",
    "Steinberg::Vst::IProcessContextRequirements",
    "Steinberg::Vst::IComponentHandler",
    "Steinberg::Vst::IComponentHandler2",
    "Steinberg::Vst::IEditController",
    "Steinberg::Vst::IEditController2",
    "Steinberg::Vst::IMidiMapping",
    "Steinberg::Vst::INoteExpressionController",
    "Steinberg::Vst::IKeyswitchController",
    "Steinberg::Vst::IEventList",
    "Steinberg::Vst::IMessage",
    "Steinberg::Vst::IConnectionPoint",
    "Steinberg::Vst::IHostApplication",
    "Steinberg::Vst::IParamValueQueue",
    "Steinberg::Vst::IParameterChanges",
    "Steinberg::Vst::IUnitInfo",
    "Steinberg::Vst::IProgramListData",
    "Steinberg::IPlugView",
    "Steinberg::IPlugFrame",
    "Steinberg::IPlugViewContentScaleSupport",
    "Steinberg::Linux::IEventHandler",
    "Steinberg::Linux::ITimerHandler",
    "Steinberg::Linux::IRunLoop",
}

STRUCTS = {
    "Steinberg::PFactoryInfo",
    "Steinberg::PClassInfo",
    "Steinberg::PClassInfo2",
    "Steinberg::PClassInfoW",
    "Steinberg::KeyCode",
    "Steinberg::Vst::BusInfo",
    "Steinberg::Vst::RoutingInfo",
    "Steinberg::Vst::ProcessSetup",
    "Steinberg::Vst::AudioBusBuffers",
    "Steinberg::Vst::ProcessData",
    "Steinberg::Vst::ParameterInfo",
    "Steinberg::Vst::FrameRate",
    "Steinberg::Vst::Chord",
    "Steinberg::Vst::ProcessContext",
    "Steinberg::Vst::NoteExpressionValueDescription",
    "Steinberg::Vst::NoteExpressionValueEvent",
    "Steinberg::Vst::NoteExpressionTextEvent",
    "Steinberg::Vst::NoteExpressionTypeInfo",
    "Steinberg::Vst::KeyswitchInfo",
    "Steinberg::Vst::NoteOnEvent",
    "Steinberg::Vst::NoteOffEvent",
    "Steinberg::Vst::DataEvent",
    "Steinberg::Vst::PolyPressureEvent",
    "Steinberg::Vst::ChordEvent",
    "Steinberg::Vst::ScaleEvent",
    "Steinberg::Vst::LegacyMIDICCOutEvent",
    "Steinberg::Vst::Event",
    "Steinberg::Vst::UnitInfo",
    "Steinberg::Vst::ProgramListInfo",
    "Steinberg::ViewRect",
}

# Constants and strings, chosen per source file of the table: (file, include, exclude).
# A row is declared when its file matches and its name matches include but not exclude.
VALUE_SCOPES = [
    ("base/ftypes.h", r"^Steinberg::k(Max|Min)", None),
    ("base/funknown.h", r"^Steinberg::k", r"FUID::"),
    ("base/ibstream.h", r".", None),
    ("base/ipluginbase.h", r".", None),
    ("base/keycodes.h", r".", None),
    ("vst/vsttypes.h", r"^Steinberg::Vst::(k\w*ParamId|SDKVersion(Major|Minor|Sub|String)?)$", None),
    ("vst/ivstaudioprocessor.h", r".", None),
    ("vst/ivstcomponent.h", r".", None),
    ("vst/vstspeaker.h", r".", None),
    ("vst/ivsteditcontroller.h", r".", r"IProgress::"),
    ("vst/ivstevents.h", r".", None),
    ("vst/ivstprocesscontext.h", r".", None),
    ("vst/ivstnoteexpression.h", r".", None),
    ("vst/ivstmidicontrollers.h", r".", None),
    ("vst/ivstunits.h", r".", None),
    ("vst/vstpresetkeys.h", r"::(PresetAttributes|StateType)::", None),
    ("gui/iplugview.h", r".", None),
]

SYMBOL_TYPES = {"IPluginFactory": "Steinberg::IPluginFactory"}


def canonical(type_text):
    """The builtin spelling of a declared type ('Steinberg::int32 = int' -> 'int')."""
    return type_text.split(" = ", 1)[1] if " = " in type_text else type_text


def ident(name):
    return re.sub(r"\W", "_", name)


def value_in_scope(path, name):
    for file_part, include, exclude in VALUE_SCOPES:
        if path.endswith(file_part):
            return re.search(include, name) is not None and not (exclude and re.search(exclude, name))
    return False


PMF_RE = re.compile(r"^(?P<ret>.+?) \((?P<cls>[\w:]+)::\*\)\((?P<args>.*)\)(?P<const> const)?$")


def split_args(args):
    """Splits a parameter list at top-level commas."""
    out, depth, cur = [], 0, ""
    for ch in args:
        if ch in "(<[":
            depth += 1
        elif ch in ")>]":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def integer_check(name, value, type_text):
    checks = []
    v = int(value)
    if v < 0:
        literal = "(-9223372036854775807LL - 1)" if v == -(2**63) else f"{v}LL"
        checks.append(f"static_cast<long long>({name}) == {literal}")
    else:
        checks.append(f"static_cast<unsigned long long>({name}) == {v}ULL")
    m = re.match(r"^enum (.+) : (.+)$", type_text)
    if m:
        enum_name, underlying = m.groups()
        if enum_name.startswith("(anonymous"):
            checks.append(f"std::is_enum_v<decltype({name})>")
            checks.append(f"std::is_same_v<std::underlying_type_t<decltype({name})>, {underlying}>")
        else:
            checks.append(f"std::is_same_v<decltype({name}), {enum_name}>")
            checks.append(f"std::is_same_v<std::underlying_type_t<{enum_name}>, {underlying}>")
    else:
        checks.append(f"std::is_same_v<std::remove_cv_t<decltype({name})>, {canonical(type_text)}>")
    return checks


def generate(abi_path, arch):
    global canonical
    if arch == "i386":
        canonical = lambda type_text, recorded=canonical: long_to_long_long(recorded(type_text))
    lines = abi_path.read_text(encoding="utf-8").splitlines()
    current_file = ""
    interfaces = collections.OrderedDict()  # name -> (iid bytes, base, [(slot, method, pmf)])
    structs = collections.OrderedDict()  # name -> (sizeof, alignof, [(field, offset, size, type)])
    values = []  # (kind, name, value, type)
    symbols = []
    skipped = collections.Counter()
    skipped_names = collections.defaultdict(set)
    header_lines = []

    for line in lines:
        if line.startswith("# file "):
            current_file = line[len("# file ") :].strip()
            continue
        if line.startswith("#"):
            if len(header_lines) < 2:
                header_lines.append(line)
            continue
        cols = line.split("\t")
        kind = cols[0]
        if kind == "interface":
            name = cols[1]
            if name not in INTERFACES:
                skipped["interface"] += 1
                skipped_names["interface"].add(name)
                continue
            interfaces[name] = ([int(b, 16) for b in cols[3].split()], cols[5], [])
        elif kind == "method":
            owner, slot = cols[1].rsplit(".", 1)
            if owner not in INTERFACES:
                skipped["method"] += 1
                continue
            interfaces[owner][2].append((int(slot), cols[2], canonical(cols[7])))
        elif kind == "struct":
            name = cols[1]
            if name not in STRUCTS:
                skipped["struct"] += 1
                skipped_names["struct"].add(name)
                continue
            structs[name] = (int(cols[3]), int(cols[5]), [])
        elif kind == "field":
            owner, field = cols[1].rsplit(".", 1)
            if owner not in STRUCTS:
                skipped["field"] += 1
                continue
            structs[owner][2].append((field, int(cols[3]), int(cols[5]), cols[7]))
        elif kind in ("const", "string"):
            name = cols[1]
            if not value_in_scope(current_file, name):
                skipped[kind] += 1
                skipped_names[kind + " (" + current_file + ")"].add(name)
                continue
            values.append((kind, name, cols[2], cols[4]))
        elif kind == "symbol":
            symbols.append((cols[1], cols[2]))
        else:
            raise SystemExit(f"unknown row kind {kind!r}")

    missing = (INTERFACES - set(interfaces)) | (STRUCTS - set(structs))
    if missing:
        raise SystemExit("declared but not in the table: " + ", ".join(sorted(missing)))

    out = []
    emit = out.append
    if arch == "x86_64":
        emit("// Generated by tools/abi/gen_vst3_layout.py from " + abi_path.name + "; do not edit.")
    else:
        emit("// Generated by tools/abi/gen_vst3_layout.py --arch i386 from " + abi_path.name + ", the layouts")
        emit("// and 64-bit integer types those of 32-bit x86 (tools/abi/i386_layout.py); do not edit.")
        layouts = Layouts(
            {n: s[:2] for n, s in structs.items()},
            {n: [(f, o, s, canonical(t)) for f, o, s, t in s3[2]] for n, s3 in structs.items()},
        )
        for name, (size, align, fields) in list(structs.items()):
            size, align, placed = layouts.struct_layout(name)
            structs[name] = (size, align, [(f, o, s, t) for (f, o, s), (_, _, _, t) in zip(placed, fields)])
    emit("// Every row of the recorded interface that sdk/vst3 declares, as checks; included by")
    emit("// Vst3AbiTest.cpp, which defines the helpers used here.")
    emit(
        f"// Checked: {len(interfaces)} interfaces, {sum(len(m) for _, _, m in interfaces.values())} methods, "
        f"{len(structs)} structs, {sum(len(f) for _, _, f in structs.values())} fields, "
        f"{len(values)} constants and strings, {len(symbols)} symbols."
    )
    emit(
        "// Left out (not declared): "
        + ", ".join(f"{skipped[k]} {k} rows" for k in ("interface", "method", "struct", "field", "const", "string"))
        + "."
    )
    emit("")

    emit("// Interface identifiers, byte for byte in memory order.")
    for name, (iid, _base, _methods) in interfaces.items():
        emit(f"static_assert(vst3abi::iidIs({name}::iid, {{{', '.join(f'0x{b:02X}' for b in iid)}}}));")
    emit("")

    emit("// Method types: the exact pointer-to-member type, so every parameter and the declaring class match.")
    for name, (_iid, _base, methods) in interfaces.items():
        for slot, method, pmf in methods:
            emit(f"static_assert(std::is_same_v<decltype(&{name}::{method}), {pmf}>);")
    emit("")

    emit("// One implementation per interface that overrides exactly the recorded methods: it only")
    emit("// compiles when each recorded method is declared virtual, and it is concrete only when the")
    emit("// interface has no further pure methods.")
    emit("namespace vst3abi")
    emit("{")
    for name, (_iid, _base, methods) in interfaces.items():
        cls = "Impl_" + ident(name.split("::", 1)[1])
        emit(f"struct {cls} : {name}")
        emit("{")
        for slot, method, pmf in methods:
            m = PMF_RE.match(pmf)
            if not m:
                raise SystemExit(f"cannot read method type {pmf!r}")
            ret, args, const = m.group("ret"), split_args(m.group("args")), m.group("const") or ""
            body = "{}" if ret == "void" else "{ return {}; }"
            emit(f"    {ret} {method}({', '.join(args)}){const} override {body}")
        emit("};")
        emit(f"static_assert(!std::is_abstract_v<{cls}>);")
    emit("} // namespace vst3abi")
    emit("")

    emit("// Structure layouts.")
    for name, (size, align, fields) in structs.items():
        emit(f"static_assert(sizeof({name}) == {size} && alignof({name}) == {align});")
        emit(f"static_assert(std::is_standard_layout_v<{name}> && std::is_trivially_copyable_v<{name}>);")
        for field, offset, fsize, ftype in fields:
            emit(
                f"static_assert(offsetof({name}, {field}) == {offset} && sizeof({name}::{field}) == {fsize} && "
                f"std::is_same_v<decltype({name}::{field}), {canonical(ftype)}>);"
            )
    emit("")

    emit("// Constants: value and type (enumerations also by their underlying type).")
    for kind, name, value, type_text in values:
        if kind == "const":
            if re.match(r"^-?\d+$", value):
                checks = integer_check(name, value, type_text)
            else:
                checks = [
                    f"static_cast<double>({name}) == {value}",
                    f"std::is_same_v<std::remove_cv_t<decltype({name})>, {canonical(type_text)}>",
                ]
        else:
            view = "std::u16string_view" if value.startswith('u"') else "std::string_view"
            checks = [f"{view}({name}) == {value}"]
            if type_text.startswith("const ") and type_text.endswith("]"):
                checks.append(f"std::is_same_v<decltype({name}), {type_text}>")
            else:
                checks.append(f"std::is_same_v<std::remove_cv_t<decltype({name})>, {canonical(type_text)}>")
        emit(f"static_assert({' && '.join(checks)});")
    emit("")

    emit("// Entry symbols resolved by the host.")
    for name, signature in symbols:
        sig = re.sub(r"\b(\w+)\*", lambda m: SYMBOL_TYPES.get(m.group(1), m.group(1)) + "*", signature)
        sig = sig.replace(" (", "(")
        emit(f"static_assert(std::is_same_v<decltype(::{name}), {sig}>);")
    emit("")

    emit("// Vtable slots, checked at run time (a pointer to a virtual member holds its table offset).")
    emit("inline const vst3abi::SlotRow kVst3MethodSlots[] = {")
    for name, (_iid, _base, methods) in interfaces.items():
        for slot, method, pmf in methods:
            emit(f'    {{"{name}::{method}", {slot}, vst3abi::slotOf(&{name}::{method})}},')
    emit("};")

    return "\n".join(out) + "\n", skipped_names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--abi", type=pathlib.Path, default=DEFAULT_ABI)
    parser.add_argument("--arch", choices=sorted(DEFAULT_OUT), default="x86_64")
    parser.add_argument("--out", type=pathlib.Path)
    parser.add_argument("--check", action="store_true", help="fail when the committed file differs")
    parser.add_argument("--list-skipped", action="store_true", help="print every row name left out")
    args = parser.parse_args()
    args.out = args.out or DEFAULT_OUT[args.arch]

    text, skipped_names = generate(args.abi, args.arch)
    if args.list_skipped:
        for group in sorted(skipped_names):
            print(f"{group}: {len(skipped_names[group])}")
            for name in sorted(skipped_names[group]):
                print(f"    {name}")
    if args.check:
        if not args.out.exists() or args.out.read_text(encoding="utf-8") != text:
            print(f"{args.out} is out of date; run {pathlib.Path(__file__).name} --arch {args.arch}", file=sys.stderr)
            return 1
        return 0
    args.out.write_text(text, encoding="utf-8")
    print(f"wrote {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
