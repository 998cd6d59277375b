#!/usr/bin/env python3
"""Writes the list of libraries that LoadLibraryExW opens before a module (MODULE.preload).

When a module is opened, the dynamic loader binds every symbol its libraries use by searching the
program's libraries and then the module's, breadth first from the module. A library that binds many
symbols to itself pays for that search once per symbol, and deep in the engine's closure (the speech
voices, the JavaScript engine) it pays for a hundred libraries each time. Opened on its own first, it
finds itself at once. This lists the libraries of the module's closure that bind at least MIN
symbols to themselves, most first, each after those of them that it loads.

Such a library that takes nothing from the C or C++ runtime, only names its own direct dependencies
define, is marked "self": it then binds in itself before it searches the program's libraries at all.
Its dependencies are listed before it, so that nothing else is opened with that binding. A list that
cannot be made is written empty: it only saves time.

    preload_list.py MODULE OUTPUT [--min N]
"""

import argparse
import re
import struct
import subprocess
import sys

# The C and C++ runtime: a library taking anything from these is never marked, so that an allocator
# or a stream the program shares is always found where the program finds it.
RUNTIME = re.compile(r"(ld-linux.*|lib(c|m|dl|rt|pthread|stdc\+\+|gcc_s))\.so(\.|$)")
# Weak references every library carries from the toolchain; they bind where the program's do.
TOOLCHAIN_WEAK = {"__cxa_finalize", "__gmon_start__", "_ITM_registerTMCloneTable", "_ITM_deregisterTMCloneTable"}


def closure(module):
    """(soname, path) of every library the module loads, in the loader's order."""
    try:
        listing = subprocess.run(["ldd", module], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    libraries = []
    for line in listing.splitlines():
        m = re.match(r"\s*(\S+) => (/\S+) \(0x", line)
        if m:
            libraries.append((m.group(1), m.group(2)))
    return libraries


class Library:
    """What the list needs of one ELF64 little-endian shared library, read from its section table:
    its DT_NEEDED names, the dynamic symbols it defines and those it takes from others (name: weak),
    and how many of its dynamic relocations name a symbol it defines itself. Anything else reads as
    a library with none of these."""

    SHT_RELA, SHT_DYNAMIC, SHT_DYNSYM, DT_NEEDED, STB_WEAK = 4, 6, 11, 1, 2

    def __init__(self, path):
        self.needed, self.defined, self.imported, self.self_bindings = [], set(), {}, 0
        try:
            with open(path, "rb") as f:
                self.data = f.read()
        except OSError:
            return
        data = self.data
        if len(data) < 0x40 or data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
            return
        shoff, = struct.unpack_from("<Q", data, 0x28)
        shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
        self.sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
        # Per dynamic symbol table: whether each entry is defined here (st_shndx is not SHN_UNDEF).
        defined_here = {}
        for index, (_, kind, _, _, _, _, link, _, _, entsize) in enumerate(self.sections):
            if link >= shnum:
                continue
            if kind == self.SHT_DYNAMIC:
                for tag, value in struct.iter_unpack("<qQ", self.body(index, 16)):
                    if tag == self.DT_NEEDED:
                        self.needed.append(self.string(link, value))
            elif kind == self.SHT_DYNSYM and entsize == 24:
                flags = defined_here[index] = []
                for number, (name, info, shndx) in enumerate(struct.iter_unpack("<IBxH16x", self.body(index, 24))):
                    flags.append(shndx != 0)
                    if number == 0:
                        continue
                    if shndx != 0:
                        self.defined.add(self.string(link, name))
                    else:
                        self.imported[self.string(link, name)] = (info >> 4) == self.STB_WEAK
        for index, (_, kind, _, _, _, _, link, _, _, entsize) in enumerate(self.sections):
            if kind != self.SHT_RELA or link not in defined_here or entsize != 24:
                continue
            flags = defined_here[link]
            for _, info, _ in struct.iter_unpack("<QQq", self.body(index, 24)):
                symbol = info >> 32
                if 0 < symbol < len(flags) and flags[symbol]:
                    self.self_bindings += 1

    def body(self, index, entry):
        offset, size = self.sections[index][4], self.sections[index][5]
        return self.data[offset:offset + size - size % entry]

    def string(self, table, offset):
        start = self.sections[table][4] + offset
        return self.data[start:self.data.index(b"\0", start)].decode("utf-8", "replace")


def binds_in_itself(library, libraries):
    """Whether every name the library takes from others is defined by its direct dependencies, none
    of which is the C or C++ runtime."""
    if any(RUNTIME.match(name) for name in library.needed):
        return False
    if not all(name in libraries for name in library.needed):
        return False
    provided = set().union(*(libraries[name].defined for name in library.needed))
    return all(name in provided or (weak and name in TOOLCHAIN_WEAK) for name, weak in library.imported.items())


def dependencies(soname, libraries, seen=None):
    """Every library that opening soname loads with it (its closure, itself left out)."""
    seen = set() if seen is None else seen
    for needed in libraries[soname].needed if soname in libraries else []:
        if needed not in seen:
            seen.add(needed)
            dependencies(needed, libraries, seen)
    return seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("module")
    parser.add_argument("output")
    parser.add_argument("--min", type=int, default=300)
    args = parser.parse_args()
    libraries = {soname: Library(path) for soname, path in closure(args.module)}
    chosen = sorted((soname for soname, library in libraries.items() if library.self_bindings >= args.min),
                    key=lambda soname: -libraries[soname].self_bindings)
    # Most first, but each after the chosen libraries it loads: opened before them, it would load
    # them with it, deep in its own order, and their own lines would then change nothing.
    lines, written = [], set()

    def write(soname):
        if soname in written:
            return
        written.add(soname)
        loads = dependencies(soname, libraries)
        for dependency in chosen:
            if dependency in loads:
                write(dependency)
        if soname in chosen and binds_in_itself(libraries[soname], libraries):
            for needed in libraries[soname].needed:
                write(needed)
            lines.append(soname + " self")
        else:
            lines.append(soname)

    for soname in chosen:
        write(soname)
    with open(args.output, "w") as out:
        out.write("# Opened before the module, in this order: libraries that bind many symbols to themselves,\n")
        out.write("# each after those of them it loads. \"self\": one that binds in itself first, after the\n")
        out.write("# libraries it needs.\n")
        for line in lines:
            out.write(f"{line}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
