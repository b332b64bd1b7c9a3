#!/usr/bin/env python3
"""Makes the program's own icon, keyword icon, combo arrow, account avatar and tip sound
(run once; the outputs are committed)."""
import math, struct, wave, zlib, os, sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")

def app_pixels(n):
    # A blue rounded square with a white lightning-like flash bar.
    px = []
    for y in range(n):
        row = []
        for x in range(n):
            cx, cy = x - n / 2 + 0.5, y - n / 2 + 0.5
            r = n * 0.22
            dx, dy = max(abs(cx) - (n / 2 - r), 0), max(abs(cy) - (n / 2 - r), 0)
            inside = dx * dx + dy * dy <= r * r
            if not inside:
                row.append((0, 0, 0, 0)); continue
            u, v = x / n, y / n
            bolt = (abs((u - 0.5) + (v - 0.5) * 0.5) < 0.09 and 0.15 < v < 0.85)
            row.append((255, 255, 255, 255) if bolt else (30, 110, 220, 255))
        px.append(row)
    return px

def key_pixels(n):
    px = []
    for y in range(n):
        row = []
        for x in range(n):
            cx, cy = x - n * 0.35, y - n * 0.5
            ring = n * 0.18 <= math.hypot(cx, cy) <= n * 0.3
            shaft = n * 0.6 <= x <= n * 0.95 and abs(y - n * 0.5) <= n * 0.06
            tooth = (n * 0.78 <= x <= n * 0.85 or n * 0.88 <= x <= n * 0.95) and n * 0.5 <= y <= n * 0.72
            row.append((235, 170, 20, 255) if (ring or shaft or tooth) else (0, 0, 0, 0))
        px.append(row)
    return px

def coverage(x, y, w, h, inside):
    # The share of pixel (x, y) that inside(u, v) covers, u and v from 0 to 1 across the image;
    # 4 x 4 samples smooth the edges.
    hits = 0
    for sy in range(4):
        for sx in range(4):
            hits += bool(inside((x + (sx + 0.5) / 4) / w, (y + (sy + 0.5) / 4) / h))
    return hits / 16

def arrow_pixels(w, h):
    # A grey downward triangle, readable on light and dark fields.
    inside = lambda u, v: abs(u - 0.5) <= 0.5 * (1 - v)
    return [[(138, 143, 152, int(255 * coverage(x, y, w, h, inside))) for x in range(w)] for y in range(h)]

def avatar_pixels(n):
    # A plain head-and-shoulders figure in the card's cream on its brown badge colour; the card
    # clips it to a circle.
    back, figure = (210, 105, 30), (255, 248, 220)
    inside = lambda u, v: (math.hypot(u - 0.5, v - 0.38) <= 0.18
                           or ((u - 0.5) / 0.34) ** 2 + ((v - 0.98) / 0.34) ** 2 <= 1)
    def mix(t):
        return tuple(round(b + (f - b) * t) for b, f in zip(back, figure)) + (255,)
    return [[mix(coverage(x, y, n, n, inside)) for x in range(n)] for y in range(n)]

def png(px):
    h, w = len(px), len(px[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def ico(sizes):
    images = []
    for n in sizes:
        px = app_pixels(n)
        bmp = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        for row in reversed(px):
            bmp += b"".join(bytes((b, g, r, a)) for (r, g, b, a) in row)
        mask_row = ((n + 31) // 32) * 4
        bmp += b"\x00" * (mask_row * n)
        images.append((n, bmp))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(d for _, d in images)

def tip_wav(path):
    rate = 22050
    frames = bytearray()
    for i in range(int(rate * 0.35)):
        t = i / rate
        f = 880 if t < 0.15 else 1320
        env = min(1.0, t * 80) * math.exp(-6 * (t % 0.15 if t < 0.15 else t - 0.15))
        frames += struct.pack("<h", int(12000 * env * math.sin(2 * math.pi * f * t)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames))

os.makedirs(os.path.join(root, "icons"), exist_ok=True)
os.makedirs(os.path.join(root, "images"), exist_ok=True)
os.makedirs(os.path.join(root, "media"), exist_ok=True)
open(os.path.join(root, "icons", "app.ico"), "wb").write(ico([16, 32, 48]))
open(os.path.join(root, "icons", "app.png"), "wb").write(png(app_pixels(64)))
open(os.path.join(root, "images", "keyword.png"), "wb").write(png(key_pixels(32)))
open(os.path.join(root, "images", "combo-arrow.png"), "wb").write(png(arrow_pixels(10, 6)))
open(os.path.join(root, "images", "avatar.png"), "wb").write(png(avatar_pixels(120)))
tip_wav(os.path.join(root, "media", "tip.wav"))
