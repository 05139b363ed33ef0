#!/usr/bin/python3
"""Reads an exported workbook (.xlsx, with openpyxl) or document (.odt, with
odfpy) as an independent reader sees it: one line per row, its cells apart by
tabs, each cell "kind|value|shown" (line breaks as \\n). A document's tables
are read one after another, each beginning with a line "table"."""
import sys


def escaped(s):
    return '' if s is None else str(s).replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t')


def read_xlsx(name):
    import openpyxl
    sheet = openpyxl.load_workbook(name).active
    for row in sheet.iter_rows():
        cells = []
        for c in row:
            value = c.value
            if hasattr(value, 'isoformat'):
                value = value.isoformat()
            cells.append('%s|%s|%s' % (c.data_type, escaped(value), escaped(c.number_format)))
        print('\t'.join(cells))


def read_odt(name):
    from odf import table, teletype, text
    from odf.opendocument import load
    for t in load(name).getElementsByType(table.Table):
        print('table')
        for r in t.getElementsByType(table.TableRow):
            cells = []
            for c in r.getElementsByType(table.TableCell):
                kind = c.getAttribute('valuetype') or ''
                value = (c.getAttribute('value') or c.getAttribute('datevalue') or c.getAttribute('timevalue')
                         or c.getAttribute('booleanvalue') or '')
                shown = '\n'.join(teletype.extractText(p) for p in c.getElementsByType(text.P))
                cells.append('%s|%s|%s' % (kind, escaped(value), escaped(shown)))
            print('\t'.join(cells))


if __name__ == '__main__':
    (read_xlsx if sys.argv[1].endswith('.xlsx') else read_odt)(sys.argv[1])
