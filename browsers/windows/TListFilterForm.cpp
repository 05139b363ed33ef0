/*
 * Keeps a table in step with m_rows, the copy of the rows that m_filter reports, so a table row
 * number is also an index into m_rows. A command takes the current row, passes it to m_filter, and
 * after a change to the list calls reload() and then, where a row should stay chosen, selectRow().
 * Button clicks run inside runGuarded, so an exception from m_filter ends there. Questions to the
 * user go through three replaceable static functions, and the choice itself leaves the window
 * through m_filter, not through the dialog result.
 */
#include "TListFilterForm.h"

#include "DisplayedUserName.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TEditFilterForm.h"
#include "TGConfigurationContainer.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Held untranslated and passed through gtr() at each use, so the translation is looked up when the
// message is shown, not while statics are initialised.
const QString kNameMissing = QStringLiteral("Název filtru musí být zadán!");

} // namespace

// The name goes both ways: the caller's proposal comes in and the typed text goes out, untrimmed.
// Trimming and checking are left to the callers.
std::function<bool(QWidget *, const QString &, QString &)> TListFilterForm::askName =
    [](QWidget *owner, const QString &title, QString &name) {
        return Input(owner, title, gtr("Název filtru") + u':', 40, name);
    };

// An empty string means that no file was chosen; both callers stop on it.
std::function<QString(QWidget *, bool, const QString &)> TListFilterForm::askFileName =
    [](QWidget *owner, bool save, const QString &proposed) {
        const QString filter = gtr("Soubory s nastavením filtru") + QStringLiteral(" (*.flt);;") + gtr("Všechny soubory")
            + QStringLiteral(" (*)");
        QFileDialog dialog(owner, save ? gtr("Uložení filtru") : gtr("Načtení filtru"), QString(), filter);
        // A name typed without an extension gets this one: "faktury" is returned as "faktury.flt".
        dialog.setDefaultSuffix(QStringLiteral("flt"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.selectFile(proposed);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };

// The editor works directly on the container it is given. The callers therefore pass a local one
// and store it only after true, so a cancelled edit never reaches m_filter.
std::function<bool(QWidget *, TGConfigurationContainer &, TDataSet *, const QString &, bool,
                   const TGConfigurationContainer *)>
    TListFilterForm::editFilter = [](QWidget *owner, TGConfigurationContainer &filter, TDataSet *dataSet,
                                     const QString &name, bool maySave, const TGConfigurationContainer *parameters) {
        TEditFilterForm editor(owner, &filter, dataSet, name, maySave, parameters);
        return editor.exec() == QDialog::Accepted;
    };

// The parameters and the filter are kept as a pointer and a reference, so both must outlive the
// window. The signals are connected before the first reload(), which is why the cell handler needs
// m_loading.
TListFilterForm::TListFilterForm(QWidget *owner, const TGConfigurationContainer *parameters, TBrowserFilter &filter)
    : TAbstractDBForm(owner), m_parameters(parameters), m_filter(filter)
{
    setWindowTitle(gtr("Seznam filtrů"));
    setProperty("helpContext", 2110);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(gtr("Seznam definovaných filtrů"), this));
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("FilterRows"));
    m_table->setHorizontalHeaderLabels({gtr("Název filtru"), gtr("Uživatel"), gtr("Veřejný")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 220);
    left->addWidget(m_table, 1);
    layout->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    m_onlyOwn = new QCheckBox(gtr("Jen vlastní"), this);
    right->addWidget(m_onlyOwn);
    auto button = [this, right](const char *caption, const char *hint, void (TListFilterForm::*slot)()) {
        auto *b = new QPushButton(gtr(caption), this);
        if (*hint)
            b->setToolTip(gtr(hint));
        // The member pointer is captured by value because the click comes long after this helper
        // has returned.
        connect(b, &QPushButton::clicked, this, [this, slot] { runGuarded([&] { (this->*slot)(); }); });
        right->addWidget(b);
        return b;
    };
    m_use = button("&Použít", "Použít vybraný filtr", &TListFilterForm::useCurrent);
    m_use->setDefault(true);
    m_none = button("Nefiltr&ovat", "Návrat bez použití filtru", &TListFilterForm::useNone);
    m_new = button("&Nový", "Vytvořit nový filtr", &TListFilterForm::newFilter);
    m_copy = button("Nový z &kopie", "Vytvořit nový filtr z kopie aktuálního filtru", &TListFilterForm::newFilterFromCopy);
    m_edit = button("&Editovat", "Editovat vybraný filtr", &TListFilterForm::editCurrent);
    m_rename = button("Přej&menovat", "Přejmenovat vybraný filtr", &TListFilterForm::renameCurrent);
    m_delete = button("&Zrušit", "Zrušit vybraný filtr", &TListFilterForm::deleteCurrent);
    m_load = button("Načíst...", "", &TListFilterForm::loadFile);
    m_save = button("Uložit...", "", &TListFilterForm::saveFile);
    right->addStretch(1);
    layout->addLayout(right);
    // Escape does the same as "Nefiltrovat". Without this action the dialog's own Escape would
    // only close the window and leave the actual filter name as it was.
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, [this] { useNone(); });
    addAction(escape);
    auto *f12 = new QAction(this);
    f12->setShortcut(QKeySequence(Qt::Key_F12));
    connect(f12, &QAction::triggered, this, [this] { runGuarded([this] { useCurrent(); }); });
    addAction(f12);

    // Without named users the box is hidden and also unchecked, so the selection at the end of the
    // constructor searches by filter name alone.
    const bool named = TBrowserServices::instance().securityType() == 2;
    m_onlyOwn->setVisible(named);
    m_onlyOwn->setChecked(named && m_filter.onlyUserFilters());
    connect(m_onlyOwn, &QCheckBox::clicked, this, [this](bool on) {
        const int row = currentRow();
        // Copied before reload() replaces m_rows. If the new list no longer holds this filter,
        // selectRow() finds nothing and the first row stays current.
        const TBrowserFilter::Row kept = row >= 0 ? m_rows.at(row) : TBrowserFilter::Row{};
        m_filter.setOnlyUserFilters(on);
        reload();
        selectRow(kept.userName, kept.filterName);
    });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { updateActions(); });
    connect(m_table, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Filling the table raises this signal too; without the flag each reload() would write the
        // public state back to m_filter.
        if (m_loading || column != 2)
            return;
        const bool on = m_table->item(row, 2)->checkState() == Qt::Checked;
        // When the change fails the tick is already on the screen, so the list is read again to
        // show the stored state.
        if (!runGuarded([&] { setCurrentPublic(on); }))
            reload();
    });
    reload();
    const QString actual = m_filter.GetActualFilterName();
    if (!actual.isEmpty())
        selectRow(m_onlyOwn->isChecked() ? TBrowserServices::instance().userName() : QString(), actual);
    updateActions();
    resize(560, 420);
}

