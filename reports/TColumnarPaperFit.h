#pragma once
// Whether the columns of a columnar report fit across the paper, and the two
// ways its definition offers to make them fit: landscape paper and narrower
// columns. Columns beyond the paper's edge would be cut off with their sums,
// so the editor warns while the columns are chosen and a report about to be
// printed asks what to do.

#include <QString>

class TGConfigurationContainer;

struct TColumnarPaperFit {
    // The widest line of cells (with the row numbers, gaps and vertical rules), report units.
    double linesWidth = 0;
    // The width of a page column on the definition's paper as it lies, and turned.
    double room = 0;
    double roomTurned = 0;
    bool portrait = true;

    static TColumnarPaperFit of(const TGConfigurationContainer &definition);

    bool fits() const { return linesWidth <= room + 0.5; }
    // Landscape paper would make room (the report is portrait and it fits there).
    bool landscapeHelps() const { return !fits() && portrait && linesWidth <= roomTurned + 0.5; }
    // "Sloupce sestavy jsou široké ... mm, na papír se vejde ... mm." (empty when they fit).
    QString warning() const;

    // Landscape paper.
    static void turnToLandscape(TGConfigurationContainer &definition);
    // Every column (and the row-number column) narrowed in the same ratio, so
    // that the widest line fits the page column.
    static void narrowColumns(TGConfigurationContainer &definition);
};
