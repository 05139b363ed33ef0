// The terminal form's driver side: the installed drivers, the terminal and
// communication types the row's driver offers, the parameter editor, the
// connection test and the masks; and the record hooks that keep them current.
#include "TForm_Terminal.h"

#include "BrokerText.h"
#include "DataAwareControls.h"
#include "DBUtils.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TAbstractNestedBrowser.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDBLookupComboBox.h"
#include "TDataSet.h"
#include "TFieldBinder.h"
#include "TForm_MaskaCtecek.h"
#include "TForm_SpinaniRele.h"
#include "TLoggedSQL.h"
#include "ReadSchedule.h"
#include "TPersonStore.h"
#include "TStringListViewerForm.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalLease.h"
#include "TerminalRelease.h"
#include "TerminalCommType.h"
#include "TerminalCopy.h"
#include "TerminalDriverList.h"
#include "TerminalFormControls.h"
#include "TerminalMaskTexts.h"
#include "TerminalNestedLists.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <utility>

namespace {

// A missing data set, a closed one and an unknown field all read as empty text, so a caller cannot
// tell them from a blank value. Codes are compared trimmed because of this, as with
// m_terminalCode.
QString fieldText(TDataSet *ds, const char *name)
{
    TField *f = ds && ds->active() ? ds->findField(QLatin1String(name)) : nullptr;
    return f ? f->asString().trimmed() : QString();
}

// A closed data set or an unknown field counts as null, so one test of "Kod" covers both "no row
// to work with" and "not yet given a code".
bool fieldNull(TDataSet *ds, const char *name)
{
    TField *f = ds && ds->active() ? ds->findField(QLatin1String(name)) : nullptr;
    return !f || f->isNull();
}

// The fieldNull test has already ruled out a missing field, so the result of findField can be used
// directly. Callers pass -1 where 0 is a real value, as with C_CommType.
int fieldInt(TDataSet *ds, const char *name, int otherwise = 0)
{
    return fieldNull(ds, name) ? otherwise : ds->findField(QLatin1String(name))->asInteger();
}

// Keeps the focused control while the work changes the controls around it.
template <class Work>
void keepingFocus(Work &&work)
{
    QWidget *focused = QApplication::focusWidget();
    // Qt moves the focus elsewhere by itself when the focused control is disabled or hidden, so
    // the focus is taken away first and given back at the end. The work must not delete that
    // control, as the pointer is used again afterwards.
    if (focused)
        focused->clearFocus();
    try {
        work();
    } catch (...) {
        // The focus comes back on a failure too, before the exception goes on to the caller. A
        // control the work has disabled or hidden does not get it.
        if (focused && focused->isEnabled() && focused->isVisible())
            focused->setFocus();
        throw;
    }
    if (focused && focused->isEnabled() && focused->isVisible())
        focused->setFocus();
}

void addIfMissing(QComboBox *combo, const QString &value)
{
    if (combo && !value.isEmpty() && combo->findText(value) < 0) {
        // Adding the first item to an empty list can select it. The shown text is therefore put
        // back, and no signal leaves the combo meanwhile that could pass for a user's choice.
        const QSignalBlocker quiet(combo);
        const QString shown = combo->currentText();
        combo->addItem(value);
        combo->setCurrentText(shown);
    }
}

} // namespace

void TForm_Terminal::setDriversFolderList(const QStringList &drivers)
{
    // The order matters: NewRecord gives a new terminal the first driver of this list.
    m_drivers = drivers;
    {
        // Filling the list must not write its first item into the row.
        const QSignalBlocker quiet(ComboBoxSeznamDll);
        ComboBoxSeznamDll->clear();
        ComboBoxSeznamDll->addItems(m_drivers);
        // The whole list drops down without scrolling; an empty list still asks for one line.
        ComboBoxSeznamDll->setMaxVisibleItems(std::max(1, int(m_drivers.size())));
    }
    // Clearing the list lost the shown choice, so the controls are loaded from the row again.
    binder()->load();
}

void TForm_Terminal::fillDriverList()
{
    setDriversFolderList(installedTerminalDrivers());
}