// The dialog result is not passed on: by the time exec() returns, "Použít" or "Nefiltrovat" has
// already set the actual filter name in the filter object.
void TListFilterForm::showFilterList(QWidget *owner, TBrowserFilter &filter, const TGConfigurationContainer &parameters)
{
    TListFilterForm form(owner, &parameters, filter);
    PlaceDialogOverOwner(&form, applicationMainForm());
    form.exec();
}

// Gives either a valid index into m_rows or -1, so callers need only test for a negative value.
// With three rows held, a table row of 3 or more also gives -1.
int TListFilterForm::currentRow() const
{
    const int row = m_table->currentRow();
    return row >= 0 && row < m_rows.size() ? row : -1;
}

// An empty user matches any owner, and the first match wins. With rows (Eva, A) and (Jan, A), the
// call ("", A) picks Eva's and (Jan, A) picks the second. Without a match the current row stays.
void TListFilterForm::selectRow(const QString &user, const QString &name)
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].filterName == name && (user.isEmpty() || m_rows[i].userName == user)) {
            m_table->setCurrentCell(i, 0);
            return;
        }
}

void TListFilterForm::reload()
{
    m_loading = true;
    // Replaces the whole list, so references into the old m_rows end here; commands that need a
    // row afterwards copy it first.
    m_rows = m_filter.windowRows();
    m_table->setRowCount(0);
    for (const TBrowserFilter::Row &r : m_rows) {
        const int i = m_table->rowCount();
        m_table->insertRow(i);
        m_table->setItem(i, 0, new QTableWidgetItem(r.filterName));
        // Only the display form goes into the table. Searches compare the stored user name in
        // m_rows, so the cell text must not be used as a key.
        m_table->setItem(i, 1, new QTableWidgetItem(displayedUserName(r.userName)));
        auto *pub = new QTableWidgetItem;
        pub->setCheckState(r.isPublic ? Qt::Checked : Qt::Unchecked);
        // Without the enabled and checkable flags the tick remains visible but the user cannot
        // change it.
        pub->setFlags(m_filter.mayPublish(r) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                                             : Qt::ItemIsSelectable);
        m_table->setItem(i, 2, pub);
    }
    if (!m_rows.isEmpty())
        m_table->setCurrentCell(0, 0);
    m_loading = false;
    // Called explicitly because an empty list sets no current cell, and the buttons would
    // otherwise keep their earlier state.
    updateActions();
}

