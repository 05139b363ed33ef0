#pragma once
// Reading back the zip packages the exports write (.xlsx, .odt): one entry's
// bytes, and the cells of a spreadsheet's sheet or a document's tables.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The entry's bytes; empty when the file or the entry is missing.
QByteArray zipEntry(const QString &fileName, const char *entry);

// The cells of xl/worksheets/sheet1.xml by their references ("C5"), shared
// and inline strings resolved (with their escaped characters), numbers and
// booleans as written.
QMap<QString, QString> xlsxCells(const QString &fileName);

// The rows of every table in content.xml of an OpenDocument text, each a list
// of the cells' texts.
QList<QStringList> odtTableRows(const QString &fileName);

// A cell of an OpenDocument table: its value type and value ("float" and
// "2.5", "date" and "2024-01-31"; empty for none) and its text, with line
// breaks, tabs and runs of spaces as the characters they stand for.
struct OdtCell {
    QString type, value, text;
    bool operator==(const OdtCell &) const = default;
};
QList<QList<OdtCell>> odtCells(const QString &fileName);
