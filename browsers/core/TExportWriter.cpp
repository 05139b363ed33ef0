/*
 * Writes the rows of a data set to a text file, laid out by an export definition. The definition
 * is first copied and stripped of columns the user may not read, then resolved into a list of
 * fields. Each cell is turned into text, cleaned of separators and line breaks and, for fixed
 * widths, padded, before the line is encoded. The mover decides which rows are walked, and the
 * progress object can stop the walk. The target file is replaced only after the last row has been
 * written.
 */
#include "TExportWriter.h"

#include "AnsiCodePage.h"
#include "ExportDefinition.h"
#include "ExportProgress.h"
#include "SystemErrorText.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TPacedProgress.h"
#include "TScriptFormatSettings.h"
#include "WholeSaveFile.h"

#include <QSaveFile>

using namespace ExportDefinition;

namespace {

// The data set's controls stay disabled while the export walks its rows.
class ControlsDisabled {
public:
    // Tied to scope, so the controls come back on each way out: normal end, cancel or exception.
    explicit ControlsDisabled(TDataSet &d) : m_d(d) { m_d.disableControls(); }
    ~ControlsDisabled() { m_d.enableControls(); }

private:
    TDataSet &m_d;
};

QString replaceIgnoringCase(QString text, QChar what, QChar with)
{
    // Case is ignored because a separator may be a letter: for x, both x and X are replaced.
    for (QChar &c : text)
        if (c == what || c.toLower() == what.toLower())
            c = with;
    return text;
}

// Line breaks of every kind (CR LF, and LF or CR alone) become the character.
QString replaceLineBreaks(QString text, QChar with)
{
    // The pair goes first; otherwise one CR LF would turn into two replacement characters.
    text.replace(QLatin1String("\r\n"), QString(with));
    text.replace(u'\n', with);
    text.replace(u'\r', with);
    return text;
}

} // namespace

TExportWriter::TExportWriter(TDataSet &dataSet, TDataSetMover &mover, bool checkFieldRights)
    : m_dataSet(dataSet), m_mover(mover), m_checkRights(checkFieldRights)
{
}

void TExportWriter::setGridLayout(const TGridLayout *grid, TColorToRGB toRGB)
{
    m_grid = grid;
    m_toRGB = std::move(toRGB);
}

void TExportWriter::RemoveUnreadableColumns(TGConfigurationContainer &definition) const
{
    if (!m_checkRights)
        return;
    // Runs from the last column down, so a deletion does not shift the columns still to be
    // checked. A column whose field is missing from the data set goes too, but only when rights
    // are checked.
    for (int i = columnCount(definition) - 1; i >= 0; --i) {
        const TGConfigurationContainer *item = column(definition, i);
        if (isEmptyColumn(*item))
            continue;
        const TField *field = m_dataSet.findField(columnName(definition, i));
        if (!field || !TBrowserServices::instance().fieldReadRight(*field))
            definition.currentDelete(columnElementIndex(definition, i));
    }
}

TGConfigurationContainer::Ptr TExportWriter::exportedDefinition(const TGConfigurationContainer &definition) const
{
    // Stripping works on a copy, which leaves the caller's definition with all its columns.
    auto copy = TGConfigurationContainer::Create();
    copy->setIsUnSortedContainer(true);
    definition.currentCopyTo(*copy, true);
    RemoveUnreadableColumns(*copy);
    return copy;
}

QList<TExportWriter::Column> TExportWriter::columnsOf(const TGConfigurationContainer &definition) const
{
    QList<Column> columns;
    for (int i = 0; i < columnCount(definition); ++i) {
        // A column without a field stands for an empty one; the writer tests for this before it
        // reads a value, title or width.
        Column c;
        if (!isEmptyColumn(*column(definition, i)))
            c.field = &m_dataSet.fieldByName(columnName(definition, i));
        columns << c;
    }
    return columns;
}

QString TExportWriter::textFileValue(const TField &field)
{
    if (isDateTimeType(field.dataType())) {
        // Without this check a null date would go on to be formatted; it gives an empty cell
        // instead.
        if (field.isNull())
            return {};
        const auto &fs = TScriptFormatSettings::defaults();
        const QDateTime dt = field.asQDateTime();
        const QString date = dt.toString(QStringLiteral("dd%1MM%1yyyy").arg(fs.dateSeparator));
        // With the seconds: two punches of one minute stay two.
        const QString time = dt.toString(QStringLiteral("HH%1mm%1ss").arg(fs.timeSeparator));
        switch (field.dataType()) {
        case TFieldType::Date: return date;
        case TFieldType::Time: return time;
        default: return date + u' ' + time;
        }
    }
    // Numbers with the decimal separator of the same settings as the dates,
    // so a spreadsheet of this locale reads them as numbers; an exact number
    // (NUMERIC(12,2)) with its own decimal places, whatever double holds it.
    if (isNumericType(field.dataType()) && !isIntegerType(field.dataType()) && !field.isNull() && !field.onGetText) {
        // With scale 2, 1234.5 becomes 1234.50, and with a decimal comma 1234,50. No thousands
        // separators are added.
        const QString number = field.scale() > 0 ? QString::number(field.asFloat(), 'f', field.scale())
                                                 : field.asString().trimmed();
        return QString(number).replace(u'.', TScriptFormatSettings::defaults().decimalSeparator);
    }
    return exportedText(field);
}