void TListFilterForm::updateActions()
{
    const int row = currentRow();
    const bool any = row >= 0;
    m_table->setEnabled(!m_rows.isEmpty());
    for (QPushButton *b : {m_use, m_delete, m_rename, m_edit})
        b->setEnabled(any);
    // Rename and delete were enabled above for any row and are now narrowed by the right to change
    // it. Editing stays open, since editCurrent() passes the right to save on to the editor.
    if (any) {
        const bool change = m_filter.mayChange(m_rows[row]);
        m_rename->setEnabled(change);
        m_delete->setEnabled(change);
    }
}

// Returns true only with a trimmed, non-empty name that is not taken. On false the caller must
// ignore the name, which may hold unfinished text.
bool TListFilterForm::askNewName(const QString &title, QString &name, const QString &takenMessage)
{
    const QString initial = name;
    for (;;) {
        if (!askName(this, title, name))
            return false;
        name = name.trimmed();
        if (name.isEmpty()) {
            ErrorMsg(gtr(kNameMissing));
        } else if (m_filter.nameTaken(name)) {
            ErrorMsg(takenMessage);
        } else {
            return true;
        }
        // A refused text is dropped and the first proposal offered again: after a taken "A" the
        // question shows "Nový filtr" once more. The rename and load loops keep the typed text
        // instead.
        name = initial;
    }
}

void TListFilterForm::createNew(const QString &initialName, const TGConfigurationContainer *initialFilter)
{
    // Copied at once, because newFilterFromCopy() passes a reference into m_rows, which reload()
    // below replaces.
    QString name = initialName;
    if (!askNewName(gtr("Nový filtr"), name, gtr("Filtr s takovým názvem již existuje!")))
        return;
    TGConfigurationContainer filter;
    if (initialFilter) {
        // Said before the editing, not after it.
        m_filter.checkOwnConditionRight(*initialFilter);
        // The editor gets a separate container, so the source filter stays unchanged.
        initialFilter->currentCopyTo(filter, true);
    }
    if (!editFilter(this, filter, m_filter.dataSet(), name, true, m_parameters))
        return;
    // A filter that could not be stored is reported, not dropped silently.
    m_filter.insertFilter(name, filter, false);
    reload();
    // The new filter is looked for under the logged user, since another user's published filter
    // may bear the same name.
    selectRow(TBrowserServices::instance().userName(), name);
    m_use->setFocus();
}

void TListFilterForm::newFilter()
{
    createNew(gtr("Nový filtr"), nullptr);
}

// With no current row this falls back to an empty new filter. Otherwise the source's name is
// proposed, and it has to pass the same taken-name check as any other.
void TListFilterForm::newFilterFromCopy()
{
    const int row = currentRow();
    if (row < 0)
        return newFilter();
    TGConfigurationContainer filter;
    m_filter.loadRow(m_rows[row], filter);
    createNew(m_rows[row].filterName, &filter);
}

