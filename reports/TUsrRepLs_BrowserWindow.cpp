// The list-report window "Tiskové sestavy" and its name-and-type dialog. The
// rules live in TListReportList; here are the widgets and the actions' dialogs.
#include "TUsrRepLs_Browser.h"

#include "DisplayedUserName.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "ReportNameInput.h"
#include "TDateTime.h"
#include "TGException.h"
#include "TGConfigurationContainer.h"
#include "TReportTranslationForm.h"

#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Adds one choice to a filter panel. The id is more than a label: filter() casts it to the filter
// enumerations, onlySelected() compares it, and the destructor saves it in the settings, so
// renumbering a button changes both the rows listed and what older settings mean. Buttons appear
// in the order of the calls.
QRadioButton *radio(QWidget *parent, QButtonGroup *group, int id, const QString &name, const QString &caption,
                    QLayout *layout)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    group->addButton(button, id);
    layout->addWidget(button);
    return button;
}

// Copies both time stamps from the report body up to the root of the container. A missing body or
// a missing stamp gives 0. The callers run it after the designer has returned and before the
// container is handed to m_list, so the root carries what the body holds at that moment.
void copyStamps(TGConfigurationContainer &container)
{
    const TGConfigurationContainer *setting = container.currentFindElement(QStringLiteral("ReportSetting"));
    for (const QString &key : {QStringLiteral("CreateDateTime"), QStringLiteral("LastChangeDateTime")})
        container.currentSetDateTime(key, setting ? setting->currentGetDateTimeDefault(key, 0) : 0, true);
}

// Answers the "ReportSetting" element, adding an empty one when there is none, so the designers
// always get a body to write into. The container owns the element and the reference lives no
// longer than it. The columnar flag matters only when the body is created; an existing body keeps
// its own sorting.
TGConfigurationContainer &reportBody(TGConfigurationContainer &container, bool columnar)
{
    if (TGConfigurationContainer *body = container.currentFindElement(QStringLiteral("ReportSetting")))
        return *body;
    auto created = TGConfigurationContainer::Create();
    created->setIsUnSortedContainer(columnar);
    container.currentAddItem(QStringLiteral("ReportSetting"), std::move(created));
    // Looked up again because the pointer was moved into the container and "created" no longer
    // holds the body.
    return *container.currentFindElement(QStringLiteral("ReportSetting"));
}

} // namespace

// One hook shared by the whole process, handed out by reference so that it can be set and cleared.
// While it is empty the real dialog is shown; once set, it answers every call until it is reset.
std::function<bool(QString &, QString &)> &TUsrRepLs_Browser::askHook()
{
    static std::function<bool(QString &, QString &)> hook;
    return hook;
}

