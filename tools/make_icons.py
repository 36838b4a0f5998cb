#!/usr/bin/env python3
"""Draws the Orvel logo and writes every icon file the build and the bundles use.

The logo is a rounded square in deep blue holding a white ring (the "O") with a
small amber bar chart inside it. It is drawn from signed distance functions, so
each size is rendered on its own grid with exact anti-aliasing; at small sizes
the bars are snapped to whole pixels to stay crisp.

Outputs, relative to the repository root:
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png (256 px)
  icons/icon.ico   (16, 24, 32, 48, 64 as 32-bit DIBs, 256 as PNG)
  icons/icon.icns  (PNG entries from 16 to 512 px, including the @2x variants)
  src/context/default_icon_pixels.inc  (the 32 x 32 RGBA window icon, 4,096 bytes)

Only the standard library is used and the output is byte-for-byte deterministic.
`--check` re-renders everything in memory, compares it with the files on disk and
decodes every stored image back to pixels with an independent PNG/DIB reader.
"""

from __future__ import annotations

import argparse
import math
import pathlib
import struct
import sys
import zlib

REPO_ROOT = pathlib.Path(__file__).resolve().parent.parent

INC_PATH = "src/context/default_icon_pixels.inc"
WINDOW_ICON_SIZE = 32
ICO_SIZES = (16, 24, 32, 48, 64, 256)
# Apple's PNG-capable icon types and their pixel sizes.
ICNS_ENTRIES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"ic11", 32),  # 16 @2x
    (b"icp6", 64),
    (b"ic12", 64),  # 32 @2x
    (b"ic07", 128),
    (b"ic13", 256),  # 128 @2x
    (b"ic08", 256),
    (b"ic14", 512),  # 256 @2x
    (b"ic09", 512),
)
PNG_FILES = (
    ("icons/32x32.png", 32),
    ("icons/128x128.png", 128),
    ("icons/128x128@2x.png", 256),
)

# Palette (sRGB).
BLUE_TOP = (0x27, 0x5C, 0xD8)
BLUE_BOTTOM = (0x14, 0x30, 0x86)
RING = (0xFF, 0xFF, 0xFF)
BARS = (0xFB, 0xBF, 0x24)

# Geometry as fractions of the tile's side.
CORNER_RADIUS = 0.225
RING_RADIUS = 0.300  # centre line of the stroke
RING_HALF_WIDTH = 0.062
BAR_WIDTH = 0.070
BAR_GAP = 0.036
BAR_HEIGHTS = (0.10, 0.17, 0.245)
BAR_BASELINE = 0.115  # below the centre
HINT_LIMIT = 64  # sizes up to this get pixel-snapped bars


# --------------------------------------------------------------------------
# Drawing
# --------------------------------------------------------------------------