// Offers the values other terminals already hold. The three combos are found by object name and
// used without a test, so the pages holding them must be built before this runs.
void TForm_Terminal::addDistinctValues()
{
    TConnection &c = *TBrowserServices::instance().connection();
    const std::pair<const char *, const char *> combos[] = {{"DBCB_NazevPocitace", "NazevPocitace"},
                                                            {"DBCB_remoteBrokerLineCode", "remoteBrokerLineCode"},
                                                            {"DBCB_C_Host", "C_Host"}};
    for (const auto &[name, field] : combos) {
        auto *combo = findChild<QComboBox *>(QLatin1String(name));
        const QSignalBlocker quiet(combo);
        fillComboBoxWithDistinctValues(*combo, c, QStringLiteral("Terminal"), QLatin1String(field));
    }
    binder()->load();
}

// Makes a new driver object for each call, owned by the caller. The broker's line code, host and
// port are read from the current row at that moment, with port 0 when the field is null.
std::unique_ptr<TTerminalDriverInterface> TForm_Terminal::localDriver(const QString &name) const
{
    TDataSet *row = GetDataSet();
    return m_driverFactory(name, false, fieldText(row, "remoteBrokerLineCode"), fieldText(row, "remoteBrokerHost"),
                           fieldInt(row, "remoteBrokerPort"), TTerminalDriverInterface::defaultBrokerTimeoutMs, {});
}