// The text argument is ignored, and with a hook set so is maxLength. When the dialog is cancelled,
// typeCode and reportName keep their values. The name comes back as typed, neither trimmed nor
// checked; newReport does both.
bool TUsrRepLs_Browser::askReportNameAndType(const QString &, int maxLength, QString &typeCode, QString &reportName)
{
    if (askHook())
        return askHook()(typeCode, reportName);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TSel_ReportTypeForm"));
    dialog.setWindowTitle(tr("Výběr názvu a typu sestavy"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Typ sestavy"), &dialog));
    auto *columnar = new QRadioButton(tr("Sloupcová"), &dialog);
    columnar->setObjectName(QStringLiteral("RB_Columnal"));
    auto *designed = new QRadioButton(tr("V editoru sestav"), &dialog);
    designed->setObjectName(QStringLiteral("RB_Designed"));
    (typeCode == QLatin1String("DESIGNED") ? designed : columnar)->setChecked(true);
    layout->addWidget(columnar);
    layout->addWidget(designed);
    layout->addWidget(new QLabel(tr("Název sestavy"), &dialog));
    auto *name = new QLineEdit(reportName, &dialog);
    name->setObjectName(QStringLiteral("E_ReportName"));
    name->setMaxLength(maxLength);
    layout->addWidget(name);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole)->setToolTip(tr("Potvrdit a zavřít formulář"));
    buttons->addButton(tr("&Storno"), QDialogButtonBox::RejectRole)->setToolTip(tr("Zavřít formulář bez výběru"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    typeCode = designed->isChecked() ? QStringLiteral("DESIGNED") : QStringLiteral("COLUMNAL");
    reportName = name->text();
    return true;
}

// Builds the widgets, restores the saved filters, connects the signals and only then fills the
// list. settings and dataSet are kept as references, and grid and variables as plain pointers, so
// the caller must keep them alive as long as the window; the destructor still writes to settings.
TUsrRepLs_Browser::TUsrRepLs_Browser(QWidget *owner, TGConfigurationContainer &settings,
                                     const QString &browserClassName, TDataSet &dataSet, QTableView *grid,
                                     TReportGeneratorClass generatorClass, bool formReportsOnly,
                                     const TGConfigurationContainer *variables)
    : TAbstractForm(owner), m_settings(settings), m_dataSet(dataSet), m_grid(grid),
      m_generatorClass(std::move(generatorClass)), m_variables(variables), m_list(browserClassName, formReportsOnly)
{
    setObjectName(QStringLiteral("TUsrRepLs_Browser"));
    setWindowTitle(tr("Tiskové sestavy"));
    setProperty("helpContext", 2310);
    auto *layout = new QVBoxLayout(this);

    auto *filters = new QHBoxLayout;
    m_typePanel = new QGroupBox(tr("Typ sestavy"), this);
    m_typePanel->setObjectName(QStringLiteral("P_Filter_TypSestavy"));
    auto *typeLayout = new QVBoxLayout(m_typePanel);
    m_typeGroup = new QButtonGroup(this);
    radio(m_typePanel, m_typeGroup, 0, QStringLiteral("RB_TypSestavy_Sloupcove"), tr("Sloupcové"), typeLayout);
    radio(m_typePanel, m_typeGroup, 1, QStringLiteral("RB_TypSestavy_VEditoru"), tr("V editoru"), typeLayout);
    radio(m_typePanel, m_typeGroup, 2, QStringLiteral("RB_TypSestavy_Vsechny"), tr("Všechny"), typeLayout);
    filters->addWidget(m_typePanel);
    auto *userPanel = new QGroupBox(tr("Uživatel"), this);
    userPanel->setObjectName(QStringLiteral("P_Filter_Uzivatel"));
    auto *userLayout = new QVBoxLayout(userPanel);
    m_userGroup = new QButtonGroup(this);
    radio(userPanel, m_userGroup, 0, QStringLiteral("RB_Uzivatel_Osobni"), tr("Osobní"), userLayout);
    radio(userPanel, m_userGroup, 1, QStringLiteral("RB_Uzivatel_Jiny"), tr("Jiného uživatele"), userLayout);
    // Placed between the second and third radio button, so that the user's name stands right under
    // "Jiného uživatele", the choice it belongs to.
    m_user = new QComboBox(userPanel);
    m_user->setObjectName(QStringLiteral("DBLCB_UserName"));
    userLayout->addWidget(m_user);
    radio(userPanel, m_userGroup, 2, QStringLiteral("RB_Uzivatel_Vsichni"), tr("Všichni"), userLayout);
    filters->addWidget(userPanel);
    m_mergePanel = new QGroupBox(tr(" Sloučit záznamy "), this);
    m_mergePanel->setObjectName(QStringLiteral("P_Panel_SlouceniZaznamu"));
    auto *mergeLayout = new QVBoxLayout(m_mergePanel);
    m_mergeGroup = new QButtonGroup(this);
    radio(m_mergePanel, m_mergeGroup, 0, QStringLiteral("RB_ZaznamyVybrane"), tr("Vybrané"), mergeLayout);
    radio(m_mergePanel, m_mergeGroup, 1, QStringLiteral("RB_ZaznamyZobrazene"), tr("Zobrazené"), mergeLayout);
    filters->addWidget(m_mergePanel);
    layout->addLayout(filters);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("Grid"));
    m_table->setHorizontalHeaderLabels({tr("Název sestavy"), tr("Uživatel"), tr("Typ"), tr("Veřejná")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table);

    auto *buttons = new QGridLayout;
    // Creates a button, registers it under its object name and sends its click through run(). The
    // inner lambda copies the action, since the click comes long after this constructor's locals
    // are gone.
    const auto button = [&](const QString &name, const QString &caption, const QString &hint,
                            std::function<void()> action) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        // In a dialog, Enter presses an auto-default button; switching this off keeps Enter from
        // starting an action such as delete.
        b->setAutoDefault(false);
        // The cell comes from the number of buttons registered so far, six to a row: the seventh
        // finds a size of 6 and lands in row 1, column 0. The button must therefore be placed
        // before it is inserted into m_buttons.
        buttons->addWidget(b, int(m_buttons.size()) / 6, int(m_buttons.size()) % 6);
        m_buttons.insert(name, b);
        connect(b, &QPushButton::clicked, this, [this, action] { run(action); });
    };
    button(QStringLiteral("A_NovaSestava"), tr("&Nová"), tr("Vytvořit novou sestavu"), [this] { newReport(); });
    button(QStringLiteral("A_NovaSestava_Kopie"), tr("Nová z kopie"),
           tr("Vytvořit novou sestavu jako kopii aktuálně vybrané sestavy"), [this] { newReportAsCopy(); });
    button(QStringLiteral("A_EditaceSestavy"), tr("&Editovat"), tr("Editovat aktuální sestavu"),
           [this] { editReport(); });
    button(QStringLiteral("A_PrejmenovatSestavu"), tr("Přej&menovat"), tr("Přejmenovat aktuální sestavu"),
           [this] { renameReport(); });
    button(QStringLiteral("A_ZrusitSestavu"), tr("&Zrušit"), tr("Zrušit aktuální sestavu"), [this] { deleteReport(); });
    button(QStringLiteral("A_Zavrit"), tr("&Zavřít"), tr("Zavřít formulář sestav"), [this] { reject(); });
    button(QStringLiteral("A_NahledSestavy"), tr("Ná&hled"), tr("Náhled aktuální sestavy"),
           [this] { previewCurrent(); });
    button(QStringLiteral("A_TiskSestavy"), tr("&Tisk"), tr("Tisk aktuální sestavy"), [this] { printCurrent(); });
    button(QStringLiteral("A_NacistZeSouboru"), tr("Načíst..."), tr("Načíst novou sestavu ze souboru"),
           [this] { loadFromFile(); });
    button(QStringLiteral("A_UlozitDoSouboru"), tr("Uložit..."), tr("Uložit nastavení sestavy do souboru"),
           [this] { saveToFile(); });
    button(QStringLiteral("A_TranslateReport"), tr("Překlad sestavy"), QString(), [this] { translateReport(); });
    layout->addLayout(buttons);
    // Replaces the Alt shortcut that the "&" in the caption gave this button. "&Zrušit" uses the
    // same letter and so keeps it for itself.
    m_buttons.value(QStringLiteral("A_Zavrit"))->setShortcut(Qt::Key_Escape);
    resize(760, 480);

    // The filters as they were left last time.
    // Each user by the name he is shown by, the stored name behind it.
    for (const QString &stored : m_list.users())
        m_user->addItem(displayedUserName(stored), stored);
    const QString user = m_settings.currentGetStringDefault(QStringLiteral("F_Filtr_Uzivatel"), QString());
    // The saved user is searched by the stored name, not the displayed one. If he is no longer
    // among the users of this list, the combo box stays on its first entry.
    if (!user.isEmpty() && m_user->findData(user) >= 0)
        m_user->setCurrentIndex(m_user->findData(user));
    // The saved number is clamped to the existing ids, so button() cannot return null: a stored 5
    // becomes 2 and a stored -1 becomes 0. Without a saved value the choice is 2, "Všichni".
    m_userGroup->button(qBound(0, m_settings.currentGetIntegerDefault(QStringLiteral("F_Filtr_Uzivatel_Vyber"), 2), 2))
        ->setChecked(true);
    // From a record form both panels are hidden and the merge choice is fixed to "Vybrané", so
    // onlySelected() is true. No type button gets checked, and filter() turns the resulting -1
    // into 0.
    if (formReportsOnly) {
        m_typePanel->hide();
        m_mergeGroup->button(0)->setChecked(true);
        m_mergePanel->hide();
    } else {
        m_typeGroup->button(qBound(0, m_settings.currentGetIntegerDefault(QStringLiteral("F_Filtr_TypSestavy"), 2), 2))
            ->setChecked(true);
        // The merge choice is not kept in the settings; a list window starts with "Zobrazené" each
        // time.
        m_mergeGroup->button(1)->setChecked(true);
    }
    // Connected after the filters are restored, so restoring them cannot start a refresh.
    // idClicked reports clicks only, not setChecked, which is why setFilter has to refresh by
    // itself.
    connect(m_typeGroup, &QButtonGroup::idClicked, this, [this] { refresh(); });
    connect(m_userGroup, &QButtonGroup::idClicked, this, [this] { refresh(); });
    // Picking a name does not switch the filter to that user; the list is read again only when
    // "Jiného uživatele" is already checked.
    connect(m_user, &QComboBox::currentTextChanged, this, [this] {
        if (m_userGroup->checkedId() == 1)
            refresh();
    });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { updateActions(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (currentActions().edit)
            run([this] { editReport(); });
    });
    // The grid's own menu offers the buttons' actions, as they are enabled now.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        // An empty name finds no button and becomes a separator; a misspelt one would do the same
        // without any error. The entries click the real buttons, so they share their captions,
        // enabled state and error handling through run().
        for (const char *name : {"A_NahledSestavy", "A_TiskSestavy", "", "A_NovaSestava", "A_NovaSestava_Kopie",
                                 "A_EditaceSestavy", "A_PrejmenovatSestavu", "A_TranslateReport", "",
                                 "A_ZrusitSestavu"}) {
            QPushButton *button = m_buttons.value(QLatin1String(name));
            if (!button) {
                menu.addSeparator();
                continue;
            }
            QAction *action = menu.addAction(button->text(), button, &QPushButton::click);
            action->setEnabled(button->isEnabled());
        }
        menu.exec(m_table->viewport()->mapToGlobal(at));
    });
    // A click in the "Veřejná" column flips the public flag, if the current actions allow it and
    // the user may modify this row. The row points into m_rows, which refresh replaces, so the
    // name is copied first and the row is not touched after refresh.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int, int column) {
        const TListReportRow *row = currentRow();
        if (column == 3 && row && currentActions().publicEditable && m_list.canModifyCurrentReport(*row))
            run([this, row] {
                const QString name = row->name;
                m_list.togglePublic(*row);
                refresh(name);
            });
    });
    refresh();
}