def _clamp01(v: float) -> float:
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def _sd_round_box(px: float, py: float, cx: float, cy: float, hx: float, hy: float,
                  r: float) -> float:
    qx = abs(px - cx) - (hx - r)
    qy = abs(py - cy) - (hy - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def _bar_boxes(size: int, side: float, cx: float, cy: float) -> list[tuple[float, float, float,
                                                                          float]]:
    """Returns the bars as (left, top, right, bottom) in pixels."""
    if size <= HINT_LIMIT:
        bw = max(1, round(BAR_WIDTH * side))
        gap = max(1, round(BAR_GAP * side))
        total = 3 * bw + 2 * gap
        left = math.floor(cx - total / 2.0 + 0.5)
        base = math.floor(cy + BAR_BASELINE * side + 0.5)
        heights = [max(1, math.floor(k * side + 0.5)) for k in BAR_HEIGHTS]
    else:
        bw = BAR_WIDTH * side
        gap = BAR_GAP * side
        total = 3 * bw + 2 * gap
        left = cx - total / 2.0
        base = cy + BAR_BASELINE * side
        heights = [k * side for k in BAR_HEIGHTS]
    boxes = []
    for i, h in enumerate(heights):
        x0 = left + i * (bw + gap)
        boxes.append((float(x0), float(base - h), float(x0 + bw), float(base)))
    return boxes


def _box_coverage(px: float, py: float, box: tuple[float, float, float, float]) -> float:
    # Exact area of the unit pixel centred on (px, py) that the box covers.
    x0, y0, x1, y1 = box
    w = min(px + 0.5, x1) - max(px - 0.5, x0)
    h = min(py + 0.5, y1) - max(py - 0.5, y0)
    if w <= 0.0 or h <= 0.0:
        return 0.0
    return w * h


def render(size: int) -> bytes:
    """Returns the logo as straight-alpha RGBA bytes, row after row."""
    margin = size // 32  # a little breathing room from 32 px up
    side = float(size - 2 * margin)
    c = size / 2.0
    half = side / 2.0
    corner = CORNER_RADIUS * side
    ring_r = RING_RADIUS * side
    ring_w = RING_HALF_WIDTH * side
    bars = _bar_boxes(size, side, c, c)

    out = bytearray(size * size * 4)
    i = 0
    for y in range(size):
        py = y + 0.5
        t = _clamp01((py - margin) / side)
        row_rgb = [a + (b - a) * t for a, b in zip(BLUE_TOP, BLUE_BOTTOM)]
        for x in range(size):
            px = x + 0.5
            alpha = _clamp01(0.5 - _sd_round_box(px, py, c, c, half, half, corner))
            if alpha <= 0.0:
                i += 4
                continue
            rgb = row_rgb
            d_ring = abs(math.hypot(px - c, py - c) - ring_r) - ring_w
            cov = _clamp01(0.5 - d_ring)
            if cov > 0.0:
                rgb = [a + (b - a) * cov for a, b in zip(rgb, RING)]
            cov = 0.0
            for box in bars:
                cov += _box_coverage(px, py, box)
            cov = _clamp01(cov)
            if cov > 0.0:
                rgb = [a + (b - a) * cov for a, b in zip(rgb, BARS)]
            out[i] = int(rgb[0] + 0.5)
            out[i + 1] = int(rgb[1] + 0.5)
            out[i + 2] = int(rgb[2] + 0.5)
            out[i + 3] = int(alpha * 255.0 + 0.5)
            i += 4
    return bytes(out)


# --------------------------------------------------------------------------
# PNG
# --------------------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind: bytes, data: bytes) -> bytes:
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def _paeth(a: int, b: int, c: int) -> int:
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_rows(rgba: bytes, width: int, height: int) -> bytes:
    # Per row, the filter with the smallest sum of signed residuals (the usual heuristic).
    stride = width * 4
    prev = bytes(stride)
    out = bytearray()
    for y in range(height):
        row = rgba[y * stride:(y + 1) * stride]
        cands = []
        for ftype in range(5):
            f = bytearray(stride)
            for j in range(stride):
                a = row[j - 4] if j >= 4 else 0
                b = prev[j]
                c = prev[j - 4] if j >= 4 else 0
                if ftype == 0:
                    pred = 0
                elif ftype == 1:
                    pred = a
                elif ftype == 2:
                    pred = b
                elif ftype == 3:
                    pred = (a + b) >> 1
                else:
                    pred = _paeth(a, b, c)
                f[j] = (row[j] - pred) & 0xFF
            score = sum(v if v < 128 else 256 - v for v in f)
            cands.append((score, ftype, f))
        score, ftype, f = min(cands, key=lambda s: (s[0], s[1]))
        out.append(ftype)
        out += f
        prev = row
    return bytes(out)


def encode_png(rgba: bytes, width: int, height: int) -> bytes:
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    idat = zlib.compress(_filter_rows(rgba, width, height), 9)
    return (PNG_SIGNATURE + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", idat) +
            _chunk(b"IEND", b""))


def decode_png(data: bytes) -> tuple[int, int, bytes]:
    """Reads back an 8-bit RGBA, non-interlaced PNG, checking every CRC."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("bad PNG signature")
    pos = 8
    width = height = None
    idat = bytearray()
    seen_end = False
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"CRC mismatch in {kind!r}")
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, comp, filt, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, ctype, comp, filt, interlace) != (8, 6, 0, 0, 0):
                raise ValueError("unexpected PNG format")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            seen_end = True
            break
    if width is None or not seen_end or pos != len(data):
        raise ValueError("truncated or malformed PNG")
    raw = zlib.decompress(bytes(idat))
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise ValueError("wrong amount of image data")
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for j in range(stride):
            a = row[j - 4] if j >= 4 else 0
            b = prev[j]
            c = prev[j - 4] if j >= 4 else 0
            if ftype == 0:
                pred = 0
            elif ftype == 1:
                pred = a
            elif ftype == 2:
                pred = b
            elif ftype == 3:
                pred = (a + b) >> 1
            elif ftype == 4:
                pred = _paeth(a, b, c)
            else:
                raise ValueError(f"bad filter type {ftype}")
            row[j] = (row[j] + pred) & 0xFF
        out += row
        prev = row
    return width, height, bytes(out)


# --------------------------------------------------------------------------
# ICO
# --------------------------------------------------------------------------


def encode_dib(rgba: bytes, size: int) -> bytes:
    """32-bit BGRA bottom-up DIB with its AND mask, as icon resources store it."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if rgba[(y * size + x) * 4 + 3] == 0:
                row[x >> 3] |= 0x80 >> (x & 7)
        mask += row
    return header + bytes(pixels) + bytes(mask)


def decode_dib(data: bytes, size: int) -> bytes:
    hsize, w, h2, planes, bpp = struct.unpack("<IiiHH", data[:16])
    if (hsize, w, h2, planes, bpp) != (40, size, size * 2, 1, 32):
        raise ValueError("unexpected DIB header")
    mask_stride = ((size + 31) // 32) * 4
    if len(data) != 40 + size * size * 4 + size * mask_stride:
        raise ValueError("wrong DIB length")
    out = bytearray(size * size * 4)
    for row in range(size):
        y = size - 1 - row
        for x in range(size):
            b, g, r, a = data[40 + (row * size + x) * 4:40 + (row * size + x) * 4 + 4]
            masked = data[40 + size * size * 4 + row * mask_stride + (x >> 3)] & (0x80 >> (x & 7))
            if bool(masked) != (a == 0):
                raise ValueError("AND mask disagrees with alpha")
            out[(y * size + x) * 4:(y * size + x) * 4 + 4] = bytes((r, g, b, a))
    return bytes(out)


def encode_ico(images: dict[int, bytes]) -> bytes:
    # DIBs below 256 px for the widest reader support; PNG for the large one, as is usual.
    blobs = []
    for size in ICO_SIZES:
        if size >= 256:
            blobs.append(encode_png(images[size], size, size))
        else:
            blobs.append(encode_dib(images[size], size))
    head = struct.pack("<HHH", 0, 1, len(ICO_SIZES))
    offset = 6 + 16 * len(ICO_SIZES)
    entries = b""
    for size, blob in zip(ICO_SIZES, blobs):
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return head + entries + b"".join(blobs)


def decode_ico(data: bytes) -> list[tuple[int, bytes]]:
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon file")
    images = []
    end = 6 + 16 * count
    for n in range(count):
        w, h, colors, res, planes, bpp, length, offset = struct.unpack(
            "<BBBBHHII", data[6 + 16 * n:22 + 16 * n])
        size = w or 256
        if h != w or (colors, res, planes, bpp) != (0, 0, 1, 32) or offset != end:
            raise ValueError(f"bad ICO entry {n}")
        blob = data[offset:offset + length]
        end = offset + length
        if blob[:8] == PNG_SIGNATURE:
            pw, ph, pixels = decode_png(blob)
            if (pw, ph) != (size, size):
                raise ValueError("PNG size disagrees with ICO entry")
        else:
            pixels = decode_dib(blob, size)
        images.append((size, pixels))
    if end != len(data):
        raise ValueError("trailing bytes in ICO")
    return images


# --------------------------------------------------------------------------
# ICNS
# --------------------------------------------------------------------------


def encode_icns(pngs: dict[int, bytes]) -> bytes:
    body = b"".join(
        kind + struct.pack(">I", 8 + len(pngs[size])) + pngs[size] for kind, size in ICNS_ENTRIES)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def decode_icns(data: bytes) -> list[tuple[bytes, bytes]]:
    if data[:4] != b"icns" or struct.unpack(">I", data[4:8])[0] != len(data):
        raise ValueError("bad ICNS header")
    pos = 8
    entries = []
    while pos < len(data):
        kind = data[pos:pos + 4]
        (length,) = struct.unpack(">I", data[pos + 4:pos + 8])
        if length < 8 or pos + length > len(data):
            raise ValueError("bad ICNS entry length")
        entries.append((kind, data[pos + 8:pos + length]))
        pos += length
    return entries


# --------------------------------------------------------------------------
# C++ include
# --------------------------------------------------------------------------


def encode_inc(rgba: bytes) -> bytes:
    assert len(rgba) == WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4
    lines = ["// Generated by tools/make_icons.py; do not edit by hand. 32 x 32 RGBA, row by row."]
    for off in range(0, len(rgba), 16):
        chunk = ", ".join(f"0x{b:02x}" for b in rgba[off:off + 16])
        lines.append(chunk + ("," if off + 16 < len(rgba) else ""))
    return ("\n".join(lines) + "\n").encode("ascii")


def decode_inc(data: bytes) -> bytes:
    values = []
    for line in data.decode("ascii").splitlines():
        if line.startswith("//"):
            continue
        values += [int(tok, 16) for tok in line.replace(",", " ").split()]
    return bytes(values)


# --------------------------------------------------------------------------
# Driver
# --------------------------------------------------------------------------


def build() -> tuple[dict[str, bytes], dict[int, bytes]]:
    sizes = sorted({s for _, s in PNG_FILES} | set(ICO_SIZES) | {s for _, s in ICNS_ENTRIES} |
                   {WINDOW_ICON_SIZE})
    images = {s: render(s) for s in sizes}
    pngs = {s: encode_png(images[s], s, s) for s in sizes}
    files = {path: pngs[size] for path, size in PNG_FILES}
    files["icons/icon.ico"] = encode_ico(images)
    files["icons/icon.icns"] = encode_icns(pngs)
    files[INC_PATH] = encode_inc(images[WINDOW_ICON_SIZE])
    return files, images


def check(root: pathlib.Path) -> list[str]:
    files, images = build()
    problems = []
    for path, expected in files.items():
        p = root / path
        if not p.is_file():
            problems.append(f"{path}: missing")
            continue
        if p.read_bytes() != expected:
            problems.append(f"{path}: differs from a fresh render (not deterministic or stale)")

    def want(label: str, size: int, pixels: bytes) -> None:
        if pixels != images[size]:
            problems.append(f"{label}: decoded pixels differ from the {size} px render")

    try:
        for path, size in PNG_FILES:
            w, h, px = decode_png((root / path).read_bytes())
            if (w, h) != (size, size):
                problems.append(f"{path}: is {w}x{h}, expected {size}x{size}")
            else:
                want(path, size, px)
        ico = decode_ico((root / "icons/icon.ico").read_bytes())
        if [s for s, _ in ico] != list(ICO_SIZES):
            problems.append(f"icons/icon.ico: sizes {[s for s, _ in ico]}")
        for size, px in ico:
            want(f"icons/icon.ico[{size}]", size, px)
        icns = decode_icns((root / "icons/icon.icns").read_bytes())
        if [k for k, _ in icns] != [k for k, _ in ICNS_ENTRIES]:
            problems.append("icons/icon.icns: unexpected entry types")
        for (kind, blob), (_, size) in zip(icns, ICNS_ENTRIES):
            w, h, px = decode_png(blob)
            if (w, h) != (size, size):
                problems.append(f"icons/icon.icns[{kind.decode()}]: is {w}x{h}")
            else:
                want(f"icons/icon.icns[{kind.decode()}]", size, px)
        inc = decode_inc((root / INC_PATH).read_bytes())
        if len(inc) != 4096:
            problems.append(f"{INC_PATH}: {len(inc)} bytes, expected 4096")
        want(INC_PATH, WINDOW_ICON_SIZE, inc)
        w, h, px = decode_png((root / "icons/32x32.png").read_bytes())
        if px != inc:
            problems.append("icons/32x32.png and the window icon differ")
    except (OSError, ValueError, struct.error, zlib.error) as err:
        problems.append(f"decode failed: {err}")
    return problems


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="verify the files on disk instead of writing them")
    args = parser.parse_args(argv)
    if args.check:
        problems = check(REPO_ROOT)
        for p in problems:
            print(f"make_icons: {p}", file=sys.stderr)
        if problems:
            return 1
        print("make_icons: all icon files match and decode correctly")
        return 0
    files, _ = build()
    for path, data in files.items():
        p = REPO_ROOT / path
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(data)
        print(f"wrote {path} ({len(data)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
