/*
 * Keeps the settings of a data export and its list of columns in a configuration container.
 * Reading and writing share the same tables of defaults, so a setting that was not stored reads as
 * its default. Columns are those elements of the container that are containers themselves, mixed
 * with the plain settings; columnElementIndex translates a column number into an element position,
 * and the functions that look up or move a column go through it.
 */
#include "ExportDefinition.h"

#include "GTranslate.h"
#include "TGConfigurationContainer.h"

#include <QHash>

namespace ExportDefinition {

namespace {

// A key missing from this table counts as false, so a new setting that should start as true must
// be entered here.
const QHash<QString, bool> &booleanDefaults()
{
    static const QHash<QString, bool> d = {
        {kTextVariableWidths, true},   {kTextTitles, true},          {kTextSeparatorBefore, false},
        {kTextSeparatorAfter, false},  {kTextReplaceSeparators, true}, {kTextReplaceLineBreaks, true},
        {kTextUTF8, false},            {kExcelTitles, true},         {kExcelFontsAndColors, false},
        {kExcelToOpenedSheet, false},  {kExcelFitWidths, false},     {kWordTitles, true},
    };
    return d;
}

const QHash<QString, int> &integerDefaults()
{
    static const QHash<QString, int> d = {{kTypeOfExport, 0}, {kTextSeparatorIndex, 1}, {kDBFFormatIndex, 2}};
    return d;
}

const QHash<QString, QString> &stringDefaults()
{
    static const QHash<QString, QString> d = {
        {kTextFillChar, QStringLiteral(" ")},          {kTextOtherSeparator, QStringLiteral("/")},
        {kTextSeparatorReplacement, QStringLiteral(",")}, {kTextLineBreakReplacement, QStringLiteral(",")},
        {kExcelStartColumn, QStringLiteral("A")},      {kExcelStartRow, QStringLiteral("1")},
        {kExcelTabReplacement, QStringLiteral(",")},   {kExcelLineBreakReplacement, QStringLiteral(";")},
        {kWordTabReplacement, QStringLiteral(",")},    {kWordLineBreakReplacement, QStringLiteral(";")},
    };
    return d;
}

bool readBool(const TGConfigurationContainer &d, const QString &key)
{
    return d.currentGetBooleanDefault(key, booleanDefault(key));
}

QChar readChar(const TGConfigurationContainer &d, const QString &key)
{
    const QString text = d.currentGetStringDefault(key, stringDefault(key));
    // A stored text counts by its first character, and an empty one falls back to the default. The
    // key must therefore have a non-empty entry in stringDefaults, since at(0) is not valid on an
    // empty string.
    return text.isEmpty() ? stringDefault(key).at(0) : text.at(0);
}

} // namespace

bool booleanDefault(const QString &key) { return booleanDefaults().value(key, false); }
int integerDefault(const QString &key) { return integerDefaults().value(key, 0); }
// Gives a null string for a key without an entry.
QString stringDefault(const QString &key) { return stringDefaults().value(key); }

TExportSettings TExportSettings::read(const TGConfigurationContainer &d)
{
    TExportSettings s;
    // The literal defaults of the three integer settings (0 here, 1 and 2 below) repeat
    // integerDefaults, which setIntegerSetting uses when writing. They must be changed together,
    // or a value would be stored against one default and read against another.
    s.typeOfExport = d.currentGetIntegerDefault(kTypeOfExport, 0);
    s.textVariableWidths = readBool(d, kTextVariableWidths);
    s.textFillChar = readChar(d, kTextFillChar);
    s.textSeparatorIndex = d.currentGetIntegerDefault(kTextSeparatorIndex, 1);
    s.textOtherSeparator = readChar(d, kTextOtherSeparator);
    s.textTitles = readBool(d, kTextTitles);
    s.textSeparatorBefore = readBool(d, kTextSeparatorBefore);
    s.textSeparatorAfter = readBool(d, kTextSeparatorAfter);
    s.textReplaceSeparators = readBool(d, kTextReplaceSeparators);
    s.textSeparatorReplacement = readChar(d, kTextSeparatorReplacement);
    s.textReplaceLineBreaks = readBool(d, kTextReplaceLineBreaks);
    s.textLineBreakReplacement = readChar(d, kTextLineBreakReplacement);
    s.textUTF8 = readBool(d, kTextUTF8);
    s.excelTitles = readBool(d, kExcelTitles);
    s.excelFontsAndColors = readBool(d, kExcelFontsAndColors);
    s.excelToOpenedSheet = readBool(d, kExcelToOpenedSheet);
    s.excelStartColumn = d.currentGetStringDefault(kExcelStartColumn, stringDefault(kExcelStartColumn));
    s.excelStartRow = d.currentGetStringDefault(kExcelStartRow, stringDefault(kExcelStartRow));
    s.excelFitWidths = readBool(d, kExcelFitWidths);
    s.excelTabReplacement = readChar(d, kExcelTabReplacement);
    s.excelLineBreakReplacement = readChar(d, kExcelLineBreakReplacement);
    s.wordTitles = readBool(d, kWordTitles);
    s.wordTabReplacement = readChar(d, kWordTabReplacement);
    s.wordLineBreakReplacement = readChar(d, kWordLineBreakReplacement);
    s.dbfFormatIndex = d.currentGetIntegerDefault(kDBFFormatIndex, 2);
    return s;
}

QChar TExportSettings::textSeparator() const
{
    // Fixed-width output is separated by a space whatever separator is chosen.
    if (!textVariableWidths)
        return u' ';
    // Index 3 and unknown values end in the default branch as a space. With nothing stored the
    // index is 1, a semicolon; index 4 takes the user's own character, "/" by default.
    switch (textSeparatorIndex) {
    case 0: return u'\t';
    case 1: return u';';
    case 2: return u',';
    case 4: return textOtherSeparator;
    default: return u' ';
    }
}

QStringList ExportTypeNames()
{
    return {gtr("Tabulka XLSX"), gtr("Dokument ODT"), gtr("Textový soubor"), gtr("DBF-soubor")};
}

// Reads the one value without building the whole TExportSettings.
int GetTypeOfExport(const TGConfigurationContainer &definition)
{
    return definition.currentGetIntegerDefault(kTypeOfExport, 0);
}

void setBooleanSetting(TGConfigurationContainer &definition, const QString &key, bool value)
{
    // The default goes along with the value, taken from the same table that reading uses.
    definition.currentSetBooleanDefault(key, value, booleanDefault(key));
}

void setIntegerSetting(TGConfigurationContainer &definition, const QString &key, int value)
{
    definition.currentSetIntegerDefault(key, value, integerDefault(key));
}

void setStringSetting(TGConfigurationContainer &definition, const QString &key, const QString &value)
{
    definition.currentSetStringDefault(key, value, stringDefault(key));
}

int columnElementIndex(const TGConfigurationContainer &definition, int column)
{
    int n = 0;
    // The counter moves only on containers, because && skips n++ for other elements. With the
    // elements setting, column, setting, column, column number 1 is found at position 3. A
    // negative number or one past the last column gives -1.
    for (int i = 0; i < definition.currentGetCountOfElements(); ++i)
        if (definition.currentGetTypeOfElement(i) == etContainer && n++ == column)
            return i;
    return -1;
}

// Valid column numbers run from 0 to this count less one.
int columnCount(const TGConfigurationContainer &definition)
{
    int n = 0;
    for (int i = 0; i < definition.currentGetCountOfElements(); ++i)
        if (definition.currentGetTypeOfElement(i) == etContainer)
            ++n;
    return n;
}

// Gives nullptr when no column has this number, so the result must be checked before use.
TGConfigurationContainer *column(const TGConfigurationContainer &definition, int index)
{
    const int element = columnElementIndex(definition, index);
    return element < 0 ? nullptr : definition.currentGetElement(element);
}

QString columnName(const TGConfigurationContainer &definition, int index)
{
    const int element = columnElementIndex(definition, index);
    return element < 0 ? QString() : definition.currentGetNameOfElement(element);
}

bool isEmptyColumn(const TGConfigurationContainer &column)
{
    // The mark is written by the two append functions: 1 for an empty column, 0 for one that shows
    // a field.
    return column.currentGetInteger(kTypeOfReportItem) == 1;
}

void appendFieldColumn(TGConfigurationContainer &definition, const QString &fieldName)
{
    auto item = TGConfigurationContainer::Create();
    item->currentSetBoolean(QStringLiteral("No"), true, true);
    item->currentSetInteger(kTypeOfReportItem, 0, true);
    // The item is filled before this call because the move leaves the local pointer empty.
    definition.currentAddItem(fieldName, std::move(item));
}

QString appendEmptyColumn(TGConfigurationContainer &definition)
{
    int n = 1;
    // Takes the lowest free number: with 1 and 3 in use the new column gets 2. The name is looked
    // up among all elements, so it cannot clash with a setting's name either.
    while (definition.currentIndexOf(kEmptyColumnText + QString::number(n)) >= 0)
        ++n;
    const QString name = kEmptyColumnText + QString::number(n);
    auto item = TGConfigurationContainer::Create();
    item->currentSetInteger(kTypeOfReportItem, 1, true);
    definition.currentAddItem(name, std::move(item));
    // Returned because the caller cannot foresee which number was free.
    return name;
}

void moveColumn(TGConfigurationContainer &definition, int from, int to)
{
    // Both numbers are translated before anything moves, since the move shifts the positions they
    // are based on. If either column does not exist, or both are the same, nothing happens.
    const int a = columnElementIndex(definition, from);
    const int b = columnElementIndex(definition, to);
    if (a >= 0 && b >= 0 && a != b)
        definition.currentMove(a, b);
}

} // namespace ExportDefinition