// Saves the filters for the next opening. The child widgets still exist here, because the base
// class destroys them after this body. A record form skips the type filter: none is checked there,
// and saving it would overwrite the choice made in the list window.
TUsrRepLs_Browser::~TUsrRepLs_Browser()
{
    m_settings.currentSetIntegerDefault(QStringLiteral("F_Filtr_Uzivatel_Vyber"), m_userGroup->checkedId(), 2);
    m_settings.currentSetStringDefault(QStringLiteral("F_Filtr_Uzivatel"), m_user->currentData().toString(), QString());
    if (!m_list.formReportsOnly())
        m_settings.currentSetIntegerDefault(QStringLiteral("F_Filtr_TypSestavy"), m_typeGroup->checkedId(), 2);
}

// A group with nothing checked reports -1, which becomes 0 here. The stored name behind the combo
// box entry is passed whichever user choice is checked.
TListReportFilter TUsrRepLs_Browser::filter() const
{
    return {TListReportTypeFilter(qMax(0, m_typeGroup->checkedId())),
            TListReportUserFilter(qMax(0, m_userGroup->checkedId())), m_user->currentData().toString()};
}

// Sets the widgets, then refreshes once explicitly, since setChecked does not emit idClicked. An
// empty or unknown other user leaves the combo box as it was. The enumeration values must match
// button ids 0 to 2.
void TUsrRepLs_Browser::setFilter(const TListReportFilter &filter)
{
    m_typeGroup->button(int(filter.type))->setChecked(true);
    m_userGroup->button(int(filter.user))->setChecked(true);
    if (!filter.otherUser.isEmpty() && m_user->findData(filter.otherUser) >= 0)
        m_user->setCurrentIndex(m_user->findData(filter.otherUser));
    refresh();
}