QString TExportWriter::exportedText(const TField &field)
{
    // Blanks of a text are part of it. A letter stored decomposed (with its
    // accent after it, as files from a Mac bring it) goes out composed: one
    // character, which Windows-1250 holds where it holds the letter.
    if (!isTextType(field.dataType()))
        return field.text().trimmed();
    QString text = field.text();
    // Combining accents start at U+0300, so text wholly below it is returned without normalizing.
    // The letter c followed by U+030C becomes the single character U+010D.
    for (QChar c : std::as_const(text))
        if (c.unicode() >= 0x0300)
            return text.normalized(QString::NormalizationForm_C);
    return text;
}

int TExportWriter::fixedWidth(const TField &field)
{
    // Date and time widths match the formats of textFileValue with one-character separators: 10
    // for the date, 8 for the time, and 10+1+8=19 for both.
    switch (field.dataType()) {
    case TFieldType::Date: return 10;
    case TFieldType::Time: return 8;
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: return 19;
    default: return field.displayWidth();
    }
}

bool TExportWriter::writeTextFile(const TGConfigurationContainer &definitionGiven, const QString &fileName,
                                  TAbstractProgress *progress)
{
    const auto definition = exportedDefinition(definitionGiven);
    const QList<Column> columns = columnsOf(*definition);
    const TExportSettings s = TExportSettings::read(*definition);
    const QChar separator = s.textSeparator();
    const bool variable = s.textVariableWidths;

    // Replacement comes before padding because a CR LF shrinks to one character, which would leave
    // an already padded cell too short. Separators matter only with variable widths, as fixed
    // columns are joined by a blank.
    auto cell = [&](const Column &c, QString text) {
        if (variable && s.textReplaceSeparators)
            text = replaceIgnoringCase(text, separator, s.textSeparatorReplacement);
        if (s.textReplaceLineBreaks)
            text = replaceLineBreaks(text, s.textLineBreakReplacement);
        if (!variable && c.field) {
            const int width = fixedWidth(*c.field);
            // Pads short text and cuts long text to exactly the width: at width 4 with fill
            // character *, Ab gives Ab** and Abcdef gives Abcd.
            text = text.leftJustified(width, s.textFillChar, true);
        }
        return text;
    };
    auto line = [&](const QStringList &cells) {
        QString l;
        if (variable && s.textSeparatorBefore)
            l += separator;
        l += cells.join(variable ? separator : QChar(u' '));
        if (variable && s.textSeparatorAfter)
            l += separator;
        l += QLatin1String("\r\n");
        return s.textUTF8 ? l.toUtf8() : toAnsi(l, &m_unheld);
    };
    // Starts at zero for each file; only the ANSI branch of the line builder passes it on, so a
    // UTF-8 export leaves it at zero.
    m_unheld = 0;

    // QSaveFile writes to a temporary file, so an existing file keeps its content until the
    // commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw TExportException(QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n%2").arg(fileName, fileErrorInWords(file)));
    // Placed after the open check, so a file that cannot be opened never touches the controls.
    ControlsDisabled disabled(m_dataSet);
    TPacedProgress rows(progress, exportRowsToWalk(m_mover));
    if (s.textTitles) {
        QStringList cells;
        // Titles pass through the same cell step as values, so they get the same replacements and
        // widths.
        for (const Column &c : columns)
            cells << cell(c, c.field ? c.field->displayLabel() : QStringLiteral(" "));
        file.write(line(cells));
    }
    for (m_mover.First(); !m_mover.Eof(); m_mover.Next()) {
        QStringList cells;
        for (const Column &c : columns)
            cells << cell(c, c.field ? textFileValue(*c.field) : QStringLiteral("     "));
        file.write(line(cells));
        // A cancel drops the save file, and its temporary file with it.
        if (!rows.advance())
            return false;
    }
    // The last point at which a cancel can still leave the target as it was.
    if (!rows.finish())
        return false;
    // An empty string means the commit succeeded; anything else is the reason shown to the user.
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw TExportException(QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n%2").arg(fileName, failure));
    return true;
}
