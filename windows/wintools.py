#!/usr/bin/env python3
"""Tools for the Windows build and its checks.

  pairs    compile windows/host_members.cpp with clang (MSVC x64 target) and g++, and
           write one line per host member: qualified name, MSVC name, Itanium name, kind
  def      write the module-definition file of a stand-in host module from its objects
  names    check the decorated names compiled into the libraries against the pairs
  exports  check a DLL's export table
  imports  check a DLL's import table
  compare  compare two driver outputs number by number
"""

import argparse
import math
import os
import re
import subprocess
import sys

# Which host classes each library binds members of; Tolvane also shares getDCbus.
KESTRUM_SCOPES = ("cockpit::avSyncable", "cockpit::avILS", "cockpit::avSimpleElectricSystem",
                  "cockpit::ccCockpitContext", "MapCoordsSpace::MapCoords")
TOLVANE_SCOPES = ("cockpit::avCommunicator", "cockpit::avBaseRadio", "cockpit::avUHF_ARC_164",
                  "cockpit::avIntercom")
TOLVANE_SHARED = ("cockpit::avSimpleElectricSystem::getDCbus",)

def host_export_names():
    """The plug-in's exports: G_Params and every entry of the one list in
    host_link/host_interface.h (X(result, name, parameters))."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host_link",
                          "host_interface.h")
    with open(header) as f:
        text = f.read()
    body = text[text.index("#define KESTRUM_HOST_EXPORTS(X)"):]
    body = body[:body.index("\n\n")]
    names = re.findall(r"\bX\(\s*\w+\s*,\s*(\w+)\s*,", body)
    if not names:
        raise SystemExit("no exports found in " + header)
    return {"G_Params"} | {"ed_fm_" + n for n in names}


KESTRUM_EXPORTS = host_export_names()
TOLVANE_EXPORTS = {"luaopen_Tolvane"}

# What every Windows x64 installation has; nothing of a compiler's runtime.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "advapi32.dll", "user32.dll",
               "ucrtbase.dll"}


def fail(message):
    print("FAIL: " + message)
    return 1


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def defined_symbols(nm, path):
    """Global defined symbols of an object or library: {name: type letter}."""
    out = {}
    for line in run([nm, "-g", "--defined-only", path]).splitlines():
        parts = line.split()
        if len(parts) >= 3:
            out[parts[2]] = parts[1]
    return out


def msvc_qualified(name):
    # ?member@Class@ns@@... -> ns::Class::member (no templates or operators among these)
    m = re.match(r"\?(\w+)((?:@\w+)+?)@@", name)
    if not m:
        raise ValueError("not a decorated member name: " + name)
    scopes = m.group(2).split("@")[1:]
    return "::".join(list(reversed(scopes)) + [m.group(1)])


def compute_pairs(a):
    common = ["-std=c++17", "-I", a.include, "-c", a.source, "-o"]
    run([a.clang, "-target", "x86_64-pc-windows-msvc"] + common + [a.work + "/members.msvc.obj"])
    run([a.cxx] + common + [a.work + "/members.itanium.o"])
    msvc = defined_symbols(a.llvm_nm, a.work + "/members.msvc.obj")
    itanium = defined_symbols(a.nm, a.work + "/members.itanium.o")
    names = sorted(itanium)
    plain = run([a.cxxfilt] + names).splitlines() if names else []
    by_qualified = {}
    for name, readable in zip(names, plain):
        by_qualified[readable.split("(")[0]] = name
    rows = []
    for name, kind in sorted(msvc.items()):
        q = msvc_qualified(name)
        if q not in by_qualified:
            raise ValueError("no Itanium name for " + q)
        rows.append((q, name, by_qualified.pop(q), "data" if kind in "BDR" else "code"))
    if by_qualified:
        raise ValueError("no MSVC name for " + ", ".join(sorted(by_qualified)))
    return rows


def read_pairs(path):
    with open(path) as f:
        return [tuple(line.rstrip("\n").split("\t")) for line in f if line.strip()]


def cmd_pairs(a):
    rows = compute_pairs(a)
    with open(a.output, "w") as f:
        for row in rows:
            f.write("\t".join(row) + "\n")
    return 0


def cmd_def(a):
    """Exports of a stand-in module: the host members it defines under their MSVC names, the
    host's plain C functions and the stand-in's own control functions (namespace standin)
    under their own names."""
    itanium = {row[2]: row for row in read_pairs(a.pairs)}
    symbols = {}  # an inline function is defined in every object that uses it
    for obj in a.objects:
        symbols.update(defined_symbols(a.nm, obj))
    lines = []
    for name, kind in sorted(symbols.items()):
        data = " DATA" if kind in "BDR" else ""
        if name in itanium:
            lines.append("  %s = %s%s" % (itanium[name][1], name, data))
        elif name.startswith("_ZN7standin") or not name.startswith(("_", ".")):
            lines.append("  %s%s" % (name, data))
    with open(a.output, "w") as f:
        f.write("LIBRARY %s\nEXPORTS\n%s\n" % (a.library, "\n".join(lines)))
    return 0


def null_terminated(path, pattern, work, section=None):
    data = open(path, "rb").read()
    if section is not None:
        # ELF: only the read-only data, where the name tables live (the symbol table holds
        # the library's own mangled names).
        tmp = work + "/section.bin"
        run(["objcopy", "-O", "binary", "--only-section=" + section, path, tmp])
        data = open(tmp, "rb").read()
    return {m.decode() for m in re.findall(pattern + rb"(?=\x00)", data)}


def expected_names(rows, scopes, members, column):
    return {row[column] for row in rows
            if row[0].rsplit("::", 1)[0] in scopes or row[0] in members}


def cmd_names(a):
    rows = compute_pairs(a)
    status = 0
    libraries = [("Kestrum", a.kestrum_dll, a.kestrum_so, KESTRUM_SCOPES, ())]
    if a.tolvane_dll or a.tolvane_so:
        libraries.append(("Tolvane", a.tolvane_dll, a.tolvane_so, TOLVANE_SCOPES,
                          TOLVANE_SHARED))
    for lib, dll, so, scopes, members in libraries:
        for path, column, found in (
                (dll, 1, lambda p: null_terminated(p, rb"\?\w+@[\w@?$]*@@[\w@?$]*", a.work)),
                (so, 2, lambda p: null_terminated(p, rb"_Z\w+", a.work, ".rodata"))):
            if not path:
                continue
            want = expected_names(rows, scopes, members, column)
            have = found(path)
            bad = 0
            for n in sorted(want - have):
                bad |= fail("%s: %s lacks %s" % (lib, path, n))
            for n in sorted(have - want):
                bad |= fail("%s: %s holds %s, which is no host member it binds" %
                            (lib, path, n))
            status |= bad
            if not bad:
                print("ok: %s binds the %d %s names the compilers give" %
                      (path, len(want), "MSVC" if column == 1 else "Itanium"))
    if len(libraries) == 2:
        covered = {r[0] for r in rows
                   if r[0].rsplit("::", 1)[0] in KESTRUM_SCOPES + TOLVANE_SCOPES}
        for q in sorted({r[0] for r in rows} - covered):
            status |= fail("no library binds " + q)
    return status


def pe_tables(objdump, path):
    """(exported names, {imported dll: [function names]}) from objdump -p."""
    text = run([objdump, "-p", path])
    exports = []
    m = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(?:\n\n|\Z)", text, re.S)
    if m:
        exports = [l.split("]", 1)[1].strip() for l in m.group(1).splitlines() if "]" in l]
    imports = {}
    for block in re.split(r"\n\s*DLL Name: ", text)[1:]:
        lines = block.splitlines()
        functions = []
        for l in lines[1:]:
            if not l.strip():
                break
            parts = l.split()
            if len(parts) >= 3 and parts[1].isdigit():
                functions.append(parts[2])
        imports[lines[0].strip()] = functions
    return exports, imports


def cmd_exports(a):
    exports, _ = pe_tables(a.objdump, a.dll)
    want = KESTRUM_EXPORTS if a.library == "Kestrum" else TOLVANE_EXPORTS
    status = 0
    for n in sorted(want - set(exports)):
        status |= fail("%s does not export %s" % (a.dll, n))
    for n in sorted(set(exports) - want):
        status |= fail("%s exports %s besides its interface" % (a.dll, n))
    if len(exports) != len(set(exports)):
        status |= fail("%s exports a name twice" % a.dll)
    if status == 0:
        print("ok: %s exports its plain names and nothing else (%d)" % (a.dll, len(want)))
    return status


def cmd_imports(a):
    _, imports = pe_tables(a.objdump, a.dll)
    status = 0
    lua = a.lua_dll.lower() if a.lua_dll else None
    for dll, functions in sorted(imports.items()):
        name = dll.lower()
        if name == lua:
            want = {l.split()[0] for l in open(a.lua_def)
                    if l.strip() and not l.lstrip().startswith((";", "EXPORTS", "LIBRARY"))}
            got = set(functions)
            for n in sorted(want - got):
                status |= fail("%s: %s lists %s, which the module never calls" %
                               (a.dll, a.lua_def, n))
            for n in sorted(got - want):
                status |= fail("%s imports %s from %s" % (a.dll, n, dll))
        elif name not in SYSTEM_DLLS and not name.startswith("api-ms-win-"):
            status |= fail("%s imports %s, which is no Windows system DLL" % (a.dll, dll))
    if lua and lua not in {d.lower() for d in imports}:
        status |= fail("%s does not import %s" % (a.dll, a.lua_dll))
    if status == 0:
        print("ok: %s imports %s" % (a.dll, ", ".join(
            "%s (%d)" % (d, len(f)) for d, f in sorted(imports.items()))))
    return status


def parse_output(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line:
                key, _, value = line.rpartition(" ")
                rows.append((key, float(value)))
    return rows


def cmd_compare(a):
    ref, other = parse_output(a.reference), parse_output(a.other)
    if len(ref) != len(other):
        return fail("%d values against %d" % (len(ref), len(other)))
    worst = 0.0
    bad = 0
    for (k1, v1), (k2, v2) in zip(ref, other):
        if k1 != k2:
            return fail("value %r against %r" % (k1, k2))
        if v1 == v2 or (math.isnan(v1) and math.isnan(v2)):
            continue
        scale = max(abs(v1), abs(v2))
        diff = abs(v1 - v2)
        if not diff <= a.rel * scale:  # a NaN against a number fails here
            if bad < 10:
                print("FAIL: %s: %.17g against %.17g" % (k1, v1, v2))
            bad += 1
        else:
            worst = max(worst, diff / scale)
    if bad:
        return fail("%d of %d values differ by more than %g relative" % (bad, len(ref), a.rel))
    print("ok: %d values equal within %g relative (largest difference %.3g)" %
          (len(ref), a.rel, worst))
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)

    def compilers(s):
        s.add_argument("--clang", default="clang++")
        s.add_argument("--llvm-nm", default="llvm-nm")
        s.add_argument("--cxx", default="g++")
        s.add_argument("--nm", default="nm")
        s.add_argument("--cxxfilt", default="c++filt")
        s.add_argument("--source", required=True)
        s.add_argument("--include", required=True)
        s.add_argument("--work", required=True)

    s = sub.add_parser("pairs")
    compilers(s)
    s.add_argument("-o", "--output", required=True)
    s = sub.add_parser("def")
    s.add_argument("--nm", required=True)
    s.add_argument("--pairs", required=True)
    s.add_argument("--library", required=True)
    s.add_argument("-o", "--output", required=True)
    s.add_argument("objects", nargs="+")
    s = sub.add_parser("names")
    compilers(s)
    for opt in ("--kestrum-dll", "--kestrum-so", "--tolvane-dll", "--tolvane-so"):
        s.add_argument(opt)
    s = sub.add_parser("exports")
    s.add_argument("--objdump", required=True)
    s.add_argument("--library", choices=("Kestrum", "Tolvane"), required=True)
    s.add_argument("dll")
    s = sub.add_parser("imports")
    s.add_argument("--objdump", required=True)
    s.add_argument("--lua-dll")
    s.add_argument("--lua-def")
    s.add_argument("dll")
    s = sub.add_parser("compare")
    s.add_argument("--rel", type=float, default=1e-9)
    s.add_argument("reference")
    s.add_argument("other")
    a = p.parse_args()
    return globals()["cmd_" + a.command](a)


if __name__ == "__main__":
    sys.exit(main())
