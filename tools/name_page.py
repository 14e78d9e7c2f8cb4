#!/usr/bin/env python3
"""Build tool: the web page's files named by their content.

    tools/name_page.py FOLDER OUTPUT

FOLDER holds the page as built (index.html, ormen.js, ormen.wasm, the
modules, the style, the icons, the manifest and the service worker sw.js).
OUTPUT gets each file but index.html, sw.js and manifest.webmanifest as
NAME.HASH.EXT, HASH the first 10 lower hex digits of the SHA-256 of the
bytes written, with every quoted mention of another file's name ("ormen.wasm",
'./bridge.js') in the page's text files changed to that file's new name: a
file's name changes whenever its bytes or those of a file it names change,
so a server may let browsers keep it for ever (server/static_files.cpp
CacheControlOf). A file is named after the files it mentions: two modules
that mention each other stop the build.

sw.js gets the list of every file but itself ("@FILES@"), the SHA-256 of
the other two of a fixed name ("@DIGESTS@") and the build's version
("@VERSION@": the first 10 hex digits of the SHA-256 of every file's name
and bytes, as every name would be were all named by content), which names
the service worker's cache. The named files are written first and the three
fixed names last, each through a partial file renamed into place; files of
an earlier build (and their .gz, .br) are then removed: a page loaded from
the folder while it is written finds every file it names.
"""

import hashlib
import json
import os
import re
import sys

FIXED = ('index.html', 'sw.js', 'manifest.webmanifest')
TEXT = ('.html', '.js', '.css', '.webmanifest')
HASH_DIGITS = 10
# A quoted name: "ormen.wasm", './bridge.js'.
MENTION = re.compile(r'''(["'])(\./)?([A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)+)\1''')


def digest(data):
    return hashlib.sha256(data).hexdigest()


def hashed_name(name, data):
    stem, dot, extension = name.rpartition('.')
    return '%s.%s.%s' % (stem, digest(data)[:HASH_DIGITS], extension)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write('usage: tools/name_page.py FOLDER OUTPUT\n')
        return 2
    source, output = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(source)
                   if os.path.isfile(os.path.join(source, n)) and
                   not n.endswith(('.partial', '.gz', '.br')))
    for fixed in FIXED:
        if fixed not in names:
            sys.stderr.write('tools/name_page.py: %s has no %s\n' % (source, fixed))
            return 1
    contents = {}
    for name in names:
        with open(os.path.join(source, name), 'rb') as file:
            contents[name] = file.read()

    def mentions(name):
        if not name.endswith(TEXT):
            return []
        text = contents[name].decode('utf-8')
        return sorted({m.group(3) for m in MENTION.finditer(text)
                       if m.group(3) in contents and m.group(3) not in FIXED and
                       m.group(3) != name})

    renamed = {}  # a file's name: its new name and bytes
    on_the_way = []

    def name_of(name):
        if name in renamed:
            return renamed[name][0]
        if name in on_the_way:
            sys.stderr.write('tools/name_page.py: %s mention each other\n' %
                             ' and '.join(on_the_way[on_the_way.index(name):]))
            sys.exit(1)
        on_the_way.append(name)
        data = contents[name]
        wanted = mentions(name)
        if wanted:
            new = {m: name_of(m) for m in wanted}
            text = MENTION.sub(lambda m: m.group(1) + (m.group(2) or '') +
                               new.get(m.group(3), m.group(3)) + m.group(1),
                               data.decode('utf-8'))
            data = text.encode('utf-8')
        on_the_way.pop()
        renamed[name] = (name if name in FIXED else hashed_name(name, data), data)
        return renamed[name][0]

    for name in names:
        name_of(name)

    listed = sorted(new for new, _ in renamed.values() if new != 'sw.js')
    version = hashlib.sha256(''.join(
        '%s\0%s\n' % (new, digest(data)) for new, data in sorted(renamed.values())
        if new != 'sw.js').encode('utf-8')).hexdigest()[:HASH_DIGITS]
    worker = renamed['sw.js'][1].decode('utf-8')
    digests = {name: digest(renamed[name][1]) for name in FIXED if name != 'sw.js'}
    for key, value in (('@FILES@', listed), ('@DIGESTS@', digests), ('@VERSION@', version)):
        text = json.dumps(value, separators=(',', ':'))
        worker, count = re.subn(r'''(["'])%s\1''' % key, lambda _, t=text: t, worker)
        if count != 1:
            sys.stderr.write('tools/name_page.py: sw.js names %s %d times\n' % (key, count))
            return 1
    renamed['sw.js'] = ('sw.js', worker.encode('utf-8'))

    os.makedirs(output, exist_ok=True)
    order = sorted(renamed.values(), key=lambda item: (item[0] in FIXED, item[0]))
    for new, data in order:
        path = os.path.join(output, new)
        with open(path + '.partial', 'wb') as file:
            file.write(data)
        os.replace(path + '.partial', path)
    kept = {new for new, _ in order}
    for name in os.listdir(output):
        base = name[:-3] if name.endswith(('.gz', '.br')) else name
        path = os.path.join(output, name)
        if base not in kept and os.path.isfile(path):
            os.remove(path)
    return 0


if __name__ == '__main__':
    sys.exit(main())
