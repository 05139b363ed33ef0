#!/usr/bin/python3
"""Reads an exported workbook (.xlsx, with openpyxl) or document (.odt, with
odfpy) as an independent reader sees it: one line per row, its cells apart by
tabs, each cell "kind|value|shown" (line breaks as \\n). A document's tables
are read one after another, each beginning with a line "table". With
--layout, the column widths (and a document's font) instead."""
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


def read_odt_layout(name):
    """The document's font and its tables' column widths in centimetres:
    "font|family|size" and then per table "columns" followed by a width per
    column (repeated columns listed each), tabs apart."""
    from odf import style, table
    from odf.opendocument import load
    doc = load(name)
    faces = {f.getAttribute('name'): f.getAttribute('fontfamily') for f in doc.getElementsByType(style.FontFace)}
    for d in doc.getElementsByType(style.DefaultStyle):
        if d.getAttribute('family') != 'paragraph':
            continue
        for t in d.getElementsByType(style.TextProperties):
            family = faces.get(t.getAttribute('fontname'), '').strip("'")
            print('font|%s|%s' % (family, t.getAttribute('fontsize')))
    widths = {}
    for s in doc.getElementsByType(style.Style):
        for p in s.getElementsByType(style.TableColumnProperties):
            widths[s.getAttribute('name')] = p.getAttribute('columnwidth')
    for t in doc.getElementsByType(table.Table):
        cells = ['columns']
        for c in t.getElementsByType(table.TableColumn):
            repeat = int(c.getAttribute('numbercolumnsrepeated') or 1)
            cells += [widths[c.getAttribute('stylename')].replace('cm', '')] * repeat
        print('\t'.join(cells))


def read_xlsx_layout(name):
    """The widths of a workbook's columns in characters: "columns" followed
    by a width per used column ("-" where the column has none of its own)."""
    import openpyxl
    from openpyxl.utils import get_column_letter
    sheet = openpyxl.load_workbook(name).active
    cells = ['columns']
    for i in range(1, sheet.max_column + 1):
        d = sheet.column_dimensions.get(get_column_letter(i))
        cells.append('%g' % d.width if d is not None and d.customWidth else '-')
    print('\t'.join(cells))


if __name__ == '__main__':
    if sys.argv[1] == '--layout':
        (read_xlsx_layout if sys.argv[2].endswith('.xlsx') else read_odt_layout)(sys.argv[2])
    else:
        (read_xlsx if sys.argv[1].endswith('.xlsx') else read_odt)(sys.argv[1])