// Reads the rows by the current filter and rebuilds the table, keeping the selection by report
// name. The wanted name is select or, when that is empty, the current row's name. If it is not
// listed, the first row becomes current; an empty list has no current row. Pointers from
// currentRow() are invalid afterwards.
void TUsrRepLs_Browser::refresh(const QString &select)
{
    TWaitCursorScope wait;
    // Taken as a copy before m_rows is replaced, because currentRow() joins the old table position
    // with the old rows.
    const QString keep = select.isEmpty() && currentRow() ? currentRow()->name : select;
    m_rows = m_list.rows(filter());
    // Keeps currentCellChanged from running updateActions while the table and m_rows are out of
    // step. The block lasts to the end of the method, so updateActions is called directly below.
    const QSignalBlocker block(m_table);
    m_table->setRowCount(int(m_rows.size()));
    int current = m_rows.empty() ? -1 : 0;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const TListReportRow &row = m_rows[size_t(i)];
        QString shown = row.name;
        // A designed report is shown under its translated name, which costs one load of its
        // container per row. Only the cell text changes: selection, renaming and running go on
        // using row.name.
        if (row.typeCode == QLatin1String("DESIGNED")) {
            TGConfigurationContainer container;
            m_list.loadContainer(row, container);
            shown = TListReportList::translatedName(row, container);
        }
        const bool designed = row.typeCode == QLatin1String("DESIGNED");
        const QStringList cells{shown, displayedUserName(row.user), designed ? tr("V editoru") : tr("Sloupcová"), QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == 3)
                item->setCheckState(row.isPublic == 1 ? Qt::Checked : Qt::Unchecked);
            if (row.isModified)
                item->setForeground(QColor(128, 0, 0));
            m_table->setItem(i, c, item);
        }
        // The search does not stop at the first match, so if two users' reports share the name,
        // the last one listed becomes current.
        if (row.name == keep)
            current = i;
    }
    m_table->setCurrentCell(current, 0);
    updateActions();
}

