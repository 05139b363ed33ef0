/*
 * Shows a list's export definitions in a dialog and lets the user create, copy, edit, rename,
 * publish, delete and run them. refresh() reads the rows through m_list into m_rows and refills
 * the table from them, so table row i stands for m_rows[i] and the two must change together. A
 * click goes through run() to an action, which works on the current row, has m_list store the
 * change and then refreshes with the key of the row to select. An export is written by m_writer,
 * which works over m_mover, and that in turn has m_selection for the rows picked in the grid.
 */
#include "TListExportForm.h"

#include "DisplayedUserName.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "ReportNameInput.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TEditExportForm.h"
#include "TExportWriter.h"
#include "TGConfigurationContainer.h"
#include "TReportSession.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The rows selected in the list's grid, in the order of the rows.
class GridSelection : public TRowSelection {
public:
    explicit GridSelection(QTableView *grid) : m_grid(grid) {}
    // Qt's selectedRows() counts a row only when all its columns are selected, so a row with a few
    // marked cells is left out.
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        // Without a grid, or with a grid that has no model yet, the answer is an empty list and
        // not an error.
        if (m_grid && m_grid->selectionModel())
            for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
                rows << index.row();
        // The selection model gives rows in no promised order, for example 7, 2, 5 after picking
        // them by hand; sorted they come out as 2, 5, 7.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private:
    QTableView *m_grid;
};

// An unsorted container, the same kind that loadDefinition() prepares, so new and loaded
// definitions reach the editor alike.
TGConfigurationContainer::Ptr newDefinition()
{
    auto definition = TGConfigurationContainer::Create();
    definition->setIsUnSortedContainer(true);
    return definition;
}

} // namespace

// The mover keeps a plain pointer to the selection and the writer is built on the mover, so the
// members must stay declared in the order selection, mover, writer: they are built in that order
// and destroyed in reverse. The data set and the grid belong to the caller.
TListExportForm::TListExportForm(QWidget *owner, const QString &browserClassName, TDataSet &dataSet,
                                 QTableView *grid)
    : TAbstractDBForm(owner), m_list(browserClassName), m_selection(std::make_unique<GridSelection>(grid)),
      m_mover(std::make_unique<TDataSetMover>(&dataSet, m_selection.get())),
      m_writer(std::make_unique<TExportWriter>(dataSet, *m_mover, true))
{
    setObjectName(QStringLiteral("TListExportForm"));
    setWindowTitle(tr("Seznam sestav pro export"));
    setProperty("helpContext", 2410);
    // The cast gives null both for no grid and for a grid of another class; the writer then gets
    // no layout.
    if (auto *dbGrid = qobject_cast<TDBGrid *>(grid))
        m_writer->setGridLayout(&dbGrid->gridLayout(), colorToRGBValue);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Seznam definovaných sestav pro export"), this));
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("DBCtrlGridExports"));
    m_table->setHorizontalHeaderLabels({tr("Název sestavy"), tr("Uživatel"), tr("Veřejná")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_table, 1);
    auto *side = new QVBoxLayout;
    m_ownOnly = new QCheckBox(tr("Jen vlastní"), this);
    m_ownOnly->setObjectName(QStringLiteral("CheckBoxJenVlastni"));
    side->addWidget(m_ownOnly);
    auto *merge = new QGroupBox(tr(" Sloučit záznamy "), this);
    auto *mergeLayout = new QVBoxLayout(merge);
    m_selected = new QRadioButton(tr("Vybrané"), merge);
    m_selected->setObjectName(QStringLiteral("RadioButtonSloucitZaznamyVybrane"));
    m_shown = new QRadioButton(tr("Zobrazené"), merge);
    m_shown->setObjectName(QStringLiteral("RadioButtonSloucitZaznamyZobrazene"));
    // Checked before the toggled signal is connected below, so this first choice does not reach
    // the mover.
    m_shown->setChecked(true);
    mergeLayout->addWidget(m_selected);
    mergeLayout->addWidget(m_shown);
    side->addWidget(merge);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto *buttons = new QHBoxLayout;
    // Builds one button of the bottom row and registers it under its name, by which
    // updateActions() finds it again. The action is captured by value because the click comes long
    // after this constructor has returned.
    const auto button = [&](const QString &name, const QString &caption, const QString &hint,
                            std::function<void()> action) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        // Otherwise Enter in the dialog could press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_buttons.insert(name, b);
        connect(b, &QPushButton::clicked, this, [this, action] { run(action); });
    };
    button(QStringLiteral("A_New"), tr("&Nový"), tr("Vytvořit nový export"), [this] { newExport(); });
    button(QStringLiteral("A_NewAsCopy"), tr("Nový z &kopie"), tr("Vytvořit nový export z kopie aktuálního exportu"),
           [this] { newExportAsCopy(); });
    button(QStringLiteral("A_Edit"), tr("&Editovat"), tr("Editovat vybraný export"), [this] { editExport(); });
    button(QStringLiteral("A_Rename"), tr("Přej&menovat"), tr("Přejmenovat vybraný export"),
           [this] { renameExport(); });
    button(QStringLiteral("A_Delete"), tr("&Zrušit"), tr("Zrušit vybraný export"), [this] { deleteExport(); });
    button(QStringLiteral("A_Export"), tr("E&xport"), tr("Provést vybraný export"), [this] { runExport(); });
    buttons->addStretch();
    button(QStringLiteral("A_Close"), tr("&Zavřít"), tr("Zavřít formuláři se seznamem exportních sestav"),
           [this] { reject(); });
    m_buttons.value(QStringLiteral("A_Close"))->setShortcut(Qt::Key_Escape);
    layout->addLayout(buttons);
    resize(640, 400);

    // "Jen vlastní" is offered under named users only, as it was left last time.
    m_ownOnly->setVisible(TListExportList::ownOnlyOffered());
    m_ownOnly->setChecked(TListExportList::ownOnly());
    // Listens to clicked and not to toggled: setOwnOnly() calls setChecked() itself, which emits
    // toggled but not clicked, so the handler does not start itself again.
    connect(m_ownOnly, &QCheckBox::clicked, this, [this](bool on) { run([this, on] { setOwnOnly(on); }); });
    // The two radio buttons exclude each other, so this one changes state whichever of them is
    // picked, and one connection serves both.
    connect(m_selected, &QRadioButton::toggled, this, [this] { m_mover->SetOnlySelected(m_selected->isChecked()); });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { updateActions(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (currentActions().edit)
            run([this] { editExport(); });
    });
    // Column 2 is the public flag; a click there asks for the change, and togglePublic() decides
    // whether the user may make it.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int, int column) {
        if (column == 2)
            run([this] { togglePublic(); });
    });
    // Comes last because it needs the table, the check box and the buttons to exist.
    refresh();
}

