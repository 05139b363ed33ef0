/*
 * Shows a data set in a table view through two stacked models: the source model over the data set,
 * and a proxy that lays the layout's columns over it, with a delegate that colours the cells.
 * Current row and current record are kept equal in both directions: currentChanged() moves the
 * data set, followRecord() moves the view, and m_following keeps the second from setting off the
 * first. A refresh saves the scroll place before the reset and followRecord() puts it back. After
 * setDataSet() the columns are bound to their fields by applyLayout(), which rebuildColumns()
 * calls unless the layout is customized.
 */
#include "TDBGrid.h"

#include "GSysUtil.h"
#include "TAbstractAppWindow.h"
#include "TDBGridRowSettingsManager.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDelayedWaitingWindow.h"
#include "TField.h"

#include <QAbstractProxyModel>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

QColor qColor(TColor c)
{
    return colorFromTColor(c);
}

// Layout codes: 1 is right, 2 is centred, and any other value falls back to left. Text is centred
// vertically in every case.
Qt::Alignment alignmentOf(int a)
{
    switch (a) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// The layout's columns over the data set's model: column i shows the field of
// layout column i; rows are the data set's rows read so far.
class TDBGridModel : public QAbstractProxyModel {
public:
    // The base proxy does not forward row changes, so the constructor passes them on itself. Rows
    // map one to one, hence the row numbers go through unchanged; only columns are translated.
    TDBGridModel(TDBGrid *grid, TDataSetModel *source) : QAbstractProxyModel(grid), m_grid(grid)
    {
        setSourceModel(source);
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            // A reset may bring other fields or another order. The known columns are dropped
            // before endResetModel(), because views ask for data again as soon as the reset ends.
            m_sourceColumns.clear();
            endResetModel();
        });
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        // A source column may sit at any place of the layout, or at several, so the whole width of
        // the changed rows is announced. Without columns the last index would be column -1, hence
        // the test.
        connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            if (columnCount() > 0)
                emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
        });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    }

    TDataSetModel *source() const { return static_cast<TDataSetModel *>(sourceModel()); }
    const TColumnCollection &columns() const { return m_grid->gridLayout().columns; }

    void layoutReset()
    {
        // For a changed layout over unchanged rows. The reset clears the view's current index and
        // selection, which is why applyLayout() ends with followRecord().
        beginResetModel();
        endResetModel();
    }

    // The data set's column of a grid column, kept by its field name: every
    // cell asks for it with every role it paints.
    int sourceColumnOf(int column) const
    {
        if (column < 0 || column >= int(columns().size()))
            return -1;
        const QString &name = columns()[size_t(column)]->fieldName;
        // The list only grows; entries past the end of a shortened layout are never reached,
        // because the column was checked against the layout above. It must be resized before the
        // reference is taken.
        if (m_sourceColumns.size() < columns().size())
            m_sourceColumns.resize(columns().size());
        SourceColumn &known = m_sourceColumns[size_t(column)];
        // Only -2 means "not asked yet"; -1 is a kept answer and is not looked up again. The name
        // is compared too, so if column 2 changes from NAME to CODE its entry is renewed without
        // clearing the others.
        if (known.source < -1 || known.fieldName != name)
            known = {name, source()->columnOfField(name)};
        return known.source;
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? QModelIndex() : createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : source()->rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns().size());
    }
    QModelIndex mapToSource(const QModelIndex &proxy) const override
    {
        // A column whose field the data set lacks maps to an invalid index, and its cells then
        // show empty.
        const int c = proxy.isValid() ? sourceColumnOf(proxy.column()) : -1;
        return c < 0 ? QModelIndex() : source()->index(proxy.row(), c);
    }
    QModelIndex mapFromSource(const QModelIndex &src) const override
    {
        if (!src.isValid())
            return {};
        // Only the first layout column of the field is found: when columns 1 and 4 show the same
        // field, the answer is 1. A field that is not in the layout gives an invalid index.
        const TField *f = source()->fieldOfColumn(src.column());
        for (size_t i = 0; f && i < columns().size(); ++i)
            if (columns()[i]->fieldName.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                return index(src.row(), int(i));
        return {};
    }
    // The view asks for more rows as it scrolls. The rows that the source then inserts come back
    // through the signals connected in the constructor.
    bool canFetchMore(const QModelIndex &parent) const override { return source()->canFetchMore(parent); }
    void fetchMore(const QModelIndex &parent) override { source()->fetchMore(parent); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const TExtendedColumn *column = m_grid->columnAt(index.column());
        return column ? cellData(*column, mapToSource(index), role) : QVariant();
    }

    // The roles a delegate asks for together, with the cell's column and
    // its place in the data set found once.
    void multiData(const QModelIndex &index, QModelRoleDataSpan roles) const override
    {
        // Has to answer as data() does, so both go through cellData(). Without a column every role
        // is still set, to an empty value, so that nothing left over in the span is used.
        const TExtendedColumn *column = m_grid->columnAt(index.column());
        const QModelIndex src = column ? mapToSource(index) : QModelIndex();
        for (QModelRoleData &role : roles)
            role.setData(column ? cellData(*column, src, role.role()) : QVariant());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant() : QVariant();
        const TExtendedColumn *column = m_grid->columnAt(section);
        if (!column)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return column->titleCaption;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignmentOf(column->titleAlignment));
        case Qt::FontRole: {
            QFont font = m_grid->horizontalHeader()->font();
            // With FIRM as the underlined field, the titles of FIRM and FIRM_LOOK_ORD are both
            // underlined, in any letter case. The test for an empty name keeps columns without a
            // field name from matching when nothing is underlined.
            const QString under = m_grid->underlinedField();
            font.setUnderline(!under.isEmpty()
                              && (column->fieldName.compare(under, Qt::CaseInsensitive) == 0
                                  || column->fieldName.compare(under + QStringLiteral("_LOOK_ORD"), Qt::CaseInsensitive)
                                      == 0));
            return font;
        }
        case Qt::ForegroundRole:
            // The standard button colours are answered with no value, which leaves the header to
            // the style; only a colour that differs from them is passed on.
            return column->titleFontColor != kColorBtnText ? QVariant(qColor(column->titleFontColor)) : QVariant();
        case Qt::BackgroundRole:
            return column->titleColor != kColorBtnFace ? QVariant(qColor(column->titleColor)) : QVariant();
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // A cell is editable only when the source, the column and the grid all allow it;
        // mouseDoubleClickEvent() relies on this flag. Selecting stays possible even in a column
        // without a source field.
        Qt::ItemFlags fl = QAbstractProxyModel::flags(index);
        const TExtendedColumn *column = m_grid->columnAt(index.column());
        if (!column || column->readOnly || m_grid->isGridReadOnly())
            fl &= ~Qt::ItemIsEditable;
        return fl | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }

