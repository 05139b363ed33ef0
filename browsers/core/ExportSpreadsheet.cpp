// The spreadsheet export: an .xlsx workbook of one sheet written with
// libxlsxwriter in its constant-memory mode (rows go to the file as they are
// written, so a long list needs no more memory than a short one).

#include "ExportDefinition.h"
#include "ExportProgress.h"
#include "SystemErrorText.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TPacedProgress.h"
#include "TExportWriter.h"
#include "TGridLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include "XlsxWriterLibrary.h"
#include "WholeSaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace ExportDefinition;

namespace {

constexpr int kMaxCellText = 32767;
constexpr lxw_row_t kMaxRow = 1048575;

QString cellError(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n%2").arg(fileName, reason);
}

void check(lxw_error error, const QString &fileName)
{
    if (error != LXW_NO_ERROR)
        throw TExportException(cellError(fileName, QString::fromUtf8(xlsx::lxw_strerror(error))));
}

// "A" and "1" give column 0, row 0; letters A to Z only, a row from 1.
void startCell(const TExportSettings &s, lxw_row_t &row, lxw_col_t &col)
{
    const QString letters = s.excelStartColumn.trimmed().toUpper();
    bool ok = !letters.isEmpty() && letters.size() <= 2;
    for (QChar c : letters)
        ok = ok && c >= u'A' && c <= u'Z';
    bool rowOk = false;
    const int rowNumber = s.excelStartRow.trimmed().toInt(&rowOk);
    ok = ok && rowOk;
    if (!ok || rowNumber < 1 || lxw_row_t(rowNumber) > kMaxRow + 1)
        throw TExportException(QStringLiteral("Chybně zadaná počáteční buňka exportu: %1%2")
                                   .arg(s.excelStartColumn, s.excelStartRow));
    col = xlsx::lxw_name_to_col(letters.toLatin1().constData());
    row = lxw_row_t(rowNumber - 1);
}

quint32 rgbOf(TColor c, const TExportWriter::TColorToRGB &toRGB)
{
    const TColor v = toRGB ? toRGB(c) : c;
    // Colour numbers hold blue in the high byte: 0x00BBGGRR.
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

lxw_format *fontFormat(lxw_workbook *wb, const TGridFont &font, TColor fore, TColor back,
                       const TExportWriter::TColorToRGB &toRGB)
{
    lxw_format *f = xlsx::workbook_add_format(wb);
    xlsx::format_set_font_name(f, font.name.toUtf8().constData());
    xlsx::format_set_font_size(f, font.size);
    if (font.bold)
        xlsx::format_set_bold(f);
    if (font.italic)
        xlsx::format_set_italic(f);
    if (font.underline)
        xlsx::format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (font.strikeOut)
        xlsx::format_set_font_strikeout(f);
    xlsx::format_set_font_color(f, rgbOf(fore, toRGB));
    xlsx::format_set_bg_color(f, rgbOf(back, toRGB));
    xlsx::format_set_pattern(f, LXW_PATTERN_SOLID);
    return f;
}

enum class CellKind { Text, Number, Date, Time, DateTime, Boolean };

CellKind cellKindOf(const TField *field)
{
    if (!field)
        return CellKind::Text;
    switch (field->dataType()) {
    case TFieldType::Date: return CellKind::Date;
    case TFieldType::Time: return CellKind::Time;
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: return CellKind::DateTime;
    case TFieldType::Boolean: return CellKind::Boolean;
    default: return isNumericType(field->dataType()) ? CellKind::Number : CellKind::Text;
    }
}

// The number format of a column: dates and times in their forms, exact
// numbers (NUMERIC(12,2)) with their decimal places and thousands apart;
// none for the rest.
QByteArray numberFormatOf(const TField *field)
{
    switch (cellKindOf(field)) {
    case CellKind::Date: return "dd/mm/yyyy";
    case CellKind::Time: return "hh:mm:ss";
    case CellKind::DateTime: return "dd/mm/yyyy hh:mm:ss";
    case CellKind::Number:
        if (field->scale() > 0 && !isIntegerType(field->dataType()))
            return "#,##0." + QByteArray(field->scale(), '0');
        return {};
    default: return {};
    }
}

// The text of a cell: memo text with its tabs and line breaks replaced.
QString cellText(const TField &field, QChar tab, QChar lineBreak)
{
    QString text = TExportWriter::exportedText(field);
    if (field.isBlob()) {
        text.replace(u'\t', tab);
        text.replace(QLatin1String("\r\n"), QString(lineBreak));
        text.replace(u'\n', lineBreak);
        text.replace(u'\r', lineBreak);
    }
    return text.left(kMaxCellText);
}

// The characters every cell of a column shows: a date or time in its form,
// a truth value; 0 where they depend on the value.
int formLength(const TField &field)
{
    switch (cellKindOf(&field)) {
    case CellKind::Date: return 10;
    case CellKind::Time: return 8;
    case CellKind::DateTime: return 19;
    case CellKind::Boolean: return 5;
    default: return 0;
    }
}

// The characters a cell of a value shows: a number as its column's format
// writes it, a text's longest line.
int shownLength(const TField &field, QChar tab, QChar lineBreak)
{
    switch (cellKindOf(&field)) {
    case CellKind::Number: {
        const double value = field.asFloat();
        if (field.scale() <= 0 || isIntegerType(field.dataType()))
            return int(QString::number(value, 'g', 15).size());
        const int digits = int(QString::number(std::fabs(value), 'f', 0).size());
        return (value < 0 ? 1 : 0) + digits + (digits - 1) / 3 + 1 + field.scale();
    }
    default: break;
    }
    int longest = 0;
    for (QStringView line : QStringView(cellText(field, tab, lineBreak)).split(u'\n'))
        longest = std::max(longest, int(line.size()));
    return longest;
}

} // namespace

bool TExportWriter::writeSpreadsheet(const TGConfigurationContainer &definitionGiven, const QString &fileName,
                                     TAbstractProgress *progress)
{
    const auto definition = exportedDefinition(definitionGiven);
    const QList<Column> columns = columnsOf(*definition);
    const TExportSettings s = TExportSettings::read(*definition);
    lxw_row_t startRow = 0;
    lxw_col_t startCol = 0;
    startCell(s, startRow, startCol);
    const bool styled = s.excelFontsAndColors && m_grid;

    m_dataSet.disableControls();
    const TBookmark start = m_dataSet.getBookmark();
    auto restore = qScopeGuard([&] {
        if (!start.isNull() && m_dataSet.bookmarkValid(start))
            m_dataSet.gotoBookmark(start);
        m_dataSet.enableControls();
    });

    // The grid's column of each field, whose font, colours and width are kept when asked.
    QList<const TExtendedColumn *> gridColumns;
    for (const Column &c : columns) {
        const int at = styled && c.field ? m_grid->indexOfField(c.field->fieldName()) : -1;
        gridColumns << (at >= 0 ? m_grid->columns[size_t(at)].get() : nullptr);
    }
    // A column without the grid's width (fitted when asked, and always
    // without a grid: a script's or the report manager's export) is as wide
    // as its longest value shows. The widths need the longest value of each
    // column before the first row goes out: a pass of its own, which the bar
    // counts as well.
    QList<bool> fitted;
    for (int i = 0; i < columns.size(); ++i)
        fitted << (s.excelFitWidths || (columns[i].field && !gridColumns[i]));
    QList<int> widths(columns.size(), 0);
    QList<int> measured; // the fitted columns whose width depends on their values
    for (int i = 0; i < columns.size(); ++i) {
        const TField *f = columns[i].field;
        if (!fitted[i] || !f)
            continue;
        widths[i] = std::max(s.excelTitles ? int(f->displayLabel().size()) : 0, formLength(*f));
        if (formLength(*f) == 0)
            measured << i;
    }
    const long walk = exportRowsToWalk(m_mover);
    TPacedProgress rows(progress, walk < 0 ? -1 : walk * (measured.isEmpty() ? 1 : 2));
    if (!measured.isEmpty())
        for (m_mover.First(); !m_mover.Eof(); m_mover.Next()) {
            for (int i : measured) {
                const TField &f = *columns[i].field;
                if (!f.isNull())
                    widths[i] = std::max(widths[i], shownLength(f, s.excelTabReplacement, s.excelLineBreakReplacement));
            }
            if (!rows.advance())
                return false;
        }

    // libxlsxwriter writes the workbook to a file of its own (private, in the
    // temporary folder); it is copied into the target through a save file, so
    // the target is replaced only once it is whole and keeps the permissions
    // every other export gives its files.
    QTemporaryFile temp(QDir(QDir::tempPath()).filePath(QStringLiteral("kvorix-export-XXXXXX.xlsx")));
    if (!temp.open())
        throw TExportException(cellError(fileName, fileErrorInWords(temp)));
    const QString tempName = temp.fileName();
    temp.close();
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray tempDir = QDir::tempPath().toUtf8();
    options.tmpdir = const_cast<char *>(tempDir.constData());
    lxw_workbook *wb = xlsx::workbook_new_opt(QFile::encodeName(tempName).constData(), &options);
    if (!wb)
        throw TExportException(cellError(fileName, QStringLiteral("libxlsxwriter")));
    lxw_worksheet *ws = xlsx::workbook_add_worksheet(wb, nullptr);
    // A workbook not closed (a failure, a cancel) is dropped without being
    // written; the sheet's own temporary file goes with it.
    auto dropWorkbook = qScopeGuard([&] {
        if (!wb)
            return;
        if (ws && ws->optimize_tmpfile) {
            std::fclose(ws->optimize_tmpfile);
            ws->optimize_tmpfile = ws->file = nullptr;
        }
        xlsx::lxw_workbook_free(wb);
    });
    if (!ws)
        throw TExportException(cellError(fileName, QStringLiteral("libxlsxwriter")));

    // Formats per column: the title and the data cells, each with the grid
    // column's font and colours when they are kept, and the number format of
    // dates and times.
    QList<lxw_format *> titleFormats, dataFormats;
    for (int i = 0; i < columns.size(); ++i) {
        const TField *field = columns[i].field;
        const TExtendedColumn *gridColumn = gridColumns[i];
        lxw_format *title = nullptr;
        lxw_format *data = nullptr;
        if (gridColumn) {
            title = fontFormat(wb, m_grid->titleFont, gridColumn->titleFontColor, gridColumn->titleColor, m_toRGB);
            data = fontFormat(wb, m_grid->dataFont, gridColumn->fontColor, gridColumn->color, m_toRGB);
        }
        if (const QByteArray numberFormat = numberFormatOf(field); !numberFormat.isEmpty()) {
            if (!data)
                data = xlsx::workbook_add_format(wb);
            xlsx::format_set_num_format(data, numberFormat.constData());
        }
        titleFormats << title;
        dataFormats << data;
        const lxw_col_t col = lxw_col_t(startCol + i);
        if (fitted[i])
            xlsx::worksheet_set_column(ws, col, col, std::min(255, std::max(widths[i], 1) + 2), nullptr);
        else if (gridColumn)
            xlsx::worksheet_set_column_pixels(ws, col, col, uint32_t(std::max(gridColumn->width, 1)), nullptr);
    }

    lxw_row_t row = startRow;
    if (s.excelTitles) {
        for (int i = 0; i < columns.size(); ++i) {
            const QString title = columns[i].field ? columns[i].field->displayLabel() : QString();
            check(xlsx::worksheet_write_string(ws, row, lxw_col_t(startCol + i), title.toUtf8().constData(),
                                         titleFormats[i]),
                  fileName);
        }
        ++row;
    }
    for (m_mover.First(); !m_mover.Eof(); m_mover.Next()) {
        if (row > kMaxRow)
            throw TExportException(cellError(fileName, QStringLiteral("Seznam má více řádků, než pojme list sešitu.")));
        for (int i = 0; i < columns.size(); ++i) {
            const TField *f = columns[i].field;
            const lxw_col_t col = lxw_col_t(startCol + i);
            lxw_format *format = dataFormats[i];
            if (!f || f->isNull()) {
                if (format)
                    xlsx::worksheet_write_blank(ws, row, col, format);
                continue;
            }
            lxw_error e = LXW_NO_ERROR;
            switch (cellKindOf(f)) {
            case CellKind::Number: {
                // An exact number as the decimal its column holds, whatever double the database gave.
                const double v = f->scale() > 0 && f->dataType() == TFieldType::BCD
                    ? TField::roundedToScale(f->asFloat(), f->scale())
                    : f->asFloat();
                e = xlsx::worksheet_write_number(ws, row, col, v, format);
                break;
            }
            case CellKind::Boolean: e = xlsx::worksheet_write_boolean(ws, row, col, f->asBoolean(), format); break;
            case CellKind::Time: {
                const double t = f->asDateTime();
                e = xlsx::worksheet_write_number(ws, row, col, t - std::floor(t), format);
                break;
            }
            case CellKind::Date:
            case CellKind::DateTime: {
                // Serial numbers of the 1900 system equal the days since 30
                // December 1899 from March 1900 on; before it they are one
                // less (the system counts a 29 February 1900 that never was).
                // Days before 1900 have no serial number and go as text.
                const double t = f->asDateTime();
                if (t >= 61)
                    e = xlsx::worksheet_write_number(ws, row, col, t, format);
                else if (t >= 2)
                    e = xlsx::worksheet_write_number(ws, row, col, t - 1, format);
                else
                    e = xlsx::worksheet_write_string(ws, row, col, textFileValue(*f).toUtf8().constData(), nullptr);
                break;
            }
            case CellKind::Text:
                e = xlsx::worksheet_write_string(
                    ws, row, col, cellText(*f, s.excelTabReplacement, s.excelLineBreakReplacement).toUtf8().constData(),
                    format);
                break;
            }
            check(e, fileName);
        }
        ++row;
        if (!rows.advance())
            return false;
    }
    if (!rows.finish())
        return false;
    // Closing writes the whole package (seconds for a million rows), so the
    // windows keep answering meanwhile; a Storno pressed then still leaves
    // the target as it was.
    lxw_workbook *closing = wb;
    wb = nullptr;
    lxw_error closed = LXW_NO_ERROR;
    const bool wanted = rows.runAside([&] { closed = xlsx::workbook_close(closing); });
    check(closed, fileName);
    if (!wanted)
        return false;
    // Fonts and colours without a grid to take them from: the workbook is
    // written without them (the editor offers the choice only with a grid).
    if (!temp.open())
        throw TExportException(cellError(fileName, fileErrorInWords(temp)));
    QSaveFile target(fileName);
    if (!target.open(QIODevice::WriteOnly))
        throw TExportException(cellError(fileName, fileErrorInWords(target)));
    while (!temp.atEnd()) {
        const QByteArray chunk = temp.read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            throw TExportException(cellError(fileName, fileErrorInWords(target)));
    }
    if (const QString failure = commitWhole(target); !failure.isEmpty())
        throw TExportException(cellError(fileName, failure));
    return true;
}