void TListFilterForm::editCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const TBrowserFilter::Row r = m_rows[row];
    TGConfigurationContainer filter;
    // The returned value belongs to this reading of the row and goes back to updateFilter() with
    // the edited content, so the two must come from the same load.
    TRowAsRead loaded = m_filter.loadRow(r, filter);
    if (!editFilter(this, filter, m_filter.dataSet(), r.filterName, m_filter.maySave(r), m_parameters))
        return;
    // No reload() follows: the table shows name, user and public state, and the editor is given
    // none of these to change.
    m_filter.updateFilter(loaded, filter);
    m_use->setFocus();
}

void TListFilterForm::renameCurrent()
{
    const int row = currentRow();
    // The right is tested here as well as in updateActions(), because this public method can be
    // called without the button.
    if (row < 0 || !m_filter.mayChange(m_rows[row]))
        return;
    const TBrowserFilter::Row r = m_rows[row];
    QString name = r.filterName;
    for (;;) {
        if (!askName(this, gtr("Změna názvu filtru"), name))
            return;
        name = name.trimmed();
        // Tested before nameTaken(), so confirming "Faktury" or " Faktury " for the filter
        // "Faktury" just ends the command instead of reporting its own name as taken.
        if (name == r.filterName)
            return;
        if (name.isEmpty())
            ErrorMsg(gtr(kNameMissing));
        else if (m_filter.nameTaken(name))
            ErrorMsg(gtr("Filtr s takovým názvem již existuje!"));
        else
            break;
    }
    m_filter.renameFilter(r, name);
    reload();
    selectRow(r.userName, name);
}

void TListFilterForm::deleteCurrent()
{
    const int row = currentRow();
    if (row < 0 || !m_filter.mayChange(m_rows[row]))
        return;
    // The copy serves both the question and the deletion. Afterwards reload() makes the first
    // remaining row current.
    const TBrowserFilter::Row r = m_rows[row];
    if (!QuestMsg(gtr("Opravdu si přejete zrušit filtr \"%1\" ?").arg(r.filterName), true))
        return;
    m_filter.deleteFilter(r);
    reload();
}

void TListFilterForm::setCurrentPublic(bool isPublic)
{
    const int row = currentRow();
    if (row < 0)
        return;
    m_filter.setPublic(m_rows[row], isPublic);
}

void TListFilterForm::useCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Only the name is handed over, without the owner. It is set before the cache refresh and
    // before the window closes.
    m_filter.SetActualFilterName(m_rows[row].filterName);
    TBrowserServices::instance().refreshDatabaseCache();
    accept();
}

// Though it ends in reject(), this is a choice with an effect: the empty name replaces the filter
// used so far.
void TListFilterForm::useNone()
{
    m_filter.SetActualFilterName(QString());
    TBrowserServices::instance().refreshDatabaseCache();
    reject();
}

void TListFilterForm::saveFile()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString file = askFileName(this, true, m_rows[row].filterName);
    if (file.isEmpty())
        return;
    beginWaitCursor();
    try {
        m_filter.saveToFile(m_rows[row], file);
    } catch (...) {
        // The wait cursor must be ended on failure too; the exception then goes on to the guard
        // around the button click.
        endWaitCursor();
        throw;
    }
    endWaitCursor();
}

void TListFilterForm::loadFile()
{
    const QString file = askFileName(this, false, QString());
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // Only the last extension is cut off, so "faktury.2.flt" proposes "faktury.2".
    QString name = QFileInfo(file).completeBaseName();
    for (;;) {
        if (!askName(this, gtr("Načtení filtru"), name))
            return;
        name = name.trimmed();
        if (name.isEmpty())
            ErrorMsg(gtr(kNameMissing));
        else if (m_filter.nameTaken(name))
            ErrorMsg(gtr("Filtr s takovým názvem, pro daného uživatele, již existuje!"));
        else
            break;
    }
    // The file is read only after a free name is settled, so a cancelled question leaves the
    // stored filters untouched.
    m_filter.loadFromFile(file, name);
    reload();
    selectRow(TBrowserServices::instance().userName(), name);
}