private:
    QVariant cellData(const TExtendedColumn &column, const QModelIndex &src, int role) const
    {
        // Taken from the layout before the source is asked, so the source's own alignment never
        // counts.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(alignmentOf(column.alignment));
        const QVariant v = src.isValid() ? source()->data(src, role) : QVariant();
        // Only the displayed text is shortened; the other roles, editing among them, get the
        // source's value whole. Line breaks become spaces so that the memo stays on one line.
        if (role == Qt::DisplayRole && column.field && isBlobType(column.field->dataType())
            && column.field->dataType() != TFieldType::Blob) {
            // A memo cell shows the start of its text.
            QString text = v.toString().left(100);
            text.replace(u'\n', u' ');
            return text;
        }
        return v;
    }

    // What sourceColumnOf() found for one layout column, with the field name it was found for; a
    // changed name makes the entry stale.
    struct SourceColumn {
        QString fieldName;
        int source = -2; // not looked up yet
    };
    TDBGrid *m_grid;
    // Indexed by layout column. Mutable because it is filled from the const calls that painting
    // makes.
    mutable std::vector<SourceColumn> m_sourceColumns;
};

// Paints cells in the colours of the column and of the row rules.
class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const TExtendedColumn *column = m_grid->columnAt(index.column());
        // Selected cells keep the style's selection colours; neither the row rules nor the
        // column's colours apply to them.
        const bool plain = !(opt.state & QStyle::State_Selected);
        if (column && plain) {
            // Compared as RGB values, so two different colour codes that come out as the same
            // colour do not count as a colour of the column's own.
            const bool ownColor = m_grid->rgbOf(column->color) != m_grid->rgbOf(m_grid->gridLayout().color);
            TRowCellColors colors;
            if (m_grid->m_rules && m_grid->dataSet()) {
                const int row = index.row();
                // The rules are asked inside viewRecord() for the painted row, which is mostly not
                // the current record. The first argument is true for rows 0, 2, 4 and so on, which
                // gives alternate rows their own colours.
                m_grid->dataSet()->viewRecord(row, [&] { colors = m_grid->m_rules->cellColors(row % 2 == 0, ownColor); });
            }
            // A rule's colour wins over the column's, and a negative value means that the rules
            // set none. The text colour below follows the same order.
            if (colors.background >= 0)
                opt.backgroundBrush = QBrush(qColor(TColor(colors.background)));
            else if (ownColor)
                opt.backgroundBrush = QBrush(qColor(column->color));
            if (colors.text >= 0)
                setTextColor(opt, qColor(TColor(colors.text)));
            else if (column->fontColor != kColorWindowText)
                setTextColor(opt, qColor(column->fontColor));
        }
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        // Drawn directly by the style: the base class's paint() would fill the option from the
        // model again instead of using the one prepared here.
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    // The cell's palette with its text colour: made once for the colour and
    // shared by the cells of that colour, each of which would otherwise copy
    // the whole palette to change one colour.
    void setTextColor(QStyleOptionViewItem &opt, const QColor &color) const
    {
        // One entry is remembered: the last palette and colour. Neighbouring cells of one colour
        // share the result, while a change of either rebuilds it. isCopyOf() only compares the
        // shared data, so the test is cheap.
        if (!opt.palette.isCopyOf(m_plainPalette) || color != m_textColor) {
            m_plainPalette = opt.palette;
            m_textColor = color;
            m_textPalette = opt.palette;
            m_textPalette.setColor(QPalette::Text, color);
        }
        opt.palette = m_textPalette;
    }

    TDBGrid *m_grid;
    mutable QPalette m_plainPalette, m_textPalette;
    mutable QColor m_textColor;
};

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("DBGrid"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new TDBGridDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    // The order of the columns comes from the layout alone, not from dragging the titles.
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(columnAt(section)); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { emit titleDoubleClicked(columnAt(section)); });
    // The ground colour against which the delegate decides whether a column has a colour of its
    // own.
    m_layout.color = kColorWindow;
    // The scroll bar's end is the data set's last row: a drag that reached the
    // end, or the bar's "Bottom", reads the rest and shows it.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // The signal comes before the bar has taken its new value, so the reading is put off until
        // the action is finished.
        if (action == QAbstractSlider::SliderToMaximum)
            QTimer::singleShot(0, this, [this] {
                fetchToEnd();
                scrollToBottom();
            });
    });
    connect(bar, &QAbstractSlider::sliderMoved, this, [this, bar](int value) {
        // Only noted here; reading to the end waits for the release instead of running during the
        // drag.
        if (value >= bar->maximum())
            m_sliderAtEnd = true;
    });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this] {
        if (!std::exchange(m_sliderAtEnd, false))
            return;
        fetchToEnd();
        scrollToBottom();
    });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSet(TDataSet *dataSet)
{
    // The old connections go first, then the view lets go of the model, then the proxy is deleted
    // before the source it reads from. Another order would leave one of them using a deleted
    // object.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    setModel(nullptr);
    delete m_model;
    delete m_source;
    m_model = nullptr;
    m_source = nullptr;
    m_dataSet = dataSet;
    m_layout.dataSet = dataSet;
    if (!dataSet)
        return;
    m_source = new TDataSetModel(dataSet, this);
    m_model = new TDBGridModel(this, m_source);
    setModel(m_model);
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Taken while the scroll bars and the current index still show the old rows. Of several
        // resets before the next followRecord() the first place counts, since later ones would
        // find the grid already moved; an empty grid has no place to keep.
        if (!m_keptPlace && m_model->rowCount() > 0)
            m_keptPlace = KeptPlace{horizontalScrollBar()->value(), verticalScrollBar()->value(), currentIndex().column()};
    });
    connect(dataSet, &TDataSet::recordChanged, this, &TDBGrid::followRecord);
    // Queued, so that it runs after the slots called directly by the same signal, when the models
    // have taken in the change.
    connect(dataSet, &TDataSet::dataSetChanged, this, &TDBGrid::followRecord, Qt::QueuedConnection);
}

