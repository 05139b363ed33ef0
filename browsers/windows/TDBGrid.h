#pragma once
// The data grid of list windows: a table view over a data set that fetches
// rows as it scrolls, showing the columns of its layout (order, widths,
// titles, alignments, colours, read-only flags) and colouring rows by the
// list's row rules. The view's current row is the data set's current record;
// rows are selected whole, several at once. A double click on a title or a row
// is announced, so that the list can order by the column or open the record.
// Ctrl+End and the scroll bar's end go to the last row of the data set, read
// to its end first (the rows are otherwise read a batch at a time as the grid
// scrolls down).

#include "TGridLayout.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>

class TDataSet;
class TDataSetModel;
class TDBGridRowSettingsManager;
class TDBGridModel;

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    void setDataSet(TDataSet *dataSet);
    TDataSet *dataSet() const { return m_dataSet; }
    TDataSetModel *sourceModel() const { return m_source; }
    TGridLayout &gridLayout() { return m_layout; }
    const TGridLayout &gridLayout() const { return m_layout; }

    // The columns made from the data set's fields, unless they were designed.
    void rebuildColumns();
    // Shows the layout (after the column settings changed it).
    void applyLayout();
    void setRowSettings(TDBGridRowSettingsManager *rules) { m_rules = rules; }
    // Runs the work once the grid has shown its first screen (at once when it
    // has been painted already), so slow extras do not hold the rows back.
    void afterFirstPaint(std::function<void()> work);
    void setGridReadOnly(bool readOnly);
    bool isGridReadOnly() const { return m_layout.readOnly; }

    // The layout column shown at a view column, or none.
    TExtendedColumn *columnAt(int viewColumn) const;
    // The rows selected (0-based, ascending); the current one when none is.
    QList<int> selectedRows() const;
    void clearRowSelection();
    // Underlines the titles of the columns of a field (the ordering column).
    void setUnderlinedField(const QString &fieldName, const QString &lookupSuffix);
    // Reads the rows the data set has not read yet, so that the last row is the
    // grid's: with the waiting window when it takes long, whose Storno stops
    // at the rows read so far. Ctrl+End and the scroll bar's end call it.
    void fetchToEnd();
    QString underlinedField() const { return m_underlined; }

signals:
    void titleClicked(TExtendedColumn *column);
    void titleDoubleClicked(TExtendedColumn *column);
    void rowDoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    friend class TDBGridDelegate;
    void followRecord();
    int rgbOf(TColor colour) const;

    QPointer<TDataSet> m_dataSet;
    TDataSetModel *m_source = nullptr;
    TDBGridModel *m_model = nullptr;
    TGridLayout m_layout;
    TDBGridRowSettingsManager *m_rules = nullptr;
    bool m_painted = false;
    std::function<void()> m_afterFirstPaint;
    QString m_underlined;
    QString m_underlinedLookup;
    bool m_following = false;
    bool m_sliderAtEnd = false;
    // Where the grid stood when its rows were read again (a refresh): it
    // stays there, the same column current, once the record is followed.
    struct KeptPlace {
        int horizontal = 0, vertical = 0, column = -1;
    };
    std::optional<KeptPlace> m_keptPlace;
};
