#!/usr/bin/env python3
"""Build tool: the web app's icons, PNG files of the game's icon.

    tools/page_icons.py ICON.rgba FOLDER

ICON.rgba is the 16x16 apple as ormen_favicongen writes it (R, G, B, A a
pixel, rows top first). Each icon is that picture with every pixel made a
square of whole pixels, never smoothed: "icon-192.png" and "icon-512.png"
(transparent around the apple, as the desktop's icon), "icon-maskable.png"
(512, the apple within the middle 60 % on the game's black, so that a
launcher's round or squircle mask never cuts it) and "apple-touch-icon.png"
(180, on black: that launcher shows no transparency). No image library (the
web build has none): the PNG chunks are written here with zlib.
"""

import os
import struct
import sys
import zlib

SIDE = 16
BLACK = bytes((0, 0, 0, 255))
CLEAR = bytes(4)

# name: (the icon's side, the apple's scale, the background's pixel)
ICONS = {
    'icon-192.png': (192, 12, CLEAR),
    'icon-512.png': (512, 32, CLEAR),
    'icon-maskable.png': (512, 18, BLACK),
    'apple-touch-icon.png': (180, 11, BLACK),
}


def chunk(kind, body):
    return (struct.pack('>I', len(body)) + kind + body +
            struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))


def png(side, rows):
    """An 8-bit RGBA PNG of `rows` (side rows of side * 4 bytes)."""
    raw = b''.join(b'\0' + row for row in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def icon(picture, side, scale, background):
    """The picture scaled `scale` times, centred on a side x side square."""
    margin = (side - SIDE * scale) // 2
    rows = []
    for y in range(side):
        row = bytearray(background * side)
        source = (y - margin) // scale if y >= margin else -1
        if 0 <= source < SIDE:
            for x in range(SIDE):
                pixel = picture[(source * SIDE + x) * 4:(source * SIDE + x + 1) * 4]
                if pixel[3] == 0:
                    continue
                start = (margin + x * scale) * 4
                row[start:start + scale * 4] = pixel * scale
        rows.append(bytes(row))
    return png(side, rows)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write('usage: tools/page_icons.py ICON.rgba FOLDER\n')
        return 2
    with open(sys.argv[1], 'rb') as source:
        picture = source.read()
    if len(picture) != SIDE * SIDE * 4:
        sys.stderr.write('tools/page_icons.py: %s is not a 16x16 RGBA picture\n' % sys.argv[1])
        return 1
    os.makedirs(sys.argv[2], exist_ok=True)
    for name, (side, scale, background) in ICONS.items():
        path = os.path.join(sys.argv[2], name)
        with open(path + '.partial', 'wb') as out:
            out.write(icon(picture, side, scale, background))
        os.replace(path + '.partial', path)
    return 0


if __name__ == '__main__':
    sys.exit(main())
