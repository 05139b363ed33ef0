#pragma once
// The export definition of a list: an unsorted configuration container whose
// child containers are the exported columns, in order, and whose plain
// elements are the settings of the four kinds of target. A setting equal to
// its default is not stored; a single-character setting whose text is empty
// takes its default character.
//
// Columns: a field column is named by its field and holds "TypeOfReportItem" 0
// and "No" true; an empty column is named "{- - - - - - - - - - -}" and a
// number (the first not in use) and holds "TypeOfReportItem" 1.

#include <QChar>
#include <QString>
#include <QStringList>

class TGConfigurationContainer;

namespace ExportDefinition {

enum TExportKind { ekSpreadsheet = 0, ekDocument = 1, ekTextFile = 2, ekDBF = 3 };

inline const QString kTypeOfExport = QStringLiteral("TypeOfExport");
inline const QString kTypeOfReportItem = QStringLiteral("TypeOfReportItem");
inline const QString kEmptyColumnText = QStringLiteral("{- - - - - - - - - - -}");

// Text file.
inline const QString kTextVariableWidths = QStringLiteral("TextSirkaPoliVariabilni");
inline const QString kTextFillChar = QStringLiteral("TextZnakSirkaPoliPevna");
inline const QString kTextSeparatorIndex = QStringLiteral("TextOddelovacRadioIndex");
inline const QString kTextOtherSeparator = QStringLiteral("TextOddelovacJiny");
inline const QString kTextTitles = QStringLiteral("TextNazvyPoli");
inline const QString kTextSeparatorBefore = QStringLiteral("TextOddelovacPredZaznamy");
inline const QString kTextSeparatorAfter = QStringLiteral("TextOddelovacZaZaznamy");
inline const QString kTextReplaceSeparators = QStringLiteral("TextZamenitOddelovace");
inline const QString kTextSeparatorReplacement = QStringLiteral("TextCimZamenitOddelovace");
inline const QString kTextReplaceLineBreaks = QStringLiteral("TextZamenitKonceRadku");
inline const QString kTextLineBreakReplacement = QStringLiteral("TextCimZamenitKonceRadku");
// The file in UTF-8 instead of the ANSI code page (Windows-1250).
inline const QString kTextUTF8 = QStringLiteral("TextKodovaniUTF8");
// Spreadsheet.
inline const QString kExcelTitles = QStringLiteral("ExcelNazvyPoli");
inline const QString kExcelFontsAndColors = QStringLiteral("ExcelZachovatFontyABarvy");
inline const QString kExcelToOpenedSheet = QStringLiteral("ExcelExportToOpenedSheet");
inline const QString kExcelStartColumn = QStringLiteral("ExcelExportZacitOdBunkySloupec");
inline const QString kExcelStartRow = QStringLiteral("ExcelExportZacitOdBunkyRadek");
inline const QString kExcelFitWidths = QStringLiteral("ExcelPrizpusobitSirkySloupcu");
inline const QString kExcelTabReplacement = QStringLiteral("ExcelCimZamenitTabulator");
inline const QString kExcelLineBreakReplacement = QStringLiteral("ExcelCimZamenitKonceRadku");
// Word processor.
inline const QString kWordTitles = QStringLiteral("WordNazvyPoli");
inline const QString kWordTabReplacement = QStringLiteral("WordCimZamenitTabulator");
inline const QString kWordLineBreakReplacement = QStringLiteral("WordCimZamenitKonceRadku");
// DBF and the dates of the definition.
inline const QString kDBFFormatIndex = QStringLiteral("DBFComboBoxItemIndex");
inline const QString kCreateDateTime = QStringLiteral("CreateDateTime");
inline const QString kLastChangeDateTime = QStringLiteral("LastChangeDateTime");

// The settings of a definition with their defaults filled in.
struct TExportSettings {
    int typeOfExport = ekSpreadsheet;
    bool textVariableWidths = true;
    QChar textFillChar = u' ';
    int textSeparatorIndex = 1;
    QChar textOtherSeparator = u'/';
    bool textTitles = true;
    bool textSeparatorBefore = false;
    bool textSeparatorAfter = false;
    bool textReplaceSeparators = true;
    QChar textSeparatorReplacement = u',';
    bool textReplaceLineBreaks = true;
    QChar textLineBreakReplacement = u',';
    bool textUTF8 = false;
    bool excelTitles = true;
    bool excelFontsAndColors = false;
    bool excelToOpenedSheet = false;
    QString excelStartColumn = QStringLiteral("A");
    QString excelStartRow = QStringLiteral("1");
    bool excelFitWidths = false;
    QChar excelTabReplacement = u',';
    QChar excelLineBreakReplacement = u';';
    bool wordTitles = true;
    QChar wordTabReplacement = u',';
    QChar wordLineBreakReplacement = u';';
    int dbfFormatIndex = 2;

    static TExportSettings read(const TGConfigurationContainer &definition);
    // The separator of the text file: by the index with variable widths, a
    // space with fixed widths.
    QChar textSeparator() const;
};

// The names of the kinds ("Microsoft Excel", "Microsoft Word", "Textový
// soubor", "DBF-soubor").
QStringList ExportTypeNames();
// The kind of a definition: "TypeOfExport", 0 when absent.
int GetTypeOfExport(const TGConfigurationContainer &definition);

// Settings written by the editor: a value equal to the default removes the key.
void setBooleanSetting(TGConfigurationContainer &definition, const QString &key, bool value);
void setIntegerSetting(TGConfigurationContainer &definition, const QString &key, int value);
void setStringSetting(TGConfigurationContainer &definition, const QString &key, const QString &value);
bool booleanDefault(const QString &key);
int integerDefault(const QString &key);
QString stringDefault(const QString &key);

// Columns: the child containers in export order.
int columnCount(const TGConfigurationContainer &definition);
// The index among the definition's elements of the n-th column, -1 when none.
int columnElementIndex(const TGConfigurationContainer &definition, int column);
TGConfigurationContainer *column(const TGConfigurationContainer &definition, int index);
QString columnName(const TGConfigurationContainer &definition, int index);
// A column without "TypeOfReportItem" raises the container's error.
bool isEmptyColumn(const TGConfigurationContainer &column);
void appendFieldColumn(TGConfigurationContainer &definition, const QString &fieldName);
// Answers the new column's name.
QString appendEmptyColumn(TGConfigurationContainer &definition);
// Moves a column to another column index (the settings keep their places).
void moveColumn(TGConfigurationContainer &definition, int from, int to);

} // namespace ExportDefinition
