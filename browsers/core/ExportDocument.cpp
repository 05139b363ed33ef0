// The word-processor export: an OpenDocument text (.odt) holding the rows as
// a table, the column titles in its heading row (repeated on every page) when
// wanted. The package is written as ODF XML straight into the file as the rows
// are walked, so a long list takes no more memory than a short one, with
// column widths and typed cells: numbers, dates and times carry their values
// beside the text shown. A line break inside a value stays inside its cell;
// memo fields have their tabs and line breaks replaced by the definition's
// characters.
//
// Written so that a word processor opens a long list about as fast as the
// same rows in a workbook: a cell names no style of its own (its column gives
// the frame), columns of one width share a style, and the rows go into tables
// of kRowsPerTable rows one under another, each with the heading row, because
// a word processor lays out one table of a hundred thousand rows in a time
// that grows with the square of its rows.

#include "ExportDefinition.h"
#include "ExportProgress.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TPacedProgress.h"
#include "ZipPackageWriter.h"

#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

using namespace ExportDefinition;

namespace {

constexpr qsizetype kFlushBytes = 1 << 16;
constexpr int kRowsPerTable = 1000;

const char *const kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>\n";

const char *const kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " office:version=\"1.2\"";

// A4 with margins of 1.5 cm, landscape when the table has many columns.
QByteArray stylesXml(bool landscape)
{
    const QByteArray width = landscape ? "29.7cm" : "21cm", height = landscape ? "21cm" : "29.7cm";
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") + kNamespaces
        + "><office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
          "fo:page-width=\"" + width + "\" fo:page-height=\"" + height + "\" style:print-orientation=\""
        + (landscape ? "landscape" : "portrait")
        + "\" fo:margin-top=\"1.5cm\" fo:margin-bottom=\"1.5cm\" fo:margin-left=\"1.5cm\" fo:margin-right=\"1.5cm\"/>"
          "</style:page-layout></office:automatic-styles><office:master-styles><style:master-page "
          "style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles></office:document-styles>\n";
}

// The characters of a text as they may stand in XML: the markup characters
// escaped, characters XML cannot hold left out; line breaks, tabs and runs of
// spaces as the elements of a paragraph.
void appendText(QString &out, const QString &text)
{
    int spaces = 0;
    const auto flushSpaces = [&](bool atStart) {
        if (spaces == 0)
            return;
        // One space stays a space, except at the start of a paragraph or line.
        if (spaces == 1 && !atStart)
            out += u' ';
        else
            out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(spaces);
        spaces = 0;
    };
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u' ') {
            ++spaces;
            continue;
        }
        flushSpaces(lineStart);
        lineStart = false;
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += QLatin1String("<text:line-break/>");
            lineStart = true;
        } else if (c == u'\t') {
            out += QLatin1String("<text:tab/>");
        } else if (c == u'&') {
            out += QLatin1String("&amp;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else if (c == u'>') {
            out += QLatin1String("&gt;");
        } else if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            // not a character XML can hold
        } else {
            out += c;
        }
    }
    flushSpaces(true);
}

enum class ValueKind { Text, Number, Date, Time, DateTime, Boolean };

ValueKind valueKindOf(const TField &field)
{
    switch (field.dataType()) {
    case TFieldType::Date: return ValueKind::Date;
    case TFieldType::Time: return ValueKind::Time;
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: return ValueKind::DateTime;
    case TFieldType::Boolean: return ValueKind::Boolean;
    default: return isNumericType(field.dataType()) ? ValueKind::Number : ValueKind::Text;
    }
}

// The value of a number cell: an exact number (NUMERIC(12,2)) with its own
// decimal places, whatever double holds it; others as the double they are.
QString numberValue(const TField &field)
{
    if (field.scale() > 0 && !isIntegerType(field.dataType()))
        return QString::number(field.asFloat(), 'f', field.scale());
    return QString::number(field.asFloat(), 'g', 17);
}