// Table row i is m_rows[i], which holds only while the table is not sorted on its own. The pointer
// is valid until the next refresh, so actions that open a dialog and then store work on a copy of
// the row. The check of m_table covers calls made before the table exists.
const TListReportRow *TUsrRepLs_Browser::currentRow() const
{
    const int row = m_table ? m_table->currentRow() : -1;
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

// Compares the stored name, not the translated one in the cell. An unknown name leaves the current
// row unchanged, and of several equal names the last one wins.
void TUsrRepLs_Browser::selectReport(const QString &name)
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].name == name)
            m_table->setCurrentCell(i, 0);
    updateActions();
}

// Each name listed here must be registered in the constructor, as a missing one would be a null
// button. "A_Zavrit" is left out on purpose of being available at any time.
void TUsrRepLs_Browser::updateActions()
{
    const TListReportActions a = currentActions();
    const std::pair<const char *, bool> states[] = {
        {"A_NovaSestava", a.newReport},  {"A_NovaSestava_Kopie", a.newAsCopy}, {"A_EditaceSestavy", a.edit},
        {"A_PrejmenovatSestavu", a.rename}, {"A_ZrusitSestavu", a.remove},   {"A_NahledSestavy", a.preview},
        {"A_TiskSestavy", a.print},      {"A_NacistZeSouboru", a.load},      {"A_UlozitDoSouboru", a.save},
        {"A_TranslateReport", a.translate}};
    for (const auto &[name, enabled] : states)
        m_buttons.value(QLatin1String(name))->setEnabled(enabled);
}

bool TUsrRepLs_Browser::onlySelected() const
{
    return m_mergeGroup->checkedId() == 0;
}

// Clicks, the context menu, double clicks and the public flag all come through here, so errors are
// shown and the buttons are brought up to date afterwards. A public action called directly
// bypasses this, and its exception goes to the caller.
void TUsrRepLs_Browser::run(const std::function<void()> &action)
{
    runShowingEveryError(action);
    updateActions();
}

bool TUsrRepLs_Browser::askNewName(const QString &caption, QString &name, const QString &restart)
{
    return askNewReportName(this, caption, name, restart, [this](const QString &n) { return m_list.nameError(n); });
}

// Makes a new generator for each call and lets it work directly on the body inside the container,
// so no result has to be copied back. The caller must store the container itself, and only if the
// answer allows it. m_grid may be null here when the window was opened from a record form.
bool TUsrRepLs_Browser::design(TGConfigurationContainer &container, bool columnar, const QString &name, bool canSave)
{
    auto generator = m_generatorClass();
    if (columnar)
        return generator->designColumnarReport(m_dataSet, name, reportBody(container, true), m_grid, onlySelected(),
                                               true, m_variables, canSave, nullptr);
    return generator->designReport(m_dataSet, name, reportBody(container, false), m_grid, onlySelected(), m_variables,
                                   canSave, nullptr);
}

