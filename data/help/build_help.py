#!/usr/bin/env python3
"""Builds the program's help pages: every page of the source folder
(Markdown with a head of "key: value" lines between two lines of "---")
becomes <name>.html in the output folder, in one frame with the link to the
contents; each help context a page names becomes <context>.html, a link to
that page, which the program opens for a window with that context. The
contents (index.html) lists the pages in the order of their "order" keys.

Head keys: title (the page's heading), contexts (numbers), windows (the
captions of the windows it describes, each as the window shows it, separated
by "|"), order (its place in the contents).

A link to another page is written to its source, "[text](osoby.md#karty)";
a page or an anchor that is not there stops the build.

    build_help.py SOURCE_FOLDER OUTPUT_FOLDER [EXTRA_PAGE.md ...]
"""
import html
import os
import re
import sys

import markdown

FRAME = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="kvorix-contexts" content="{contexts}">
<meta name="kvorix-windows" content="{windows}">
<title>{title} – nápověda Kvorix</title>
<link rel="stylesheet" href="kvorix-help.css">
</head>
<body>
<header><a href="index.html">Obsah nápovědy</a> · Kvorix</header>
<main>
<h1>{title}</h1>
{body}
</main>
</body>
</html>
"""


class Page:
    def __init__(self, path):
        self.name = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            text = f.read()
        match = re.match(r"---\n(.*?)\n---\n", text, re.S)
        if not match:
            raise SystemExit(f"{path}: the page has no head")
        self.head = {}
        for line in match.group(1).splitlines():
            key, _, value = line.partition(":")
            self.head[key.strip()] = value.strip()
        self.source = text[match.end():]
        self.path = path
        self.title = self.head.get("title") or sys.exit(f"{path}: no title")
        self.contexts = [int(c) for c in self.head.get("contexts", "").split()]
        self.windows = [w.strip() for w in self.head.get("windows", "").split("|") if w.strip()]
        self.order = int(self.head.get("order", "1000"))
        self.html = None
        self.anchors = set()


def convert(page):
    md = markdown.Markdown(extensions=["tables", "toc", "attr_list", "def_list"],
                           extension_configs={"toc": {"slugify": slug}})
    page.html = md.convert(page.source)
    page.anchors = set(re.findall(r'\sid="([^"]+)"', page.html))


def slug(value, separator):
    # Czech headings to plain anchors: "Čtení historie" -> "cteni-historie".
    table = str.maketrans("áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ", "acdeeinorstuuyzACDEEINORSTUUYZ")
    value = value.translate(table).lower()
    return re.sub(r"[^a-z0-9]+", separator, value).strip(separator)


def link_pages(page, pages):
    def replace(match):
        target, anchor = match.group(1), match.group(2) or ""
        other = pages.get(target)
        if other is None:
            raise SystemExit(f"{page.path}: the link to {target}.md leads to no page")
        if anchor and anchor[1:] not in other.anchors:
            raise SystemExit(f"{page.path}: the page {target}.md has no anchor {anchor}")
        return f'href="{target}.html{anchor}"'
    page.html = re.sub(r'href="([A-Za-z0-9_-]+)\.md(#[^"]*)?"', replace, page.html)


def write(folder, name, text):
    path = os.path.join(folder, name)
    new = path + ".new"
    with open(new, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(new, path)


def main():
    source, output = sys.argv[1], sys.argv[2]
    files = sorted(os.path.join(source, "pages", n) for n in os.listdir(os.path.join(source, "pages"))
                   if n.endswith(".md"))
    files += sys.argv[3:]
    pages = {}
    for path in files:
        page = Page(path)
        pages[page.name] = page
    for page in pages.values():
        convert(page)
    for page in pages.values():
        link_pages(page, pages)

    os.makedirs(output, exist_ok=True)
    # What an earlier build wrote and no page writes now goes.
    for name in os.listdir(output):
        if name.endswith(".html"):
            os.remove(os.path.join(output, name))
    owners = {}
    for page in pages.values():
        write(output, page.name + ".html", FRAME.format(
            title=html.escape(page.title), body=page.html,
            contexts=" ".join(str(c) for c in page.contexts),
            windows=html.escape("|".join(page.windows))))
        for context in page.contexts:
            if context in owners:
                raise SystemExit(f"{page.path}: context {context} is {owners[context]}.md's already")
            owners[context] = page.name
            os.symlink(page.name + ".html", os.path.join(output, f"{context}.html"))

    contents = pages.get("index")
    if contents is None:
        raise SystemExit("no contents page (index.md)")
    listed = "\n".join(f'<li><a href="{p.name}.html">{html.escape(p.title)}</a></li>'
                       for p in sorted(pages.values(), key=lambda p: (p.order, p.title)) if p.name != "index")
    text = open(os.path.join(output, "index.html"), encoding="utf-8").read()
    write(output, "index.html", text.replace("<!-- pages -->", f"<ul class=\"contents\">\n{listed}\n</ul>"))
    with open(os.path.join(source, "kvorix-help.css"), encoding="utf-8") as f:
        write(output, "kvorix-help.css", f.read())


if __name__ == "__main__":
    main()