int TDBGrid::rgbOf(TColor colour) const
{
    return int(colorToRGBValue(colour));
}

void TDBGrid::rebuildColumns()
{
    // A customized layout is left alone and is not shown from here either; that takes a call of
    // applyLayout().
    if (m_layout.customized)
        return;
    buildDefaultColumns(m_layout, fontMetrics().horizontalAdvance(u'0'));
    applyLayout();
}

void TDBGrid::applyLayout()
{
    // Field pointers follow the data set's fields by name.
    if (m_dataSet)
        for (auto &c : m_layout.columns)
            c->field = m_dataSet->findField(c->fieldName);
    // The reset comes before the widths, because the header needs the sections of the new layout
    // before their widths can be set.
    if (m_model)
        m_model->layoutReset();
    for (size_t i = 0; i < m_layout.columns.size(); ++i)
        setColumnWidth(int(i), m_layout.columns[i]->width);
    // The layout gives the family and the style of the font; the size stays the grid's own.
    QFont data = font();
    data.setFamily(m_layout.dataFont.name);
    data.setBold(m_layout.dataFont.bold);
    data.setItalic(m_layout.dataFont.italic);
    data.setUnderline(m_layout.dataFont.underline);
    data.setStrikeOut(m_layout.dataFont.strikeOut);
    setFont(data);
    followRecord();
}

