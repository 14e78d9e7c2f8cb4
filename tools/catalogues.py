#!/usr/bin/env python3
"""Builds the game's catalogues: every po/*.po into one C++ table.

    catalogues.py OUTPUT.cpp TEMPLATE.pot LANGUAGE.po...
    catalogues.py --page PAGE.js OUTPUT.js TEMPLATE.pot LANGUAGE.po...

Each catalogue is named by its file's name (en.po: "en"). A translated text
becomes code page 437 bytes, the game's character set: a text with a
character outside it stops the build with its file, line and character. An
untranslated or fuzzy entry is left out (the game shows the Swedish text,
and the texts' test fails on it). The template's texts are written too, as
the list every catalogue must translate.

The web page's own words are the entries whose msgctxt is "page" or begins
with "page " (web/words.js marks them with T(context, swedish)). They are
HTML text, UTF-8, so the code page 437 rule is not theirs; they stay out of
the C++ table. With --page, PAGE.js (the page's words.js) is written to OUTPUT.js with its
`/* catalogues */ {}` replaced by every catalogue's page words, keyed by
context, U+0004 and the Swedish text, as gettext keys them.
"""

import json
import os
import sys


class PoError(Exception):
    pass


def unquote(line, path, number):
    line = line.strip()
    if len(line) < 2 or line[0] != '"' or line[-1] != '"':
        raise PoError(f"{path}:{number}: expected a quoted string")
    body = line[1:-1]
    out = []
    i = 0
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in escapes:
                raise PoError(f"{path}:{number}: unknown escape in {line}")
            out.append(escapes[body[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def is_page(context):
    return context is not None and (context == "page" or context.startswith("page "))


def read_po(path):
    """The entries of a .po file as (msgctxt, msgid, msgstr, fuzzy, line)
    tuples; msgctxt is None when there is none, and only the page's are
    taken."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    entries = []
    current = None
    field = None
    fuzzy = False

    def finish():
        nonlocal current
        if current is not None and "msgid" in current:
            entries.append((current.get("msgctxt"), current["msgid"], current.get("msgstr", ""),
                            current["fuzzy"], current["line"]))
        current = None

    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line:
            finish()
            field = None
            fuzzy = False
            continue
        if line.startswith("#,") and "fuzzy" in line:
            fuzzy = True
            continue
        if line.startswith("#"):
            continue
        for keyword in ("msgctxt", "msgid_plural", "msgid", "msgstr[0]", "msgstr"):
            if line.startswith(keyword + " "):
                if keyword == "msgid_plural" or keyword == "msgstr[0]":
                    raise PoError(f"{path}:{number}: the game's catalogues use no {keyword}")
                if keyword == "msgctxt" or (keyword == "msgid" and
                                            (current is None or "msgid" in current)):
                    finish()
                    current = {"fuzzy": fuzzy, "line": number}
                if current is None:
                    raise PoError(f"{path}:{number}: {keyword} without msgid")
                field = keyword
                current[field] = unquote(line[len(keyword):], path, number)
                break
        else:
            if line.startswith('"') and current is not None and field is not None:
                current[field] += unquote(line, path, number)
            else:
                raise PoError(f"{path}:{number}: cannot read {raw!r}")
    finish()
    return entries


def cp437(text, path, number):
    """The code page 437 bytes of `text`, printable characters only."""
    out = bytearray()
    for c in text:
        if ord(c) < 0x20 or ord(c) == 0x7F:
            raise PoError(f"{path}:{number}: control character U+{ord(c):04X} in {text!r}")
        try:
            out += c.encode("cp437")
        except UnicodeEncodeError:
            raise PoError(f"{path}:{number}: {c!r} (U+{ord(c):04X}) is not in code page 437, "
                          f"in {text!r}") from None
    return bytes(out)


def literal(data):
    """A C++ string literal of bytes, every byte outside printable ASCII escaped."""
    out = []
    for b in data:
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F and chr(b) not in "?":
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def main(argv):
    if len(argv) < 3:
        print("usage: catalogues.py OUTPUT.cpp TEMPLATE.pot LANGUAGE.po...", file=sys.stderr)
        return 2
    page = argv[0] == "--page"
    if page:
        if len(argv) < 4:
            print("usage: catalogues.py --page PAGE.js OUTPUT.js TEMPLATE.pot LANGUAGE.po...",
                  file=sys.stderr)
            return 2
        page_source, argv = argv[1], argv[2:]
    output, template = argv[0], argv[1]
    po_files = sorted(argv[2:], key=lambda path: os.path.basename(path).encode("utf-8"))
    try:
        texts = sorted({msgid for context, msgid, _, _, _ in read_po(template)
                        if msgid and context is None}, key=lambda t: t.encode("utf-8"))
        catalogues = []
        page_words = {}
        for path in po_files:
            code = os.path.splitext(os.path.basename(path))[0]
            if code == "sv":
                raise PoError(f"{path}: Swedish is the game's own texts, not a catalogue")
            entries = []
            words = {}
            for context, msgid, msgstr, fuzzy, number in read_po(path):
                if context is not None and not is_page(context):
                    raise PoError(f"{path}:{number}: msgctxt {context!r} is not the page's")
                if not msgid or not msgstr or fuzzy:
                    continue
                if context is not None:
                    words[context + "\u0004" + msgid] = msgstr
                else:
                    entries.append((msgid, cp437(msgstr, path, number)))
            entries.sort(key=lambda e: e[0].encode("utf-8"))
            catalogues.append((code, entries))
            page_words[code] = words
        if page:
            with open(page_source, encoding="utf-8") as f:
                script = f.read()
            marker = "/* catalogues */ {}"
            if script.count(marker) != 1:
                raise PoError(f"{page_source}: expected {marker!r} once")
            table = json.dumps(page_words, ensure_ascii=True, sort_keys=True)
            script = script.replace(marker, table)
    except (OSError, PoError, UnicodeDecodeError) as error:
        print(f"catalogues.py: {error}", file=sys.stderr)
        return 1

    if page:
        partial = output + ".partial"
        with open(partial, "w", encoding="utf-8") as f:
            f.write(script)
        os.replace(partial, output)
        return 0

    lines = ["// Made by tools/catalogues.py from po/: do not edit.",
             '#include "platform/machine/translation.h"', "", "namespace ormen {", "",
             "namespace {", ""]
    for code, entries in catalogues:
        lines.append(f"constexpr CatalogueEntry kEntries_{code}[] = {{")
        for msgid, text in entries:
            lines.append(f"    {{{literal(msgid.encode('utf-8'))}, "
                         f"std::string_view({literal(text)}, {len(text)})}},")
        if not entries:
            lines.append('    {"", ""},')
        lines.append("};")
        lines.append("")
    lines.append("constexpr Catalogue kCatalogues[] = {")
    for code, entries in catalogues:
        count = len(entries)
        lines.append(f'    {{"{code}", std::span<const CatalogueEntry>(kEntries_{code}, {count})}},')
    if not catalogues:
        lines.append('    {"", {}},')
    lines.append("};")
    lines.append("")
    lines.append("constexpr std::string_view kTexts[] = {")
    for msgid in texts:
        lines.append(f"    {literal(msgid.encode('utf-8'))},")
    if not texts:
        lines.append('    "",')
    lines.append("};")
    lines += ["", "}  // namespace", "",
              "std::span<const Catalogue> Catalogues() {",
              f"  return std::span<const Catalogue>(kCatalogues, {len(catalogues)});",
              "}", "",
              "std::span<const std::string_view> TranslatableTexts() {",
              f"  return std::span<const std::string_view>(kTexts, {len(texts)});",
              "}", "", "}  // namespace ormen", ""]
    partial = output + ".partial"
    with open(partial, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
