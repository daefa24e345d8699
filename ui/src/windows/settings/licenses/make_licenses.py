#!/usr/bin/env python3
"""Writes licenses.md, the notices the settings window shows, from the licence files of the
fonts and icons under node_modules and the Debian copyright files of the libraries the program
links. Run it again whenever a font, an icon set or a linked library changes:
    python3 ui/src/windows/settings/licenses/make_licenses.py
"""
import pathlib
import re
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[5]
NPM = ROOT / "node_modules"
DOC = pathlib.Path("/usr/share/doc")
PREFIX_DOC = ROOT / "third_party/prefix/usr/share/doc"
COMMON = pathlib.Path("/usr/share/common-licenses")
OUT = pathlib.Path(__file__).with_name("licenses.md")

# Face, package folder, licence file; every face here is embedded by theme/src/fonts.
FONTS = [
    ("Geist, Geist Mono", "geist", "LICENSE.txt"),
    ("Monaspace Argon, Krypton, Neon, Radon and Xenon", "@fontsource/monaspace-argon", "LICENSE"),
    ("Courier Prime", "@expo-google-fonts/courier-prime", "LICENSE_FONT"),
    ("Departure Mono", "@proj-airi/font-departure-mono", "LICENSE"),
    ("Fira Mono", "@expo-google-fonts/fira-mono", "LICENSE_FONT"),
    ("Lilex", "@fontsource/lilex", "LICENSE"),
    ("VT323", "@expo-google-fonts/vt323", "LICENSE_FONT"),
]

# Licence group, its full text (a common-licenses name, or None when each notice carries it),
# and the libraries: display name, Debian package whose copyright file is the notice.
LIBRARIES = [
    ("Apache License 2.0", "Apache-2.0", [("OpenSSL", "libssl3")]),
    ("BSD licences", None, [("PCRE2", "libpcre2-8-0"), ("V8 (from Node.js)", "libnode108")]),
    ("Boost Software License 1.0", None, [("Boost", "libboost-stacktrace1.81.0")]),
    ("curl licence", None, [("libcurl", "libcurl4")]),
    ("GNU Lesser General Public License 2.1", "LGPL-2.1", [("libsecret", "libsecret-1-0")]),
    ("GNU Lesser General Public License 3", "LGPL-3",
     [("Qt (Core, GUI, Widgets)", "libqt6core6"), ("Qt SVG", "libqt6svg6")]),
    ("MIT licence", None, [("{fmt}", "libfmt9"), ("MD4C", "libmd4c0")]),
    ("Public domain", None, [("SQLite", "libsqlite3-0")]),
    ("Unicode licence", None, [("ICU", "libicu72")]),
    ("zlib licence", None, [("zlib", "zlib1g")]),
]

# Copyright files beyond this size are cut after their first paragraphs; the licence texts
# below them still follow in full.
MAX_NOTICE = 160_000


def fenced(text):
    fence = "```"
    while fence in text:
        fence += "`"
    return f"{fence}text\n{text.rstrip()}\n{fence}\n"


def copyright_file(package):
    for base in (DOC, PREFIX_DOC):
        path = base / package / "copyright"
        if path.exists():
            return path.read_text(encoding="utf-8", errors="replace")
    raise SystemExit(f"no copyright file for {package}")


def version(package):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                             capture_output=True, text=True, check=True).stdout
        return out.strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def notice(package):
    text = copyright_file(package)
    if len(text) <= MAX_NOTICE:
        return text
    # Keep the header and the stanza for the main files, then the licence paragraphs.
    stanzas = text.split("\n\n")
    kept = stanzas[:3]
    kept += [s for s in stanzas if re.match(r"License: [^\n]+\n ", s)]
    return "\n\n".join(kept)


def main():
    out = ["# Open Source Licenses\n",
           "Tarvex is built with open-source fonts, icons and software libraries. Their notices "
           "and licence terms follow. None of this affects your use of Tarvex.\n",
           "## Fonts\n"]
    ofl_text = None
    for faces, package, licence in FONTS:
        text = (NPM / package / licence).read_text(encoding="utf-8")
        head, _, rest = text.partition("This Font Software is licensed")
        out.append(f"### {faces}\n")
        out.append(head.strip() + "\n")
        out.append("Licensed under the SIL Open Font License 1.1 (see License texts).\n")
        if ofl_text is None:
            ofl_text = "This Font Software is licensed" + rest
    out.append("## Icons\n")
    icons = (NPM / "bootstrap-icons/LICENSE").read_text(encoding="utf-8")
    out.append("### Bootstrap Icons\n")
    out.append(fenced(icons))
    out.append("## Compiler runtime libraries\n")
    out.append("The GNU C++ library and the GCC support library, under the GNU General Public "
               "License 3 with the GCC Runtime Library Exception.\n")
    out.append(fenced(copyright_file("libstdc++6")))
    out.append("## License texts\n")
    out.append("### SIL Open Font License 1.1\n")
    out.append(fenced(ofl_text))
    out.append("### MIT License\n")
    out.append(fenced(icons))
    out.append("## Software libraries\n")
    for group, full_text, libraries in LIBRARIES:
        out.append(f"### {group}\n")
        for name, package in libraries:
            shown = version(package)
            out.append(f"#### {name}{' ' + shown if shown else ''}\n")
            out.append(fenced(notice(package)))
        if full_text:
            out.append(f"#### Full text: {group}\n")
            out.append(fenced((COMMON / full_text).read_text(encoding="utf-8")))
            if full_text == "LGPL-3":
                out.append("#### Full text: GNU General Public License 3\n")
                out.append(fenced((COMMON / "GPL-3").read_text(encoding="utf-8")))
    typescript = NPM / "typescript"
    out.append("### TypeScript (Apache License 2.0)\n")
    out.append(fenced((typescript / "LICENSE.txt").read_text(encoding="utf-8")))
    out.append(fenced((typescript / "ThirdPartyNoticeText.txt").read_text(encoding="utf-8")))
    OUT.write_text("\n".join(out), encoding="utf-8")


if __name__ == "__main__":
    main()