TListExportForm::~TListExportForm() = default;

void TListExportForm::done(int result)
{
    // Every change is stored at once; the database's cache follows them.
    if (TReportSession::installed())
        TReportSession::current().refreshDatabaseCache();
    TAbstractDBForm::done(result);
}

// Rereads the rows and selects the one with the given key. Without a name it keeps the current
// row; an empty user matches any owner. If the wanted row is no longer listed, the first row
// becomes current, or none when the list is empty.
void TListExportForm::refresh(const QString &user, const QString &name)
{
    TWaitCursorScope wait;
    QString keepUser = user, keepName = name;
    // The key is copied before m_rows is replaced, since currentRow() points into that vector.
    if (keepName.isEmpty() && currentRow()) {
        keepUser = currentRow()->user;
        keepName = currentRow()->name;
    }
    m_rows = m_list.rows(m_ownOnly->isChecked());
    // Filling the table would otherwise emit currentCellChanged while it is only partly filled;
    // updateActions() is therefore called by hand at the end.
    const QSignalBlocker block(m_table);
    m_table->setRowCount(int(m_rows.size()));
    int current = m_rows.empty() ? -1 : 0;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const TListExportRow &row = m_rows[size_t(i)];
        m_table->setItem(i, 0, new QTableWidgetItem(row.name));
        m_table->setItem(i, 1, new QTableWidgetItem(displayedUserName(row.user)));
        auto *flag = new QTableWidgetItem;
        flag->setCheckState(row.isPublic == 1 ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(i, 2, flag);
        if (row.name == keepName && (keepUser.isEmpty() || row.user == keepUser))
            current = i;
    }
    m_table->setCurrentCell(current, 0);
    updateActions();
}

// The pointer leads into m_rows and is valid only until the next refresh(). Actions that refresh
// therefore copy the row first.
const TListExportRow *TListExportForm::currentRow() const
{
    const int row = m_table ? m_table->currentRow() : -1;
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

// Both user and name must match, as two users may have exports of the same name. When nothing
// matches, the current row stays.
void TListExportForm::selectExport(const QString &user, const QString &name)
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].name == name && m_rows[size_t(i)].user == user)
            m_table->setCurrentCell(i, 0);
    updateActions();
}

// New and Close are not in the table of states, so they stay enabled even with an empty list. Each
// name listed must have been registered by the constructor, because the looked-up button is used
// without a null test.
void TListExportForm::updateActions()
{
    const TListExportActions a = currentActions();
    const std::pair<const char *, bool> states[] = {{"A_NewAsCopy", a.newAsCopy}, {"A_Edit", a.edit},
                                                    {"A_Rename", a.rename},       {"A_Delete", a.remove},
                                                    {"A_Export", a.runExport}};
    for (const auto &[name, enabled] : states)
        m_buttons.value(QLatin1String(name))->setEnabled(enabled);
    m_table->setEnabled(!m_rows.empty());
}

