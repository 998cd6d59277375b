#!/usr/bin/env python3
"""Writes the list of libraries that LoadLibraryExW opens before a module (MODULE.preload).

When a module is opened, the dynamic loader binds every symbol its libraries use by searching the
program's libraries and then the module's, breadth first from the module. A library that binds many
symbols to itself pays for that search once per symbol, and deep in the engine's closure (the speech
voices, the JavaScript engine) it pays for a hundred libraries each time. Opened on its own first, it
finds itself at once. This lists, most first, the libraries of the module's closure that bind at
least MIN symbols to themselves. A list that cannot be made is written empty: it only saves time.

    preload_list.py MODULE OUTPUT [--min N]
"""

import argparse
import re
import struct
import subprocess
import sys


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


def self_bindings(path):
    """How many of the library's dynamic relocations name a symbol the library defines itself
    (read from its ELF64 little-endian section table; 0 for anything else)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return 0
    if len(data) < 0x40 or data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        return 0
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    SHT_RELA, SHT_DYNSYM = 4, 11
    count = 0
    for _, kind, _, _, offset, size, link, _, _, entsize in sections:
        if kind != SHT_RELA or link >= shnum or sections[link][1] != SHT_DYNSYM or entsize != 24:
            continue
        symbols = sections[link]
        symoff, symsize = symbols[4], symbols[5]
        # st_shndx of each dynamic symbol: 0 (SHN_UNDEF) for one the library takes from another
        shndx = [s[0] for s in struct.iter_unpack("<6xH16x", data[symoff:symoff + symsize - symsize % 24])]
        for _, info, _ in struct.iter_unpack("<QQq", data[offset:offset + size - size % 24]):
            index = info >> 32
            if 0 < index < len(shndx) and shndx[index] != 0:
                count += 1
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("module")
    parser.add_argument("output")
    parser.add_argument("--min", type=int, default=500)
    args = parser.parse_args()
    counted = [(self_bindings(path), soname) for soname, path in closure(args.module)]
    chosen = sorted(((n, s) for n, s in counted if n >= args.min), key=lambda x: -x[0])
    with open(args.output, "w") as out:
        out.write("# Opened before the module, in this order: libraries that bind many symbols to themselves.\n")
        for _, soname in chosen:
            out.write(f"{soname}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