void TDBGrid::setGridReadOnly(bool readOnly)
{
    m_layout.readOnly = readOnly;
}

TExtendedColumn *TDBGrid::columnAt(int viewColumn) const
{
    return viewColumn >= 0 && viewColumn < int(m_layout.columns.size()) ? m_layout.columns[size_t(viewColumn)].get()
                                                                         : nullptr;
}

QList<int> TDBGrid::selectedRows() const
{
    QList<int> rows;
    if (selectionModel())
        for (const QModelIndex &i : selectionModel()->selectedRows())
            rows << i.row();
    // The selection lists rows in the order they were picked: 7 and then 3 becomes 3, 7. With
    // nothing selected the current record stands in, and an inactive data set gives an empty list.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && m_dataSet && m_dataSet->active() && m_dataSet->currentRow() >= 0)
        rows << m_dataSet->currentRow();
    return rows;
}

void TDBGrid::clearRowSelection()
{
    if (selectionModel())
        selectionModel()->clearSelection();
}

void TDBGrid::setUnderlinedField(const QString &fieldName, const QString &)
{
    m_underlined = fieldName;
    // Widths stay as they were when the title style changes.
    QList<int> widths;
    for (int i = 0; i < horizontalHeader()->count(); ++i)
        widths << columnWidth(i);
    // Repainting is enough, as the titles then ask headerData() for their font again. A model
    // reset would lose the current cell.
    horizontalHeader()->viewport()->update();
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
}

void TDBGrid::paintEvent(QPaintEvent *event)
{
    // Brackets the colour questions that the delegate asks the rules while the cells of this event
    // are painted.
    if (m_rules)
        m_rules->beginPaintPass();
    QTableView::paintEvent(event);
    if (m_rules)
        m_rules->endPaintPass();
    if (!m_painted) {
        m_painted = true;
        if (m_afterFirstPaint)
            QTimer::singleShot(0, this, [this] {
                // The work is taken out before it runs, so it runs once. The timer lets the paint
                // event finish first.
                if (auto work = std::exchange(m_afterFirstPaint, {}))
                    work();
            });
    }
}