// Brings the controls into line with the current row and can be called at any time; without an
// open row it does nothing. The record hooks, the driver and type changes and the release all end
// up here, so what it asks of the driver is cached in the two update methods it calls.
void TForm_Terminal::UpdateControls()
{
    TDataSet *row = GetDataSet();
    if (!row || !row->active())
        return;
    keepingFocus([&] {
        L_Popis->setText(fieldText(row, "Popis"));
        showRelease();
        for (QWidget *w : std::as_const(m_brokerControls))
            w->setEnabled(DBCB_useRemoteBroker->isChecked());
        const int commType = fieldInt(row, "C_CommType", -1);
        // Types 0 and 1 have their own page; any other type, and a null one read as -1, shows the
        // third page.
        PC_Komunikace->setCurrentIndex(commType == 0 ? 0 : commType == 1 ? 1 : 2);
        // Both conditions are needed: the user's right to the column, and a terminal with no
        // KodRidicihoTerminalu.
        const bool lineCodeEditable =
            TBrowserServices::instance().effectiveFieldReadRight(QStringLiteral("Terminal"), QStringLiteral("remoteBrokerLineCode"))
            && fieldNull(row, "KodRidicihoTerminalu");
        DBCB_remoteBrokerLineCode->setEnabled(lineCodeEditable);
        A_EditovatParametry->setEnabled(mayReadParameters());
        // A driver that fails is reported, but the rest of the controls are still updated. The
        // terminal types are asked for first and share this guard, so their failure skips the
        // communication types as well.
        try {
            updateTerminalTypes();
            updateCommTypeControls();
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
        // A driver or type the lists do not hold is shown as none chosen.
        for (auto [combo, field] : {std::pair{static_cast<QComboBox *>(ComboBoxSeznamDll), "Driver"},
                                    std::pair{static_cast<QComboBox *>(DBCB_C_TerminalType), "C_TerminalType"}})
            if (combo->findText(fieldText(row, field)) < 0) {
                // Showing no choice must not be taken for a choice and clear the value the row
                // holds.
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(-1);
            }
        updateMaskTexts();
        updateStatusColours();
    });
}

void TForm_Terminal::updateTerminalTypes()
{
    const QString driver = fieldText(GetDataSet(), "Driver");
    // Asking a driver can be slow, so it is done only when the driver's name differs from the last
    // one answered for. An empty name at the start equals the empty cache and leaves the list as
    // it is.
    if (driver == CachedDriver)
        return;
    TWaitCursorScope wait;
    QStringList types;
    // The driver answers with one text split by semicolons; "B;;A" becomes the two items A and B
    // once empty parts are skipped and the rest sorted.
    if (!driver.isEmpty())
        types = localDriver(driver)->getSupportedTypeCodeList().split(u';', Qt::SkipEmptyParts);
    types.sort();
    {
        const QSignalBlocker quiet(DBCB_C_TerminalType);
        DBCB_C_TerminalType->clear();
        DBCB_C_TerminalType->addItems(types);
        DBCB_C_TerminalType->setMaxVisibleItems(std::max(1, int(types.size())));
    }
    // Remembered only after the driver has answered. If it throws, the old name stays and the next
    // UpdateControls asks again.
    CachedDriver = driver;
    binder()->load();
}

// Two steps with different triggers: the offered communication types depend on driver and terminal
// type, while the visible parameter controls depend on the chosen communication type as well.
void TForm_Terminal::updateCommTypeControls()
{
    TDataSet *row = GetDataSet();
    const QString driver = fieldText(row, "Driver");
    const QString type = fieldText(row, "C_TerminalType");
    const int commType = fieldInt(row, "C_CommType", -1);
    // The list is the driver's: another driver offers other types for the same type code.
    const bool typeChanged = type != CachedTerminalType || driver != CachedCommTypesDriver;
    if (typeChanged) {
        // A driver that cannot be asked leaves no offer behind to be taken.
        CachedCommTypes.clear();
        CachedCommTypesDriver.clear();
        CachedCommTypes = driver.isEmpty() ? QString() : localDriver(driver)->getSupportedCommTypes(type);
        CachedCommTypesDriver = driver;
        const QStringList words = CachedCommTypes.split(u';', Qt::SkipEmptyParts);
        QStringList conditions;
        // Each offered code becomes one condition: "0;1" gives "(Kod = 0) OR (Kod = 1)".
        for (const QString &w : words)
            conditions << QStringLiteral("(Kod = %1)").arg(w.trimmed().toInt());
        m_commTypes->setFiltered(false);
        m_commTypes->setFilter(conditions.join(QStringLiteral(" OR ")));
        // With no conditions the filter stays off, so a driver that names no types leaves the
        // whole list of communication types to choose from.
        m_commTypes->setFiltered(!conditions.isEmpty());
        DBLCB_C_CommType->reloadItems();
    }
    // Choosing another communication type alone does not change the offer, but it does change
    // which parameters apply, so the controls are worked out again.
    if (typeChanged || commType != CachedCommType) {
        const QStringList params = driver.isEmpty() ? QStringList()
                                                    : localDriver(driver)
                                                          ->getSupportedCommParams(type, commType)
                                                          .split(u';', Qt::SkipEmptyParts);
        // A control group shows when its number is among the driver's parameters. For "0;1" the
        // host and port show, and the COM port, parity and baud rate are hidden; without a driver
        // all five groups are hidden.
        auto show = [&](const QList<QWidget *> &controls, const char *param) {
            for (QWidget *w : controls)
                w->setVisible(params.contains(QLatin1String(param)));
        };
        show(m_hostControls, "0");
        show(m_portControls, "1");
        show(m_comPortControls, "2");
        show(m_parityControls, "3");
        show(m_baudControls, "4");
        CachedCommType = commType;
    }
    CachedTerminalType = type;
}

// Both masks go through the same text function, and a null mask reads as 0. The edit methods call
// this directly after changing a mask, without the full UpdateControls.
void TForm_Terminal::updateMaskTexts()
{
    TDataSet *row = GetDataSet();
    L_MaskaRele->setText(closureRelayText(fieldInt(row, "MaskaRele")));
    L_MaskaCtecek->setText(closureRelayText(fieldInt(row, "MaskaCtecek")));
    L_Popis->setText(fieldText(row, "Popis"));
}

void TForm_Terminal::updateStatusColours()
{
    const struct {
        const char *field;
        QColor colour;
    } counters[] = {{"NeuspesnychNacteni", QColor(0xFF, 0xDA, 0xB7)},
                    {"NeuspesnychNastaveni", QColor(0xD5, 0xD6, 0xFF)},
                    {"NeuspesnychTestuSpojeni", QColor(0xFF, 0xBF, 0xBF)}};
    for (const auto &c : counters)
        if (auto *edit = findChild<TDBEdit *>(QStringLiteral("DBE_") + QLatin1String(c.field))) {
            QPalette p = edit->palette();
            // A counter of zero or null gets the application's own background back, so the colour
            // does not stay behind when the form moves to another terminal.
            p.setColor(QPalette::Base, fieldInt(GetDataSet(), c.field) != 0 ? c.colour
                                                                             : QApplication::palette().color(QPalette::Base));
            edit->setPalette(p);
        }
}

// Runs after the driver in the row has changed. UpdateControls comes first because it fills the
// type list from the new driver, and the check below reads that list.
void TForm_Terminal::driverChanged()
{
    UpdateControls();
    TDataSet *row = GetDataSet();
    if (!row->isEditing())
        return;
    const QString type = fieldText(row, "C_TerminalType");
    QStringList types;
    for (int i = 0; i < DBCB_C_TerminalType->count(); ++i)
        types << DBCB_C_TerminalType->itemText(i);
    // If the new driver offers A and B and the row holds C, both the terminal type and the
    // communication type chosen for it are cleared; a row holding B keeps both. The second
    // UpdateControls renews CachedCommTypes for the now empty type before takeOfferedCommType
    // reads it.
    if (!types.contains(type)) {
        row->fieldByName(QStringLiteral("C_TerminalType")).clear();
        row->fieldByName(QStringLiteral("C_CommType")).clear();
        UpdateControls();
    }
    takeOfferedCommType();
}

// The order counts: UpdateControls renews CachedCommTypes, from which takeOfferedCommType then
// chooses.
void TForm_Terminal::terminalTypeChanged()
{
    UpdateControls();
    takeOfferedCommType();
}

void TForm_Terminal::takeOfferedCommType()
{
    TDataSet *row = GetDataSet();
    if (!row->isEditing())
        return;
    // Null is kept apart from 0, since 0 is a communication type of its own.
    const std::optional<int> held =
        fieldNull(row, "C_CommType") ? std::nullopt : std::optional<int>(fieldInt(row, "C_CommType"));
    const std::optional<int> chosen = commTypeForChoice(CachedCommTypes, held);
    // An unchanged choice writes nothing and so needs no further update of the controls.
    if (chosen == held)
        return;
    // The field, not only the list, gets the type, so that its host and port
    // show and the row is stored with it.
    TField &field = row->fieldByName(QStringLiteral("C_CommType"));
    if (chosen)
        field.setValue(*chosen);
    else
        field.clear();
    UpdateControls();
}

// The driver's editor shows the parameters' passwords as they are: only to
// whoever may read the column (an administrator).
bool TForm_Terminal::mayReadParameters() const
{
    return TBrowserServices::instance().effectiveFieldReadRight(QStringLiteral("Terminal"), QStringLiteral("Parametry"));
}

void TForm_Terminal::EditParameters()
{
    if (!mayReadParameters())
        return;
    TDataSet *row = GetDataSet();
    // The row's driver is checked before a driver object is made from its name.
    checkTerminalDriver(*row);
    keepingFocus([&] {
        std::unique_ptr<TTerminalDriverInterface> driver =
            m_driverFactory(fieldText(row, "Driver"), false, QString(), QString(), 0,
                            TTerminalDriverInterface::defaultBrokerTimeoutMs, {});
        // Read with asString rather than fieldText: the parameters are edited and compared
        // untrimmed, so blanks at their ends count.
        QString params = row->fieldByName(QStringLiteral("Parametry")).asString();
        // Service commands reach the terminal only in maintenance.
        if (driver->editTerminalRowParams(params, *row, m_maintenance)
            && params != row->fieldByName(QStringLiteral("Parametry")).asString()) {
            if (!row->isEditing())
                row->edit();
            row->fieldByName(QStringLiteral("Parametry")).setAsString(params);
        }
    });
}

void TForm_Terminal::ReleaseTerminal()
{
    const TBrowserServices &services = TBrowserServices::instance();
    TConnection *connection = services.connection();
    const QString code = fieldText(GetDataSet(), "Kod");
    if (!services.isAdministrator() || !connection || code.isEmpty())
        return;
    // The holder is read again at the click. The button shows the state of the last
    // UpdateControls, and the program may have let the terminal go since; then there is nothing to
    // ask about.
    const std::optional<TTerminalHolder> held = TTerminalLease::row(*connection, code);
    if (!held) {
        InfoMsg(gtr("S terminálem %1 nepracuje žádný program.").arg(code));
    } else if (QuestMsg(terminalReleaseQuestion(*connection, code, *held), false)) {
        releaseTerminal(*connection, services.applicationID(), services.userName(), code);
    }
    UpdateControls();
}

void TForm_Terminal::showRelease()
{
    const TBrowserServices &services = TBrowserServices::instance();
    bool held = false;
    // The administrator test comes first, so other users' forms do not query the lease. For an
    // administrator it is queried at each UpdateControls and not cached, because a holder can come
    // and go while the form is open.
    if (services.isAdministrator() && services.connection() && !fieldNull(GetDataSet(), "Kod")) {
        try {
            held = TTerminalLease::row(*services.connection(), fieldText(GetDataSet(), "Kod")).has_value();
        } catch (const TGException &) {
            // Not offered while the database does not answer.
        }
    }
    P_UvolnitTerminal->setVisible(held);
    A_UvolnitTerminal->setEnabled(held);
}

void TForm_Terminal::TestConnection()
{
    TDataSet *row = GetDataSet();
    checkTerminalDriver(*row);
    QStringList result;
    keepingFocus([&] {
        TWaitCursorScope wait;
        // The windows are painted while the terminal is waited for; what the
        // user does meanwhile waits for the test's end.
        result = runTerminalConnectionTest(*row, TBrowserServices::instance().connection()->connectionString(),
                                           m_driverFactory,
                                           [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    });
    // Opened after the block above has ended, so the wait cursor is gone and the focus is back. An
    // empty result opens no window.
    if (!result.isEmpty())
        ShowStringListViewer(gtr("Test komunikace"), result, true, true);
}

void TForm_Terminal::EditRelayMask()
{
    TDataSet *row = GetDataSet();
    TForm_SpinaniRele dialog(this);
    dialog.SetRelayMask(fieldInt(row, "MaskaRele"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Editing starts only after the dialog is accepted; a cancelled one leaves the row untouched.
    if (!row->isEditing())
        row->edit();
    row->fieldByName(QStringLiteral("MaskaRele")).setValue(dialog.GetRelayMask());
    updateMaskTexts();
}

void TForm_Terminal::EditReaderMask()
{
    TDataSet *row = GetDataSet();
    TForm_MaskaCtecek dialog(this);
    dialog.SetReaderMask(fieldInt(row, "MaskaCtecek"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!row->isEditing())
        row->edit();
    row->fieldByName(QStringLiteral("MaskaCtecek")).setValue(dialog.GetReaderMask());
    updateMaskTexts();
}

// --- record hooks ---

void TForm_Terminal::DataSetAfterScroll()
{
    TAbstractBrowserMultiPageForm::DataSetAfterScroll();
    // Arrived at another stored terminal: what Storno puts back is as it is now.
    if (TDataSet *row = GetDataSet(); row->state() == TDataSetState::Browse && !fieldNull(row, "Kod")
                                      && fieldText(row, "Kod") != m_terminalCode)
        beginTerminal(fieldText(row, "Kod"), false);
    UpdateControls();
    // A new terminal without a code has no passage operations to read.
    if (!fieldNull(GetDataSet(), "Kod")) {
        requery(m_operaceDochazky.get());
        requery(m_operacePruchodu.get());
    }
}

void TForm_Terminal::DataSetBeforePost()
{
    TAbstractBrowserMultiPageForm::DataSetBeforePost();
    // Noted here because after the post the row is no longer in the Insert state.
    m_postingNewTerminal = GetDataSet()->state() == TDataSetState::Insert;
    noteBeforeOwnWrite();
}

void TForm_Terminal::DataSetAfterPost()
{
    TAbstractBrowserMultiPageForm::DataSetAfterPost();
    TDataSet *row = GetDataSet();
    // The staff entered before the first terminal get their access at it as
    // soon as its row is stored, whichever page or button stored it, so that
    // its first settings upload sends them.
    if (std::exchange(m_postingNewTerminal, false)) {
        // The access given is the form's own write, as the row is.
        TPersonStore(*m_sql).permitAtTheOnlyTerminal();
        beginTerminal(fieldText(row, "Kod"), true);
    } else {
        // A changed code: the terminal is still the one found (or made).
        m_terminalCode = fieldText(row, "Kod");
    }
    // For a new terminal this adds nothing: beginTerminal has just emptied the earlier snapshot
    // and noted everything the terminal holds.
    noteOwnWrite();
    if (!fieldNull(row, "Kod")) {
        requery(m_operaceDochazky.get());
        requery(m_operacePruchodu.get());
    }
    // A value just typed in is offered for further terminals without reading the distinct values
    // from the database again.
    addIfMissing(findChild<QComboBox *>(QStringLiteral("DBCB_NazevPocitace")), fieldText(row, "NazevPocitace"));
    addIfMissing(DBCB_remoteBrokerLineCode, fieldText(row, "remoteBrokerLineCode"));
    addIfMissing(findChild<QComboBox *>(QStringLiteral("DBCB_C_Host")), fieldText(row, "C_Host"));
}

void TForm_Terminal::NewRecord()
{
    TAbstractBrowserMultiPageForm::NewRecord();
    // The empty code means nothing is stored yet, so until the first post Storno has nothing to
    // remove from the database.
    beginTerminal(QString(), true);
    TDataSet *row = GetDataSet();
    if (!m_drivers.isEmpty())
        row->fieldByName(QStringLiteral("Driver")).setAsString(m_drivers.first());
    row->fieldByName(QStringLiteral("KodUrceni")).setValue(1);
    // The driver must be in the row by now: this asks it for its types, and the next call takes
    // the communication type from that answer.
    UpdateControls();
    takeOfferedCommType();
}

void TForm_Terminal::NewRecordFromCopy()
{
    // Answering no still makes a copy, but the base form's one, without the operations and groups.
    if (!QuestMsg(gtr("Vytvořit kopii terminálu včetně operací a skupin?"), true)) {
        TAbstractBrowserMultiPageForm::NewRecordFromCopy();
        return;
    }
    TWaitCursorScope wait;
    // Changes still being edited are stored first, because the copy is made from what the database
    // holds under the old code.
    PostRecord();
    TDataSet *row = GetDataSet();
    const QString old = fieldText(row, "Kod");
    if (old.isEmpty())
        return;
    // The row and its lists are copied in one transaction; the form then shows the copy.
    const QString copy = copyTerminalWithLists(*m_sql, old, QDate::currentDate());
    row->refresh();
    row->locate(QStringLiteral("Kod"), copy);
    // Arriving at the copy can run DataSetAfterScroll, which begins it as a terminal found. This
    // call marks it as made by the form, so that Storno removes it.
    beginTerminal(copy, true);
}

void TForm_Terminal::beginTerminal(const QString &code, bool made)
{
    m_terminalCode = code;
    m_terminalMade = made;
    // The notes belong to one terminal. Dropping them here puts what was stored for the previous
    // one beyond the reach of Storno.
    m_ownWrites = {};
    m_beforeOwnWrite = {};
    // What a terminal the form made holds is the form's.
    if (made && !code.isEmpty())
        m_ownWrites.note({}, TTerminalRowsSnapshot::take(*m_sql, code));
}

// A terminal without a code gives an empty snapshot, which noteOwnWrite takes as "nothing to
// compare with".
void TForm_Terminal::noteBeforeOwnWrite()
{
    m_beforeOwnWrite = m_terminalCode.isEmpty() ? TTerminalRowsSnapshot()
                                                : TTerminalRowsSnapshot::take(*m_sql, m_terminalCode);
}

void TForm_Terminal::noteOwnWrite()
{
    // The snapshot is used up, so one "before" is paired with one "after". A second call without a
    // new noteBeforeOwnWrite finds it empty and notes nothing.
    const TTerminalRowsSnapshot before = std::exchange(m_beforeOwnWrite, {});
    if (!m_terminalCode.isEmpty() && !before.isEmpty())
        m_ownWrites.note(before, TTerminalRowsSnapshot::take(*m_sql, m_terminalCode));
}

// Adds the notes to the data set's own hooks without replacing them. The hooks hold a pointer to
// this form, so the data set must not post or delete after the form is gone.
void TForm_Terminal::noteOwnWritesOf(TDataSet *dataSet)
{
    if (!dataSet)
        return;
    for (TDataSet::TNotify *hook : {&dataSet->beforePost, &dataSet->beforeDelete})
        *hook = [this, before = *hook](TDataSet &d) {
            // The earlier handler runs first. If it refuses the write by throwing, no snapshot is
            // taken.
            if (before)
                before(d);
            noteBeforeOwnWrite();
        };
    for (TDataSet::TNotify *hook : {&dataSet->afterPost, &dataSet->afterDelete})
        *hook = [this, before = *hook](TDataSet &d) {
            // What the earlier handler itself writes to the terminal's rows is in the snapshot
            // taken after it, and so counts as the form's own.
            if (before)
                before(d);
            noteOwnWrite();
        };
}

bool TForm_Terminal::hasChangesToDrop() const
{
    if (TAbstractBrowserMultiPageForm::hasChangesToDrop())
        return true;
    // A terminal the form made is itself the change once it is stored, whatever was noted; one
    // found counts only by the form's own writes.
    if (m_terminalMade)
        return !m_terminalCode.isEmpty();
    return !m_ownWrites.isEmpty();
}

void TForm_Terminal::dropChanges()
{
    // The unfinished edit is dropped first, so the undo below deals only with stored rows.
    CancelRecord();
    // Only what the form wrote, and is still as it wrote it, is undone; what
    // another user changed meanwhile stays, and the user is told what. An
    // undo the database refuses leaves the form knowing what it wrote.
    const QString code = m_terminalCode;
    if (code.isEmpty())
        return;
    if (m_terminalMade) {
        const QStringList others = m_ownWrites.removeMade(*m_sql, code);
        // Reached only if the removal did not throw, so after a refusal the notes are still there
        // for another try.
        forgetOwnWrites();
        if (!others.isEmpty())
            WarnInfoMsg(QStringLiteral("Terminál \"%1\" nebyl zrušen: jiný uživatel k němu mezitím uložil tyto "
                                       "záznamy:\r\n%2\r\nTerminál zrušte, až se s ním domluvíte, v seznamu terminálů.")
                            .arg(code, others.join(QStringLiteral("\r\n"))));
        return;
    }
    const QStringList stays = m_ownWrites.undo(*m_sql, code);
    forgetOwnWrites();
    if (!stays.isEmpty())
        WarnInfoMsg(QStringLiteral("Změny formuláře byly zrušeny kromě těchto, které mezitím změnil jiný uživatel; "
                                   "zůstávají, jak je uložil:\r\n%1\r\nChcete-li je změnit, otevřete terminál "
                                   "znovu.")
                        .arg(stays.join(QStringLiteral("\r\n"))));
}

// With the notes and the code gone, a second Storno undoes nothing twice, and hasChangesToDrop
// depends on the base form alone.
void TForm_Terminal::forgetOwnWrites()
{
    m_ownWrites = {};
    m_terminalCode.clear();
    m_terminalMade = false;
}

void TForm_Terminal::reject()
{
    // A refused undo is shown and the form stays open for another Storno.
    if (runGuarded([this] { dropChanges(); }))
        TAbstractBrowserMultiPageForm::reject();
}

void TForm_Terminal::PostRecord()
{
    TWaitCursorScope wait;
    if (TDataSet *row = GetDataSet(); row && row->isEditing()) {
        // The line code and the driver name go to a broker inside one request line.
        for (const auto &[caption, field] : {std::pair{"Kód linky", "remoteBrokerLineCode"}, std::pair{"Ovladač", "Driver"}})
            if (TField *f = row->findField(QLatin1String(field)))
                checkBrokerRequestText(gtr(caption), f->asString());
        // A schedule the unattended reader could not follow is refused here
        // rather than found out in its journal.
        TReadSchedule::parse(row->fieldByName(QStringLiteral("IntervalCteni")).asString(), std::chrono::minutes(5));
    }
    TAbstractBrowserMultiPageForm::PostRecord();
    // A row of permitted operations still being edited is stored after the terminal it belongs to,
    // so that PostRecord leaves neither pending.
    if (m_povoleneOperace->isEditing())
        m_povoleneOperace->post();
}

void TForm_Terminal::FormShowRecord()
{
    TWaitCursorScope wait;
    // Opened before the base form shows the record, since requery passes over closed data sets.
    // Those still open from an earlier showing are left as they are.
    for (TDataSet *q : {m_povoleneOperace.get(), m_nepouziteOperace.get(), m_operaceDochazky.get(),
                        m_operacePruchodu.get(), m_commTypes.get(), m_baudRates.get(), m_parities.get(),
                        m_comPorts.get(), m_operaceLook.get(), m_zamekLook.get(), m_dostupneSkupiny.get(),
                        m_dostupneOsoby.get(), m_povoleneOsoby.get()})
        if (!q->active())
            q->open();
    m_rozdeleni->first();
    TAbstractBrowserMultiPageForm::FormShowRecord();
    DBLCB_SkupinaProOpeacePruchodu->reloadItems();
    // The combo's items follow the rows of m_rozdeleni, so the row number serves as the index; -1
    // shows no group when there are none.
    DBLCB_SkupinaProOpeacePruchodu->setCurrentIndex(m_rozdeleni->isEmpty() ? -1 : m_rozdeleni->currentRow());
    // The flag marks the selection as made by the code. It is lowered again before
    // treeSelectionChanged is called by hand, which is needed because an item that is already
    // current sends no signal.
    m_changingTree = true;
    TV->setCurrentItem(TV->topLevelItem(0));
    m_changingTree = false;
    treeSelectionChanged();
    DataSetAfterScroll();
}

void TForm_Terminal::FormHideRecord()
{
    TWaitCursorScope wait;
    for (TDataSet *q : {m_operaceDochazky.get(), m_operacePruchodu.get(), m_povoleneOperace.get(),
                        m_nepouziteOperace.get(), m_commTypes.get(), m_baudRates.get(), m_parities.get(),
                        m_comPorts.get(), m_dostupneSkupiny.get(), m_dostupneOsoby.get(), m_povoleneOsoby.get()})
        if (q->active()) {
            // A list row still being edited is dropped, not stored. The two lookups m_operaceLook
            // and m_zamekLook are not in this list and stay open for the next showing.
            if (q->isEditing())
                q->cancel();
            q->close();
        }
    TAbstractBrowserMultiPageForm::FormHideRecord();
}

// Lists are read again each time their page is shown, so that changes made elsewhere appear. The
// two nested browsers are built at the first showing and then kept.
void TForm_Terminal::pageShown(QWidget *shown)
{
    if (shown == page(pgOperace)) {
        TWaitCursorScope wait;
        requery(m_povoleneOperace.get());
    } else if (shown == page(pgCasyOperaci) && !DefaultTimesList) {
        TFormData master;
        master.masterDataSet = GetDataSet();
        DefaultTimesList = EmbedBrowsers({QStringLiteral("TCSBI_ImplicitniCasyOperaci")}, {master},
                                         findChild<QWidget *>(QStringLiteral("PanelImplicitniOperace")), false);
        // The notes are hooked in once, as this branch is not entered again when the browser
        // exists. If embedding gave none, the next showing of the page tries again.
        if (DefaultTimesList)
            noteOwnWritesOf(DefaultTimesList->GetDataSet());
    } else if (shown == page(pgSpinaniRele) && !RelayClosuresList) {
        TFormData master;
        master.masterDataSet = GetDataSet();
        RelayClosuresList = EmbedBrowsers({QStringLiteral("TCSBI_SpinaniRele")}, {master}, page(pgSpinaniRele), false);
        if (RelayClosuresList)
            noteOwnWritesOf(RelayClosuresList->GetDataSet());
    } else if (shown == page(pgSkupiny)) {
        requery(m_dostupneSkupiny.get());
        requery(m_skupinyVTerminalu.get());
    } else if (shown == page(pgOsoby)) {
        requery(m_dostupneOsoby.get());
        requery(m_povoleneOsoby.get());
    }
}

void TForm_Terminal::requery(TDataSet *dataSet)
{
    // A closed data set stays closed; opening is left to FormShowRecord.
    if (dataSet && dataSet->active())
        dataSet->refresh();
}
