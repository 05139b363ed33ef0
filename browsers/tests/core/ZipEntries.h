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
// and inline strings resolved, numbers and booleans as written.
QMap<QString, QString> xlsxCells(const QString &fileName);

// The rows of every table in content.xml of an OpenDocument text, each a list
// of the cells' texts.
QList<QStringList> odtTableRows(const QString &fileName);