void TDBGrid::afterFirstPaint(std::function<void()> work)
{
    if (m_painted) {
        work();
        return;
    }
    // There is room for one piece of work: a second call before the first paint replaces the
    // first.
    m_afterFirstPaint = std::move(work);
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // While followRecord() moves the view, the data set already stands on the record and must not
    // be moved again.
    if (m_following || !m_dataSet || !m_dataSet->active() || !current.isValid())
        return;
    if (current.row() == m_dataSet->currentRow())
        return;
    // Record numbers start at 1 and rows at 0, so row 4 is record 5. When the move fails, the view
    // goes back to the record where the data set stayed.
    const bool moved = runGuarded([&] { m_dataSet->setRecNo(current.row() + 1); });
    if (!moved)
        followRecord();
}

void TDBGrid::followRecord()
{
    if (!m_dataSet || !m_model || m_following)
        return;
    const int row = m_dataSet->active() ? m_dataSet->currentRow() : -1;
    // Rows read again keep the place of the old ones; none keep none.
    const std::optional<KeptPlace> kept = std::exchange(m_keptPlace, std::nullopt);
    // The record's row may not be in the model, for instance when there is no current record; the
    // view then stays as it is. The kept place has been used up by then.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_following = true;
    int column = std::max(currentIndex().column(), 0);
    if (kept) {
        // The scroll bars take the reset's new ranges first.
        updateGeometries();
        horizontalScrollBar()->setValue(kept->horizontal);
        verticalScrollBar()->setValue(kept->vertical);
        column = std::max(kept->column, 0);
    }
    // The column is limited to the layout: a kept column 6 in a layout of four columns becomes 3.
    // NoUpdate moves the current cell without touching the selected rows.
    if (currentIndex().row() != row)
        selectionModel()->setCurrentIndex(m_model->index(row, std::min(column, std::max(m_model->columnCount() - 1, 0))),
                                          QItemSelectionModel::NoUpdate);
    m_following = false;
}

void TDBGrid::fetchToEnd()
{
    if (!m_source || !m_dataSet || !m_dataSet->active())
        return;
    // Batches that grow while the reading goes on, so that the grid takes in
    // the rows a few times rather than at every batch, and the waiting window
    // gets its turn about every twentieth of a second.
    TDelayedWaitingWindow waiting(QString(), 500, true);
    // The batch doubles after each read shorter than 25 ms, from 4096 up to 1,048,576 rows, which
    // is eight doublings at most. A slower read leaves the size as it is.
    int batch = 4096;
    QElapsedTimer clock;
    while (m_source->canFetchMore({})) {
        clock.start();
        // Asks the data set itself, since the model's fetchMore() takes no batch size. A failed
        // read or a stop from the waiting window ends the loop, and the rows read so far stay.
        const bool read = runGuarded([&] { m_dataSet->fetchMore(batch); });
        if (!read || waiting.pulse())
            break;
        if (clock.elapsed() < 25 && batch < (1 << 20))
            batch *= 2;
    }
}

QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The rest must be read before the base class works out the last row, or the cursor would stop
    // at the last row read so far. End without Ctrl stays in its row and reads nothing.
    if (cursorAction == MoveEnd && (modifiers & Qt::ControlModifier))
        fetchToEnd();
    return QTableView::moveCursor(cursorAction, modifiers);
}

QItemSelectionModel::SelectionFlags TDBGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Ctrl+Home and Ctrl+End go to the first and the last record: the
    // highlight goes with the record (as Home and End, with Shift extending
    // it), where the view would leave the highlight behind for Ctrl. Every
    // action on the selected records then acts on the record reached.
    if (event && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && (key->modifiers() & Qt::ControlModifier)) {
            // Only Ctrl is taken out of the copy: Ctrl+End selects as End does, and Ctrl+Shift+End
            // as Shift+End.
            const QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
            return QTableView::selectionCommand(index, &plain);
        }
    }
    return QTableView::selectionCommand(index, event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A cell that cannot be edited announces the row and the base class never sees the event. On
    // an editable cell, or beside the rows, the base class handles it, which opens the editor
    // where there is one.
    if (index.isValid() && !(model()->flags(index) & Qt::ItemIsEditable)) {
        emit rowDoubleClicked();
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}
