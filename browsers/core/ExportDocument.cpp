// The word-processor export: an OpenDocument text (.odt) holding one table, the
// column titles in its first row when wanted, written by QTextDocumentWriter.

#include "ExportDefinition.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>

using namespace ExportDefinition;

void TExportWriter::writeDocument(const TGConfigurationContainer &definitionGiven, const QString &fileName)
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

    QList<QStringList> lines;
    if (s.wordTitles) {
        QStringList titles;
        for (const Column &c : columns)
            titles << (c.field ? c.field->displayLabel() : QString());
        lines << titles;
    }
    for (m_mover.First(); !m_mover.Eof(); m_mover.Next()) {
        QStringList cells;
        for (const Column &c : columns) {
            if (!c.field) {
                cells << QString();
                continue;
            }
            QString text = c.field->text().trimmed();
            if (c.field->isBlob()) {
                text.replace(u'\t', s.wordTabReplacement);
                text.replace(QLatin1String("\r\n"), QString(s.wordLineBreakReplacement));
                text.replace(u'\n', s.wordLineBreakReplacement);
                text.replace(u'\r', s.wordLineBreakReplacement);
            }
            cells << text;
        }
        lines << cells;
    }

    QTextDocument document;
    if (!columns.isEmpty() && !lines.isEmpty()) {
        QTextCursor cursor(&document);
        QTextTableFormat format;
        format.setHeaderRowCount(s.wordTitles ? 1 : 0);
        format.setCellPadding(2);
        format.setBorder(0.5);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable *table = cursor.insertTable(int(lines.size()), int(columns.size()), format);
        for (int r = 0; r < lines.size(); ++r)
            for (int c = 0; c < columns.size(); ++c)
                if (!lines[r][c].isEmpty())
                    table->cellAt(r, c).firstCursorPosition().insertText(lines[r][c]);
    }

    // The writer closes the device it is given when done, which a save file
    // does not allow: the package is made in memory first.
    QBuffer package;
    package.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&package, "ODF");
    const bool written = writer.write(&document);
    QSaveFile file(fileName);
    if (!written || !file.open(QIODevice::WriteOnly) || file.write(package.data()) != package.size()
        || !file.commit())
        throw TExportException(QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n%2").arg(fileName, file.errorString()));
}
