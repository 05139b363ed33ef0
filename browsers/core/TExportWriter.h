#pragma once
// Writes the rows of a list by an export definition (ExportDefinition.h): to a
// text file (Windows-1250, or UTF-8 when the definition asks), to a
// spreadsheet (.xlsx, with the start cell, titles, and the fonts, colours and
// widths of the list grid's columns) and to a document (.odt, a table a page). The
// rows are those the mover walks: all, or those selected in the grid.
//
// The definition given is never changed: columns the user may not read (when
// field rights are checked) are left out of a copy, so a restricted user who
// exports, or edits and saves a shared definition, does not take those columns
// away from everyone else. Files are written whole or not at all, and a long
// export shows its progress and can be cancelled (ExportProgress.h).

#include "GConsts.h"
#include "TGConfigurationContainer.h"

#include <QString>
#include <functional>

class TAbstractProgress;
class TDataSet;
class TDataSetMover;
class TField;
struct TGridLayout;

class TExportWriter {
public:
    using TColorToRGB = std::function<TColor(TColor)>;

    TExportWriter(TDataSet &dataSet, TDataSetMover &mover, bool checkFieldRights);

    // The list grid whose columns give fonts, colours and widths; system colours
    // are resolved by the function (the palette).
    void setGridLayout(const TGridLayout *grid, TColorToRGB toRGB);
    bool checksFieldRights() const { return m_checkRights; }
    const TGridLayout *gridLayout() const { return m_grid; }
    TDataSet &dataSet() const { return m_dataSet; }

    // A copy of the definition without the field columns the user may not read
    // or the data set lacks (only when rights are checked); empty columns and
    // settings stay.
    TGConfigurationContainer::Ptr exportedDefinition(const TGConfigurationContainer &definition) const;
    // Removes those columns from the definition itself.
    void RemoveUnreadableColumns(TGConfigurationContainer &definition) const;

    // Each raises the platform's input/output error or the definition's; the
    // data set's controls are disabled meanwhile. The rows written go to the
    // first bar of the progress (when one is given) against the rows to
    // write; its "Storno" stops the export. Each answers true when the file
    // is written, false when the user cancelled: the file named is then left
    // as it was, and no temporary file stays behind. The text export leaves
    // the data set on the last row exported, the others return to the row
    // they started from.
    bool writeTextFile(const TGConfigurationContainer &definition, const QString &fileName,
                       TAbstractProgress *progress = nullptr);
    bool writeSpreadsheet(const TGConfigurationContainer &definition, const QString &fileName,
                          TAbstractProgress *progress = nullptr);
    bool writeDocument(const TGConfigurationContainer &definition, const QString &fileName,
                       TAbstractProgress *progress = nullptr);
    // How many characters the last text file could not hold in the ANSI code
    // page and wrote as '?' (none in UTF-8); the caller tells the user.
    qsizetype unheldCharacters() const { return m_unheld; }

    // The value of a field in the text file: dates "dd/mm/yyyy", times
    // "hh:mm:ss", date-times both (the system's separators), numbers with the
    // system's decimal separator (an exact number with its decimal places),
    // texts as they are (exportedText), others trimmed.
    static QString textFileValue(const TField &field);
    // The text of a field as exports write it: a text column's blanks kept and
    // its letters composed (NFC), other values trimmed.
    static QString exportedText(const TField &field);
    // The width of a fixed-width column: 10 dates, 8 times, 19 date-times, else
    // the field's display width.
    static int fixedWidth(const TField &field);

private:
    struct Column {
        TField *field = nullptr; // none for an empty column
    };
    QList<Column> columnsOf(const TGConfigurationContainer &definition) const;

    TDataSet &m_dataSet;
    TDataSetMover &m_mover;
    qsizetype m_unheld = 0;
    bool m_checkRights;
    const TGridLayout *m_grid = nullptr;
    TColorToRGB m_toRGB;
};

// "Soubor "%s" nelze zapsat!" with the reason: an export file that could not be written.
KVORIX_EXCEPTION(TExportException, TGException)