void TListExportForm::run(const std::function<void()> &action)
{
    runShowingEveryError(action);
    updateActions();
}

bool TListExportForm::askNewName(const QString &caption, QString &name, const QString &restart)
{
    return askNewReportName(this, caption, name, restart, [this](const QString &n) { return m_list.nameError(n); });
}

// The name must come trimmed: the listed names are trimmed, and refresh() finds the new row by
// comparing them. The user passed there is the logged-in one, under whom appendDefinition() stores
// the row.
void TListExportForm::editAndAppend(TGConfigurationContainer &definition, const QString &name)
{
    if (!TEditExportForm::EditDefinition(this, name, definition, true, *m_writer))
        return;
    // A store the database refuses raises and is shown: nothing is dropped quietly.
    m_list.appendDefinition(name, definition);
    refresh(TReportSession::current().userName(), name);
}

void TListExportForm::newExport()
{
    const QString initial = tr("Nová sestava");
    QString name = initial;
    if (!askNewName(tr("Nová sestava"), name, initial))
        return;
    auto definition = newDefinition();
    editAndAppend(*definition, name.trimmed());
}

// The source's name is offered first. For the user's own export it is refused as taken, but a copy
// of another user's export may keep it, since nameError() looks only at the logged-in user's
// names.
void TListExportForm::newExportAsCopy()
{
    const TListExportRow *row = currentRow();
    if (!row)
        return;
    const TListExportRow source = *row;
    auto definition = newDefinition();
    m_list.loadDefinition(source, *definition);
    QString name = source.name;
    if (!askNewName(tr("Nová sestava"), name, source.name))
        return;
    editAndAppend(*definition, name.trimmed());
}

// An export the user may not change still opens in the editor, but nothing is stored. The row as
// loaded is kept while the editor is open, because storeDefinition() writes against that state.
void TListExportForm::editExport()
{
    const TListExportRow *row = currentRow();
    if (!row)
        return;
    const TListExportRow current = *row;
    auto definition = newDefinition();
    TRowAsRead loaded = m_list.loadDefinition(current, *definition);
    const bool canSave = m_list.canModifyCurrentExport(current);
    if (!TEditExportForm::EditDefinition(this, current.name, *definition, canSave, *m_writer) || !canSave)
        return;
    m_list.storeDefinition(loaded, *definition);
    refresh(current.user, current.name);
}

void TListExportForm::renameExport()
{
    const TListExportRow *row = currentRow();
    // Asked again here because the method is public and can be called without its button.
    if (!row || !currentActions().rename)
        return;
    const TListExportRow current = *row;
    QString name = current.name;
    if (!askReportRename(this, current.name, name, [this](const QString &n) { return m_list.nameError(n); }))
        return;
    m_list.renameDefinition(current, name);
    refresh(current.user, name.trimmed());
}

void TListExportForm::deleteExport()
{
    const TListExportRow *row = currentRow();
    if (!row || !currentActions().remove)
        return;
    const TListExportRow current = *row;
    if (!QuestMsg(tr("Opravdu si přejete zrušit sestavu s názvem: \"%1\" ?").arg(current.name)))
        return;
    m_list.deleteDefinition(current);
    // Refreshing without a key looks for the deleted row, fails to find it and so selects the
    // first one.
    refresh();
}

void TListExportForm::runExport()
{
    const TListExportRow *row = currentRow();
    if (!row)
        return;
    // The definition is read from the database again, as the listed rows do not hold it. One
    // without a stored kind counts as kind 0 and asks about "Tabulka XLSX".
    auto definition = newDefinition();
    m_list.loadDefinition(*row, *definition);
    const QString question = TListExportList::runQuestion(TListExportList::typeOfExport(*definition));
    // A kind this program does not know runs nothing.
    if (question.isEmpty() || !QuestMsg(question))
        return;
    TEditExportForm::RunExport(this, *m_writer, *definition);
}

void TListExportForm::setOwnOnly(bool ownOnly)
{
    m_ownOnly->setChecked(ownOnly);
    TListExportList::setOwnOnly(ownOnly);
    refresh();
}

// Only switches the radio button; the toggled signal then passes the choice on to the mover.
void TListExportForm::setOnlySelected(bool onlySelected)
{
    (onlySelected ? m_selected : m_shown)->setChecked(true);
}

void TListExportForm::togglePublic()
{
    const TListExportRow *row = currentRow();
    if (!row || !currentActions().publicEditable)
        return;
    const TListExportRow current = *row;
    // Any value other than 1 counts as not public, as in the table's check mark, so 0 becomes 1
    // and 1 becomes 0.
    m_list.setPublic(current, current.isPublic != 1);
    refresh(current.user, current.name);
}
