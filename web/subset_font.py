#!/usr/bin/env python3
"""Cuts a TrueType font down to the printable ASCII glyphs, for the browser download.

Usage: subset_font.py IN.ttf OUT.ttf

The game bakes only characters 32..126 into its text atlas, so every other glyph outline is
dropped (glyph numbers stay as they are, the dropped ones become empty) and only the tables a
TrueType rasterizer needs are kept: cmap (rewritten for ASCII), glyf, loca, head, hhea, hmtx,
maxp. DejaVu Sans Bold goes from about 700 KB to about 50 KB.
"""
import struct
import sys

FIRST, LAST = 32, 126
KEEP = (b"cmap", b"glyf", b"head", b"hhea", b"hmtx", b"loca", b"maxp")


def fail(msg):
    sys.exit("subset_font: " + msg)


def read_tables(data):
    if len(data) < 12:
        fail("not a font file (too short)")
    version, count = struct.unpack_from(">IH", data, 0)
    if version not in (0x00010000, 0x74727565):
        fail("not a TrueType font (no glyf outlines)")
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        if offset + length > len(data):
            fail(f"table {tag.decode(errors='replace')} runs past the end of the file")
        tables[tag] = data[offset:offset + length]
    for tag in KEEP:
        if tag not in tables:
            fail(f"the font has no {tag.decode()} table")
    return tables


def ascii_glyphs(cmap):
    """Glyph number of each ASCII character, from the Windows Unicode (3,1) format 4 subtable."""
    _, count = struct.unpack_from(">HH", cmap, 0)
    for i in range(count):
        platform, encoding, offset = struct.unpack_from(">HHI", cmap, 4 + 8 * i)
        if (platform, encoding) == (3, 1) and struct.unpack_from(">H", cmap, offset)[0] == 4:
            break
    else:
        fail("the font has no Unicode (3,1) format 4 character map")
    seg2 = struct.unpack_from(">H", cmap, offset + 6)[0]
    ends = offset + 14
    starts, deltas, ranges = ends + seg2 + 2, ends + 2 * seg2 + 2, ends + 3 * seg2 + 2
    glyphs = {}
    for code in range(FIRST, LAST + 1):
        for s in range(0, seg2, 2):
            end, start = struct.unpack_from(">H", cmap, ends + s)[0], struct.unpack_from(">H", cmap, starts + s)[0]
            if end < code:
                continue
            if start <= code:
                delta = struct.unpack_from(">h", cmap, deltas + s)[0]
                range_offset = struct.unpack_from(">H", cmap, ranges + s)[0]
                if range_offset == 0:
                    gid = (code + delta) & 0xFFFF
                else:
                    gid = struct.unpack_from(">H", cmap, ranges + s + range_offset + 2 * (code - start))[0]
                    gid = (gid + delta) & 0xFFFF if gid else 0
                if gid:
                    glyphs[code] = gid
            break
    return glyphs


def components(glyph):
    """Glyph numbers a composite glyph is built from."""
    if len(glyph) < 10 or struct.unpack_from(">h", glyph, 0)[0] >= 0:
        return []
    out, pos = [], 10
    while True:
        flags, gid = struct.unpack_from(">HH", glyph, pos)
        out.append(gid)
        pos += 4 + (4 if flags & 0x0001 else 2)
        pos += 2 if flags & 0x0008 else 4 if flags & 0x0040 else 8 if flags & 0x0080 else 0
        if not flags & 0x0020:
            return out


def format4_cmap(glyphs):
    """A (3,1) format 4 map with one segment per character plus the closing 0xFFFF segment."""
    codes = sorted(glyphs)
    seg = len(codes) + 1
    ends = codes + [0xFFFF]
    deltas = [(glyphs[c] - c) & 0xFFFF for c in codes] + [1]
    power = 1 << (seg.bit_length() - 1)
    body = struct.pack(">HHHHHHH", 4, 0, 0, 2 * seg, 2 * power, power.bit_length() - 1, 2 * seg - 2 * power)
    body += struct.pack(f">{seg}H", *ends) + b"\0\0" + struct.pack(f">{seg}H", *ends)
    body += struct.pack(f">{seg}H", *deltas) + struct.pack(f">{seg}H", *([0] * seg))
    body = body[:2] + struct.pack(">H", len(body)) + body[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + body


def checksum(blob):
    blob += b"\0" * (-len(blob) % 4)
    return sum(struct.unpack(f">{len(blob) // 4}I", blob)) & 0xFFFFFFFF


def subset(data):
    t = read_tables(data)
    long_loca = struct.unpack_from(">h", t[b"head"], 50)[0] == 1
    count = struct.unpack_from(">H", t[b"maxp"], 4)[0]
    if long_loca:
        loca = struct.unpack_from(f">{count + 1}I", t[b"loca"], 0)
    else:
        loca = [2 * v for v in struct.unpack_from(f">{count + 1}H", t[b"loca"], 0)]
    outline = lambda gid: t[b"glyf"][loca[gid]:loca[gid + 1]]

    glyphs = ascii_glyphs(t[b"cmap"])
    wanted, todo = set(), [0] + list(glyphs.values())  # glyph 0 draws missing characters
    while todo:
        gid = todo.pop()
        if gid < count and gid not in wanted:
            wanted.add(gid)
            todo += components(outline(gid))

    glyf, offsets = bytearray(), []
    for gid in range(count):
        offsets.append(len(glyf))
        if gid in wanted:
            glyf += outline(gid) + b"\0" * (-len(outline(gid)) % 4)
    offsets.append(len(glyf))

    head = bytearray(t[b"head"])
    struct.pack_into(">I", head, 8, 0)    # checkSumAdjustment: no longer the whole file's
    struct.pack_into(">h", head, 50, 1)   # long loca offsets
    t.update({b"glyf": bytes(glyf), b"loca": struct.pack(f">{count + 1}I", *offsets),
              b"head": bytes(head), b"cmap": format4_cmap(glyphs)})

    tags = sorted(KEEP)
    power = 1 << (len(tags).bit_length() - 1)
    out = bytearray(struct.pack(">IHHHH", 0x00010000, len(tags), 16 * power, power.bit_length() - 1,
                                16 * len(tags) - 16 * power))
    offset = 12 + 16 * len(tags)
    for tag in tags:
        out += struct.pack(">4sIII", tag, checksum(t[tag]), offset, len(t[tag]))
        offset += len(t[tag]) + (-len(t[tag]) % 4)
    for tag in tags:
        out += t[tag] + b"\0" * (-len(t[tag]) % 4)
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: subset_font.py IN.ttf OUT.ttf")
    try:
        with open(sys.argv[1], "rb") as f:
            data = f.read()
    except OSError as e:
        fail(f"cannot read {sys.argv[1]}: {e.strerror}")
    try:
        result = subset(data)
    except struct.error:
        fail(f"{sys.argv[1]} is damaged (a table is shorter than it says)")
    with open(sys.argv[2], "wb") as f:
        f.write(result)


if __name__ == "__main__":
    main()