// Asks for a name, opens the designer on an empty body and adds the row only if the designer
// reports a save; cancelling at either step leaves the list untouched. A record form asks for the
// name alone, so its type stays "DESIGNED".
void TUsrRepLs_Browser::newReport()
{
    const bool mayEdit = currentActions().newReport;
    QString type = QStringLiteral("DESIGNED");
    const QString initial = tr("Nová sestava");
    QString name = initial;
    for (;;) {
        bool confirmed;
        if (m_list.formReportsOnly())
            confirmed = Input(this, tr("Nová sestava"), tr("Název sestavy") + QLatin1Char(':'), kReportNameMax, name);
        else
            confirmed = askReportNameAndType(QString(), kReportNameMax, type, name);
        if (!confirmed)
            return;
        const QString error = m_list.nameError(name);
        if (error.isEmpty())
            break;
        ErrorMsg(error);
        // A refused name goes back to the default text, while the type chosen in the dialog is
        // kept for the next round.
        name = initial;
    }
    name = name.trimmed();
    const bool columnar = type != QLatin1String("DESIGNED");
    TGConfigurationContainer container;
    container.currentSetString(QStringLiteral("ReportTypeCode"), type, true);
    if (!design(container, columnar, name, mayEdit))
        return;
    copyStamps(container);
    m_list.appendReport(name, type, container);
    refresh(name);
}

void TUsrRepLs_Browser::newReportAsCopy()
{
    const TListReportRow *row = currentRow();
    if (!row)
        return;
    // Copied by value, since the dialogs below run their own event loops and a refresh meanwhile
    // would replace m_rows.
    const TListReportRow source = *row;
    QString name = source.name;
    if (!askNewName(tr("Nová sestava"), name, source.name))
        return;
    name = name.trimmed();
    TGConfigurationContainer container;
    m_list.loadContainer(source, container);
    const bool columnar = isColumnar(source.typeCode);
    // Must come before design(): an old definition lies at the root, so reportBody would find no
    // "ReportSetting" and open an empty body instead.
    if (columnar)
        convertOldColumnarReport(container);
    // Saving is allowed even if the user may not modify the source, because the result goes into a
    // new row.
    const bool saved = design(container, columnar, name, true);
    // A designed copy is kept whatever the designer answers; a columnar one only when its editor saved it.
    if (columnar && !saved)
        return;
    // The type is written anew instead of copied, so a source row with an empty type code, which
    // counts as columnar, gives a copy marked "COLUMNAL".
    const QString type = columnar ? QStringLiteral("COLUMNAL") : QStringLiteral("DESIGNED");
    container.currentSetString(QStringLiteral("ReportTypeCode"), type, true);
    copyStamps(container);
    m_list.appendReport(name, type, container);
    refresh(name);
}

// The designer also opens for a report the user may not modify, with canSave false. What
// loadContainer returns must be kept until storeReport, which needs it together with the changed
// container.
void TUsrRepLs_Browser::editReport()
{
    const TListReportRow *row = currentRow();
    if (!row || !currentActions().edit)
        return;
    const TListReportRow current = *row;
    TGConfigurationContainer container;
    TRowAsRead loaded = m_list.loadContainer(current, container);
    const bool columnar = isColumnar(current.typeCode);
    if (columnar)
        convertOldColumnarReport(container);
    if (!design(container, columnar, current.name, m_list.canModifyCurrentReport(current)))
        return;
    copyStamps(container);
    m_list.storeReport(loaded, container);
    refresh(current.name);
}

void TUsrRepLs_Browser::renameReport()
{
    const TListReportRow *row = currentRow();
    if (!row || !currentActions().rename)
        return;
    const TListReportRow current = *row;
    QString name = current.name;
    if (!askReportRename(this, current.name, name, [this](const QString &n) { return m_list.nameError(n); }))
        return;
    m_list.renameReport(current, name);
    // The name is trimmed for the search, as refresh compares it exactly with the names in the
    // list.
    refresh(name.trimmed());
}

void TUsrRepLs_Browser::deleteReport()
{
    const TListReportRow *row = currentRow();
    if (!row || !currentActions().remove)
        return;
    const TListReportRow current = *row;
    if (!QuestMsg(tr("Opravdu si přejete zrušit sestavu s názvem: \"%1\" ?").arg(current.name)))
        return;
    m_list.deleteReport(current);
    // No name is given, so refresh looks for the deleted one. It is normally gone and the first
    // row becomes current, unless another user's report of the same name is listed.
    refresh();
}