// The relative width of a column: its longest title or value, in characters.
int columnWeight(const TField *field, bool titles)
{
    if (!field)
        return 3;
    int width = 0;
    switch (field->dataType()) {
    case TFieldType::Date: width = 10; break;
    case TFieldType::Time: width = 8; break;
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: width = 19; break;
    default: width = field->isBlob() ? 40 : field->displayWidth(); break;
    }
    if (titles)
        width = std::max(width, int(field->displayLabel().size()));
    return std::clamp(width, 3, 60);
}

} // namespace

bool TExportWriter::writeDocument(const TGConfigurationContainer &definitionGiven, const QString &fileName,
                                  TAbstractProgress *progress)
{
    const auto definition = exportedDefinition(definitionGiven);
    const QList<Column> columns = columnsOf(*definition);
    const TExportSettings s = TExportSettings::read(*definition);

    m_dataSet.disableControls();
    const TBookmark start = m_dataSet.getBookmark();
    auto restore = qScopeGuard([&] {
        if (!start.isNull() && m_dataSet.bookmarkValid(start))
            m_dataSet.gotoBookmark(start);
        m_dataSet.enableControls();
    });

    QSaveFile file(fileName);
    const auto failed = [&](const QString &reason) {
        return TExportException(QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n%2").arg(fileName, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    // A cancel drops the save file, and its temporary file with it.
    TPacedProgress rows(progress, columns.isEmpty() ? 0 : exportRowsToWalk(m_mover));

    int totalWeight = 0;
    QList<int> weights;
    for (const Column &c : columns) {
        weights << columnWeight(c.field, s.wordTitles);
        totalWeight += weights.last();
    }
    // One column style per width; runs of columns of one width repeat it.
    QList<int> widths;
    for (int w : weights)
        if (!widths.contains(w))
            widths << w;
    QString tableColumns;
    for (int i = 0; i < weights.size();) {
        int run = 1;
        while (i + run < weights.size() && weights[i + run] == weights[i])
            ++run;
        tableColumns += QStringLiteral("<table:table-column table:style-name=\"Sloupec%1\"%2 "
                                       "table:default-cell-style-name=\"Bunka\"/>")
                            .arg(widths.indexOf(weights[i]) + 1)
                            .arg(run > 1 ? QStringLiteral(" table:number-columns-repeated=\"%1\"").arg(run) : QString());
        i += run;
    }
    QString headingRow;
    if (s.wordTitles) {
        headingRow = QStringLiteral("<table:table-header-rows><table:table-row>");
        for (const Column &c : columns) {
            headingRow += QLatin1String("<table:table-cell office:value-type=\"string\"><text:p text:style-name=\"Titul\">");
            appendText(headingRow, c.field ? c.field->displayLabel() : QString());
            headingRow += QLatin1String("</text:p></table:table-cell>");
        }
        headingRow += QLatin1String("</table:table-row></table:table-header-rows>");
    }

    try {
        ZipPackageWriter zip(file);
        zip.beginEntry(QStringLiteral("mimetype"), false);
        zip.write("application/vnd.oasis.opendocument.text");
        zip.beginEntry(QStringLiteral("META-INF/manifest.xml"));
        zip.write(kManifest);
        zip.beginEntry(QStringLiteral("styles.xml"));
        zip.write(stylesXml(totalWeight > 100));
        zip.beginEntry(QStringLiteral("content.xml"));

        QString xml;
        const auto flush = [&](bool always) {
            if (always || xml.size() > kFlushBytes) {
                zip.write(xml.toUtf8());
                xml.clear();
            }
        };
        xml += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
            + QLatin1String(kNamespaces) + QLatin1String("><office:automatic-styles>");
        xml += QLatin1String("<style:style style:name=\"Tabulka\" style:family=\"table\">"
                             "<style:table-properties style:rel-width=\"100%\" table:align=\"margins\"/></style:style>"
                             "<style:style style:name=\"Bunka\" style:family=\"table-cell\">"
                             "<style:table-cell-properties fo:border=\"0.5pt solid #000000\" fo:padding=\"0.05cm\"/>"
                             "</style:style>"
                             "<style:style style:name=\"Titul\" style:family=\"paragraph\">"
                             "<style:text-properties fo:font-weight=\"bold\"/></style:style>"
                             "<style:style style:name=\"Cislo\" style:family=\"paragraph\">"
                             "<style:paragraph-properties fo:text-align=\"end\"/></style:style>");
        for (int i = 0; i < widths.size(); ++i)
            xml += QStringLiteral("<style:style style:name=\"Sloupec%1\" style:family=\"table-column\">"
                                  "<style:table-column-properties style:rel-column-width=\"%2*\"/></style:style>")
                       .arg(i + 1)
                       .arg(widths[i] * 100);
        xml += QLatin1String("</office:automatic-styles><office:body><office:text>");
        if (!columns.isEmpty()) {
            int tables = 0, rowsInTable = 0;
            const auto openTable = [&] {
                ++tables;
                xml += QStringLiteral("<table:table table:name=\"%1\" table:style-name=\"Tabulka\">")
                           .arg(tables == 1 ? QStringLiteral("Export") : QStringLiteral("Export%1").arg(tables));
                xml += tableColumns + headingRow;
                rowsInTable = 0;
            };
            openTable();
            for (m_mover.First(); !m_mover.Eof(); m_mover.Next()) {
                if (rowsInTable == kRowsPerTable) {
                    xml += QLatin1String("</table:table>");
                    openTable();
                }
                ++rowsInTable;
                xml += QLatin1String("<table:table-row>");
                for (const Column &c : columns) {
                    if (!c.field || c.field->isNull()) {
                        xml += QLatin1String("<table:table-cell/>");
                        continue;
                    }
                    const TField &f = *c.field;
                    QString paragraph = QStringLiteral("<text:p>");
                    switch (valueKindOf(f)) {
                    case ValueKind::Number:
                        xml += QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\">")
                                   .arg(numberValue(f));
                        paragraph = QStringLiteral("<text:p text:style-name=\"Cislo\">");
                        break;
                    case ValueKind::Date:
                        xml += QStringLiteral("<table:table-cell office:value-type=\"date\" office:date-value=\"%1\">")
                                   .arg(f.asQDateTime().date().toString(Qt::ISODate));
                        break;
                    case ValueKind::DateTime:
                        xml += QStringLiteral("<table:table-cell office:value-type=\"date\" office:date-value=\"%1\">")
                                   .arg(f.asQDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
                        break;
                    case ValueKind::Time:
                        xml += QStringLiteral("<table:table-cell office:value-type=\"time\" office:time-value=\"%1\">")
                                   .arg(f.asQDateTime().time().toString(QStringLiteral("'PT'HH'H'mm'M'ss'S'")));
                        break;
                    case ValueKind::Boolean:
                        xml += QStringLiteral("<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"%1\">")
                                   .arg(f.asBoolean() ? QLatin1String("true") : QLatin1String("false"));
                        break;
                    case ValueKind::Text:
                        xml += QLatin1String("<table:table-cell office:value-type=\"string\">");
                        break;
                    }
                    QString text = textFileValue(f);
                    if (f.isBlob()) {
                        text.replace(u'\t', s.wordTabReplacement);
                        text.replace(QLatin1String("\r\n"), QString(s.wordLineBreakReplacement));
                        text.replace(u'\n', s.wordLineBreakReplacement);
                        text.replace(u'\r', s.wordLineBreakReplacement);
                    }
                    xml += paragraph;
                    appendText(xml, text);
                    xml += QLatin1String("</text:p></table:table-cell>");
                }
                xml += QLatin1String("</table:table-row>");
                flush(false);
                if (!rows.advance())
                    return false;
            }
            xml += QLatin1String("</table:table>");
        }
        if (!rows.finish())
            return false;
        xml += QLatin1String("</office:text></office:body></office:document-content>\n");
        flush(true);
        zip.finish();
    } catch (const TExportException &) {
        throw;
    } catch (const TGException &e) {
        throw failed(file.errorString().isEmpty() ? e.message() : file.errorString());
    }
    if (!file.commit())
        throw failed(file.errorString());
    return true;
}
