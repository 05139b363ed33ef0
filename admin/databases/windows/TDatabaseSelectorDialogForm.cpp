/*
 * Shows the registered databases as rows of a tree and turns the user's choices into calls on
 * m_selector, which holds the list. Actions carry the enabled state, buttons mirror it, and each
 * operation takes its target from the selected row by name. After a change the rows are read again
 * from m_selector, either all of them or just the edited one. Row numbers must therefore keep
 * matching the order of the selector's items and names. A successful connection is the one
 * operation that closes the dialog with OK.
 */
#include "TDatabaseSelectorDialogForm.h"

#include "BesideWindows.h"
#include "GMessags.h"
#include "TGException.h"
#include "GSysUtil.h"
#include "TConnectionDialogForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QIcon platformIcon(const QString &icon, const QStyle *style)
{
    // The icon name is compared exactly, case included, so an unlisted or differently written name
    // falls through to the blank icon.
    if (icon == QLatin1String("SQLite"))
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    if (icon == QLatin1String("Firebird"))
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    if (icon == QLatin1String("Oracle"))
        return style->standardIcon(QStyle::SP_DriveCDIcon);
    if (icon == QLatin1String("Other"))
        return style->standardIcon(QStyle::SP_FileIcon);
    // No icon, but the names stay in line with those that have one.
    QPixmap blank(16, 16);
    // A new QPixmap has undefined contents, so without the fill the placeholder could show stray
    // pixels.
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

TDatabaseSelectorDialogForm::TDatabaseSelectorDialogForm(QWidget *owner, TGConfigurationContainer &listContainer,
                                                         bool offerToCreateFile, bool administrator, bool maintenance,
                                                         bool fileByDefault)
    : TAbstractForm(owner),
      m_selector(listContainer, offerToCreateFile,
                 {[](const QString &question) { return QuestMsg(question, false); },
                  [](const QString &message) { ErrorMsg(message); },
                  [](const std::function<void()> &work) {
                      // A server slow to answer: the windows are painted meanwhile.
                      TWaitCursorScope wait;
                      // The wait cursor is scoped to this callback, so it goes away when the work
                      // returns or throws.
                      runBesideWindows(work, true);
                  }}),
      m_administrator(administrator), m_maintenance(maintenance), m_fileByDefault(fileByDefault)
{
    setObjectName(QStringLiteral("DatabaseSelectorDialogForm"));
    setWindowTitle(QStringLiteral("Výběr akt. databáze"));
    setProperty("helpContext", 1270);
    resize(720, 360);

    A_New = action("A_New", QStringLiteral("&Nová databáze"), QStringLiteral("Vyvořit novou registraci databáze"));
    A_SetUp = action("A_SetUp", QStringLiteral("Parametry &databáze"),
                     QStringLiteral("Nastavení parametrů aktuální databáze"));
    A_Delete = action("A_Delete", QStringLiteral("&Zrušit databázi"), QStringLiteral("Zrušit aktuální registraci databáze"));
    A_Connect = action("A_Connect", QStringLiteral("&Připojit "), QStringLiteral("Zavřít formulář a připojit aktuální databázi "));
    A_Cancel = action("A_Cancel", QStringLiteral("&Storno"), QStringLiteral("Zavřít formulář"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // This action gets no button and is reached only by its shortcuts. It is not disabled for
    // ordinary users either, so editConnectionString checks the rights itself.
    A_ConnectionString = action("A_ConnectionString", QString(), QString());
    A_ConnectionString->setShortcuts({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C),
                                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)});
    A_ConnectionString->setShortcutContext(Qt::WindowShortcut);
    // Connecting and cancelling stay available to everyone. The buttons created below copy this
    // state.
    for (QAction *a : {A_New, A_SetUp, A_Delete})
        a->setEnabled(administrator);

    L_Title = new QLabel(QStringLiteral("Seznam databází"), this);
    L_Title->setObjectName(QStringLiteral("L_Title"));
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({QStringLiteral("Název"), QStringLiteral("Druh databáze"), QStringLiteral("Zdroj dat"),
                               QStringLiteral("Katalog"), QStringLiteral("Umístění")});
    ListView->header()->resizeSection(0, 160);
    ListView->header()->resizeSection(2, 260);

    auto *buttons = new QVBoxLayout;
    B_New = button(A_New);
    B_SetUp = button(A_SetUp);
    B_Delete = button(A_Delete);
    B_Connect = button(A_Connect);
    B_Cancel = button(A_Cancel);
    for (QPushButton *b : {B_New, B_SetUp, B_Delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(B_Connect);
    buttons->addWidget(B_Cancel);
    B_Connect->setDefault(true);

    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(L_Title);
    listColumn->addWidget(ListView, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(listColumn, 1);
    layout->addLayout(buttons);

    connect(A_New, &QAction::triggered, this, [this] { runShowingEveryError([this] { newDatabase(); }); });
    connect(A_SetUp, &QAction::triggered, this, [this] { runShowingEveryError([this] { setUpDatabase(); }); });
    connect(A_Delete, &QAction::triggered, this, [this] { runShowingEveryError([this] { deleteDatabase(); }); });
    connect(A_Connect, &QAction::triggered, this, [this] { runShowingEveryError([this] { connectDatabase(); }); });
    connect(A_Cancel, &QAction::triggered, this, &QDialog::reject);
    connect(A_ConnectionString, &QAction::triggered, this,
            [this] { runShowingEveryError([this] { editConnectionString(); }); });
    // Going through the action rather than calling connectDatabase directly keeps the double click
    // subject to the same enabled state and error handling as the button.
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { A_Connect->trigger(); });

    // The three questions are public members filled with real windows here, so a caller can
    // replace them once the form is constructed, before an operation runs.
    askName = [this](QString &name) {
        return Input(this, QStringLiteral("Vytvoření nové databáze"), QStringLiteral("Zadejte název nové databáze:"),
                     200, name);
    };
    editConnection = [this](const QString &connectionString) {
        return TConnectionDialogForm::edit(this, connectionString, m_fileByDefault);
    };
    askConnectionString = [this](QString &text) {
        return Input(this, QStringLiteral("Nastavení parametrů aktuální databáze"), QStringLiteral("Connection string"),
                     0, text);
    };

    {
        // The inner scope ends the wait cursor once the rows are filled, before FormCreate runs.
        TWaitCursorScope wait;
        fillList();
    }
    FormCreate();
}

QAction *TDatabaseSelectorDialogForm::action(const char *name, const QString &text, const QString &hint)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    // Qt activates a shortcut only for an action that belongs to a widget, so without this call
    // A_ConnectionString could not be reached at all.
    addAction(a);
    return a;
}

QPushButton *TDatabaseSelectorDialogForm::button(QAction *action)
{
    auto *b = new QPushButton(action->text(), this);
    // The two-character prefix is swapped, so the action "A_New" gives the button "B_New". Action
    // names must keep a prefix of that length.
    b->setObjectName(QStringLiteral("B_") + action->objectName().mid(2));
    b->setToolTip(action->toolTip());
    b->setEnabled(action->isEnabled());
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    // Only the enabled state follows the action later. The text and the tool tip are copied once,
    // so changing them on the action leaves the button as it was.
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
}

void TDatabaseSelectorDialogForm::updateItem(QTreeWidgetItem *item, const TDatabaseListItem &data)
{
    // The column order must match the header labels set in the constructor. Column 0 also
    // identifies the row, because selectedName reads the database name back from it.
    item->setText(0, data.name);
    item->setText(1, data.provider);
    item->setText(2, data.dataSource);
    item->setText(3, data.initialCatalog);
    item->setText(4, data.location);
    item->setIcon(0, platformIcon(data.icon, style()));
    item->setData(0, Qt::UserRole, data.icon);
}

void TDatabaseSelectorDialogForm::fillList()
{
    ListView->setUpdatesEnabled(false);
    // Clearing deletes the old items, so no QTreeWidgetItem pointer may be kept across a refill.
    // The new items are appended in the order of items(), which is what makes a selector index
    // usable as a row number.
    ListView->clear();
    for (const TDatabaseListItem &data : m_selector.items())
        updateItem(new QTreeWidgetItem(ListView), data);
    ListView->setUpdatesEnabled(true);
    selectRow(m_selector.selectedIndex());
}

QString TDatabaseSelectorDialogForm::selectedName() const
{
    const QTreeWidgetItem *item = ListView->currentItem();
    // Qt can keep a current item that is not selected. Such a row counts as no choice, and the
    // operations take the empty name as a reason to do nothing.
    return item && item->isSelected() ? item->text(0) : QString();
}

void TDatabaseSelectorDialogForm::selectRow(int row)
{
    // A negative row or one past the end gives a null item, which clears the current item instead
    // of failing.
    QTreeWidgetItem *item = row >= 0 ? ListView->topLevelItem(row) : nullptr;
    ListView->setCurrentItem(item);
    if (item) {
        item->setSelected(true);
        ListView->scrollToItem(item);
    }
}

void TDatabaseSelectorDialogForm::newDatabase()
{
    // The operations are public and can be called without their disabled actions, so the right is
    // checked again here.
    if (!m_administrator)
        return;
    QString name = m_lastName;
    for (;;) {
        if (!askName(name))
            return;
        // The name is remembered before it is checked. A refused name therefore comes back in the
        // next question for correction, while Cancel keeps the previously confirmed one.
        m_lastName = name;
        const QString error = m_selector.newNameError(name);
        if (error.isEmpty())
            break;
        ErrorMsg(error);
    }
    m_selector.addDatabase(name);
    fillList();
    selectRow(int(m_selector.names().indexOf(name)));
}

void TDatabaseSelectorDialogForm::setUpDatabase()
{
    const QString name = selectedName();
    if (!m_administrator || name.isEmpty())
        return;
    const std::optional<QString> edited = editConnection(m_selector.parameters(name).getConnectionString());
    // Cancel gives no value and a refused change gives false. In both cases the row stays as it
    // is.
    if (!edited || !m_selector.setConnectionString(name, *edited))
        return;
    // Only the edited row is rewritten, which keeps the selection and the scroll position that a
    // full refill would reset.
    const int row = int(m_selector.names().indexOf(name));
    updateItem(ListView->topLevelItem(row), m_selector.items()[size_t(row)]);
}

void TDatabaseSelectorDialogForm::deleteDatabase()
{
    const QString name = selectedName();
    if (!m_administrator || name.isEmpty())
        return;
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zrušit databázi s názvem: \"%1\" ?").arg(name), false))
        return;
    // The returned row counts in the shortened list, so the tree must be refilled before it is
    // selected.
    const int row = m_selector.removeDatabase(name);
    fillList();
    selectRow(row);
}

void TDatabaseSelectorDialogForm::connectDatabase()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    const QString connectionString = m_selector.connect(name);
    // An empty string means that no connection was made, and the dialog stays open for another
    // choice.
    if (connectionString.isEmpty())
        return;
    // Both results are set before accept(), so they are ready when the modal call returns, and a
    // failed attempt never changes them.
    m_connectedName = name;
    m_connectedString = connectionString;
    accept();
}

void TDatabaseSelectorDialogForm::editConnectionString()
{
    const QString name = selectedName();
    if (name.isEmpty() || !m_maintenance || !m_administrator)
        return;
    const QString stored = m_selector.parameters(name).getConnectionString();
    // The masked text is kept for comparison, so confirming it unchanged writes nothing.
    const QString shown = maskedConnectionString(stored);
    QString text = shown;
    if (!askConnectionString(text) || text == shown)
        return;
    // The stored string is passed along because the edited text holds only masks where the
    // passwords were. Saving the text directly would replace the passwords with their masks.
    if (!m_selector.setConnectionString(name, unmaskedConnectionString(text, stored)))
        return;
    const int row = int(m_selector.names().indexOf(name));
    updateItem(ListView->topLevelItem(row), m_selector.items()[size_t(row)]);
}
