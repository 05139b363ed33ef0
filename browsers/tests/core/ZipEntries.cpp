#include "ZipEntries.h"

#include <QFile>
#include <QXmlStreamReader>

#include <unzip.h>

QByteArray zipEntry(const QString &fileName, const char *entry)
{
    unzFile zip = unzOpen(QFile::encodeName(fileName).constData());
    if (!zip)
        return {};
    QByteArray data;
    if (unzLocateFile(zip, entry, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return data;
}

namespace {

// The text of the current element and everything inside it, without the
// indentation between elements.
QString innerText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: ++depth; break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace())
                text += xml.text();
            break;
        default: break;
        }
    }
    return text;
}

QStringList sharedStrings(const QString &fileName)
{
    QStringList strings;
    QXmlStreamReader xml(zipEntry(fileName, "xl/sharedStrings.xml"));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings << innerText(xml);
    return strings;
}

} // namespace

QMap<QString, QString> xlsxCells(const QString &fileName)
{
    const QStringList shared = sharedStrings(fileName);
    QMap<QString, QString> cells;
    QXmlStreamReader xml(zipEntry(fileName, "xl/worksheets/sheet1.xml"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"c")
            continue;
        const QString ref = xml.attributes().value(QLatin1String("r")).toString();
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        const QString value = innerText(xml);
        cells.insert(ref, type == u"s" ? shared.value(value.toInt()) : value);
    }
    return cells;
}

QList<QStringList> odtTableRows(const QString &fileName)
{
    QList<QStringList> rows;
    QXmlStreamReader xml(zipEntry(fileName, "content.xml"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.qualifiedName() == u"table:table-row")
            rows.append(QStringList());
        else if (xml.qualifiedName() == u"table:table-cell" && !rows.isEmpty())
            rows.last() << innerText(xml);
    }
    return rows;
}