// Passes on the browser class and the report name, not the row or its container, so the report is
// looked up and loaded anew for each run.
void TUsrRepLs_Browser::previewCurrent()
{
    if (const TListReportRow *row = currentRow())
        previewReport(m_list.browserClassName(), row->name, m_dataSet, m_grid, onlySelected(), m_generatorClass,
                      m_variables);
}

void TUsrRepLs_Browser::printCurrent()
{
    if (const TListReportRow *row = currentRow())
        printReport(m_list.browserClassName(), row->name, m_dataSet, m_grid, onlySelected(), m_generatorClass,
                    m_variables, true, -1, 1);
}

// A file name given by the caller is used exactly as it is, with no dialog and no added suffix.
void TUsrRepLs_Browser::saveToFile(const QString &fileName)
{
    const TListReportRow *row = currentRow();
    if (!row)
        return;
    QString file = fileName;
    if (file.isEmpty()) {
        // The dialog asks before it overwrites a file.
        file = QFileDialog::getSaveFileName(this, tr("Uložení nastavení sestavy"), row->name + QStringLiteral(".rst"),
                                            tr("Soubory s nastavením sestav") + QStringLiteral(" (*.rst);;") +
                                                tr("Všechny soubory") + QStringLiteral(" (*)"));
        if (file.isEmpty())
            return;
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".rst");
    }
    TWaitCursorScope wait;
    TGConfigurationContainer container;
    m_list.loadContainer(*row, container);
    // Converts only the copy in memory; the row itself keeps its old form, as nothing is stored
    // back.
    if (isColumnar(row->typeCode))
        convertOldColumnarReport(container);
    saveReportToFile(file, container, m_list.browserClassName(), row->isPublic);
}

void TUsrRepLs_Browser::loadFromFile(const QString &fileName)
{
    QString file = fileName;
    if (file.isEmpty()) {
        file = QFileDialog::getOpenFileName(
            this, tr("Cesta k souboru nastavení sestavy"),
            m_settings.currentGetStringDefault(QStringLiteral("OpenInitialDir"), QString()),
            tr("Soubory s nastavením sestav") + QStringLiteral(" (*.rst);;") + tr("Všechny soubory") +
                QStringLiteral(" (*)"));
        if (file.isEmpty())
            return;
    }
    const QFileInfo info(file);
    // The folder is remembered as soon as a file is chosen, even if the name is then cancelled or
    // the file cannot be loaded.
    m_settings.currentSetStringDefault(QStringLiteral("OpenInitialDir"), info.absolutePath(), QString());
    QString initial = info.fileName();
    // The proposed name is the file name without its last suffix in any letter case:
    // "Faktury.2.RST" gives "Faktury.2". Each occurrence of that suffix is removed, so "a.rst.rst"
    // gives "a".
    if (!info.suffix().isEmpty())
        initial.remove(QLatin1Char('.') + info.suffix(), Qt::CaseInsensitive);
    QString name = initial;
    if (!askNewName(tr("Načtení nové sestavy"), name, initial))
        return;
    TGConfigurationContainer container;
    QString type;
    int isPublic = 0;
    // Comes before appendReport, so a file that raises an error here adds no row. Type and public
    // flag are taken from the file, not asked for.
    loadReportFromFile(file, m_list.browserClassName(), container, type, isPublic);
    m_list.appendReport(name.trimmed(), type, container, isPublic);
    refresh(name.trimmed());
}

void TUsrRepLs_Browser::translateReport()
{
    const TListReportRow *row = currentRow();
    if (!row || !currentActions().translate)
        return;
    const TListReportRow current = *row;
    TGConfigurationContainer container;
    TRowAsRead loaded = m_list.loadContainer(current, container);
    // An exact comparison, unlike isColumnar: a row with an empty type code is refused too.
    if (current.typeCode != QLatin1String("DESIGNED"))
        throw TGException(tr("Překládat se mohou pouze sestavy vytvořené v editoru sestav!"));
    // Edits the body in place and keeps the editor's own settings under "TranslationForm" in the
    // window's container. Nothing is stored when it answers false. copyStamps is not called, so
    // the stamps at the root stay as they were loaded.
    if (!TReportTranslationForm::editReportTranslation(this, *m_settings.setContext(QStringLiteral("TranslationForm"), true),
                                                       reportBody(container, false), current.name, QString()))
        return;
    m_list.storeReport(loaded, container);
    refresh(current.name);
}
