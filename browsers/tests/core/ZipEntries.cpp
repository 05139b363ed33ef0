/*
 * Reads back the spreadsheets and text documents a test has produced, so that their cells can be
 * compared as plain texts. Each public reader takes one XML entry out of the zip archive by
 * zipEntry and walks it with a stream reader; the text helpers start on an opened element and
 * consume it up to its end tag. Spreadsheet cells need a second entry, because their texts may be
 * stored as indexes into a shared list. A missing archive or entry yields empty data, and so an
 * empty result instead of an error.
 */
#include "ZipEntries.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <unzip.h>

QByteArray zipEntry(const QString &fileName, const char *entry)
{
    unzFile zip = unzOpen(QFile::encodeName(fileName).constData());
    if (!zip)
        return {};
    QByteArray data;
    // The 1 makes the comparison of entry names case-sensitive.
    if (unzLocateFile(zip, entry, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        int n = 0;
        // Returns the number of bytes read, 0 at the end of the entry and a negative number on an
        // error; the last two both end the loop.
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
    // The reader already stands on the start tag, so the depth begins at 1 and falls to 0 at the
    // matching end tag. atEnd() is also true after a parse error, so broken XML cannot loop
    // forever.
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

// A cell refers to a string by its position, so an empty element must add an entry too. A string
// split into several formatted runs comes back as one text.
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

namespace {

// A spreadsheet writes characters XML cannot hold as _xHHHH_ (a carriage return as _x000D_).
QString unescaped(QString text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QRegularExpressionMatch m;
    // Stepping past the inserted character keeps the result from being decoded twice:
    // "_x005F_x000D_" becomes "_x000D_", and the search goes on behind its first underscore and
    // finds nothing more.
    for (qsizetype at = 0; (at = text.indexOf(escape, at, &m)) >= 0; ++at)
        text.replace(at, m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
    return text;
}

} // namespace

// Maps cell references such as "B2" to their texts, for the first sheet only.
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
        // With type "s" the content is an index: "3" means the fourth shared string, and an index
        // outside the list gives an empty text. Other types are taken as written.
        cells.insert(ref, unescaped(type == u"s" ? shared.value(value.toInt()) : value));
    }
    return cells;
}

// Each row tag opens a new list that the following cells fill, so a row without cells stays as an
// empty list. Paragraphs of one cell run together here; odtCells keeps them apart.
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

namespace {

// The text of a paragraph's content: line breaks, tabs and spaces by their elements.
QString paragraphText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.qualifiedName() == u"text:line-break")
                text += u'\n';
            else if (xml.qualifiedName() == u"text:tab")
                text += u'\t';
            else if (xml.qualifiedName() == u"text:s")
                text += QString(qMax(1, xml.attributes().value(QLatin1String("text:c")).toInt()), u' ');
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        // Blanks are kept here, unlike in innerText, because inside a paragraph they belong to the
        // text.
        case QXmlStreamReader::Characters: text += xml.text(); break;
        default: break;
        }
    }
    return text;
}

} // namespace

// Goes further than odtTableRows: it also keeps the type and the stored value of a cell, so a
// number or date can be checked apart from its displayed text.
QList<QList<OdtCell>> odtCells(const QString &fileName)
{
    QList<QList<OdtCell>> rows;
    QXmlStreamReader xml(zipEntry(fileName, "content.xml"));
    // Points at the cell being filled, inside the last row's list. An append may move the
    // elements, so it is set again after each one.
    OdtCell *cell = nullptr;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.qualifiedName() == u"table:table-cell") {
            // Without this a paragraph that follows the table would be added to its last cell.
            cell = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.qualifiedName() == u"table:table-row") {
            rows.append(QList<OdtCell>());
        } else if (xml.qualifiedName() == u"table:table-cell" && !rows.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            OdtCell c;
            c.type = a.value(QLatin1String("office:value-type")).toString();
            // The attribute that holds the value depends on the type, a date using
            // office:date-value for example. A cell with none of them keeps an empty value.
            for (const char *name : {"office:value", "office:date-value", "office:time-value", "office:boolean-value"})
                if (a.hasAttribute(QLatin1String(name)))
                    c.value = a.value(QLatin1String(name)).toString();
            rows.last().append(c);
            cell = &rows.last().last();
        } else if (xml.qualifiedName() == u"text:p" && cell) {
            // Puts a break between paragraphs, not before the first: "a" and "b" give "a\nb".
            // Empty paragraphs at the start leave no mark.
            if (!cell->text.isEmpty())
                cell->text += u'\n';
            cell->text += paragraphText(xml);
        }
    }
    return rows;
}
