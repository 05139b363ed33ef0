/*
 * Shows two sortable lists on two tabs, one of database connections and one of computer
 * descriptions, and runs the actions on them. The constructor builds actions first, then the pages
 * and buttons that use them, connects the signals and finally fills both lists. The connection
 * list is read again on refresh, on return to its tab and after a connection is ended, and each
 * read replaces m_computers, which the rows refer to by index. Description edits go to
 * m_descriptions first and then to the single row concerned, and descriptionsChanged() passes on
 * its changed flag.
 */
#include "TComputerRosterDialogForm.h"

#include "DBPlatform.h"
#include "GMessags.h"
#include "TGException.h"
#include "GSysUtil.h"
#include "TComputerRoster.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both lists start sorted by the first column, the computer name. The widths set here cover two
// columns, so the caller must pass at least two headings for both to apply.
QTreeWidget *listView(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *view = new QTreeWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRootIsDecorated(false);
    view->setHeaderLabels(columns);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    view->setColumnWidth(0, 180);
    view->setColumnWidth(1, 260);
    return view;
}

// "Vytvoření nového mapování popisu".
bool askNewDescription(QWidget *owner, QString &computer, QString &description)
{
    QDialog dialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setWindowTitle(QStringLiteral("Vytvoření nového mapování popisu"));
    dialog.setFixedSize(395, 110);
    auto *computerLabel = new QLabel(QStringLiteral("Počítač"), &dialog);
    computerLabel->move(15, 15);
    auto *descriptionLabel = new QLabel(QStringLiteral("Popis"), &dialog);
    descriptionLabel->move(15, 40);
    auto *computerEdit = new QLineEdit(&dialog);
    computerEdit->setObjectName(QStringLiteral("E_Computer"));
    computerEdit->setGeometry(70, 12, 200, computerEdit->sizeHint().height());
    auto *descriptionEdit = new QLineEdit(&dialog);
    descriptionEdit->setObjectName(QStringLiteral("E_Description"));
    descriptionEdit->setGeometry(70, 37, 300, descriptionEdit->sizeHint().height());
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(100, 75, 75, 25);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Storno"), &dialog);
    cancel->setGeometry(185, 75, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    PlaceDialogOverOwner(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The output arguments are written on OK alone, so after Cancel the caller's strings are as
    // they were. The texts are passed on as typed, neither trimmed nor checked for being empty.
    computer = computerEdit->text();
    description = descriptionEdit->text();
    return true;
}

} // namespace

TComputerRosterDialogForm::TComputerRosterDialogForm(QWidget *owner, TGConfigurationContainer &descriptions,
                                                     TConnection &connection, bool administrator)
    : TAbstractForm(owner), m_container(descriptions),
      m_descriptions(std::make_unique<TComputerDescriptions>(descriptions)), m_connection(connection)
{
    setObjectName(QStringLiteral("ComputerRosterDialogForm"));
    setWindowTitle(QStringLiteral("Seznam počítačů připojených k databázi"));
    setProperty("helpContext", 1300);
    resize(600, 400);

    A_Refresh = action("A_Refresh", QStringLiteral("&Obnovit"), QStringLiteral("Obnovit seznam uživatelů připojených k databázi"));
    A_Refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    A_Close = action("A_Close", QStringLiteral("&Zavřít"), QStringLiteral("Zavřít okno"));
    A_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Disconnect = action("A_Disconnect", QStringLiteral("Přerušit aktuální spojení"),
                          QStringLiteral("Přerušit aktuální spojení s databází"));
    A_NewDescription = action("A_NewDescription", QStringLiteral("&Nový"), QStringLiteral("Vložit nové mapování popisu počítače"));
    A_NewDescription->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Insert));
    A_DeleteDescription = action("A_DeleteDescription", QStringLiteral("&Zrušit"),
                                 QStringLiteral("Zrušit aktuální mapování popisu počítače"));
    // Ending connections needs both the administrator flag and a database platform that supports
    // it. The value is worked out once and holds for the life of the dialog; without it the action
    // is hidden as well as disabled.
    const bool canDisconnect =
        administrator && ComputerRoster::canDisconnect(getDBPlatform(TDBConnectionInfo(connection)));
    A_Disconnect->setEnabled(canDisconnect);
    A_Disconnect->setVisible(canDisconnect);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    auto *computersPage = new QWidget(PageControl);
    computersPage->setObjectName(QStringLiteral("TS_Computers"));
    LV_Computers = listView(computersPage, "LV_Computers",
                            {QStringLiteral("Počítač"), QStringLiteral("Popis"), QStringLiteral("PID")});
    LV_Computers->setContextMenuPolicy(Qt::ActionsContextMenu);
    LV_Computers->addAction(A_Disconnect);
    // Runs at each change of the current row and disables the action on one of the program's own
    // connections. With no current row the action may stay enabled, which is why
    // disconnectCurrent() checks for a missing row itself. The flag is captured by value because
    // the constructor's local is gone by the time the signal arrives.
    connect(LV_Computers, &QTreeWidget::currentItemChanged, this, [this, canDisconnect] {
        const TConnectedComputer *computer = currentComputer();
        A_Disconnect->setEnabled(canDisconnect && !(computer && computer->own));
    });
    B_Refresh = button(A_Refresh, computersPage);
    B_Close = button(A_Close, computersPage);
    auto *computersButtons = new QHBoxLayout;
    computersButtons->addStretch(1);
    computersButtons->addWidget(B_Refresh);
    computersButtons->addWidget(B_Close);
    auto *computersLayout = new QVBoxLayout(computersPage);
    computersLayout->addWidget(LV_Computers, 1);
    computersLayout->addLayout(computersButtons);
    PageControl->addTab(computersPage, QStringLiteral("Aktuálně připojené počítače"));

    auto *descriptionsPage = new QWidget(PageControl);
    descriptionsPage->setObjectName(QStringLiteral("TS_Descriptions"));
    auto *title = new QLabel(QStringLiteral("Mapování popisů počítačů"), descriptionsPage);
    B_NewDescription = button(A_NewDescription, descriptionsPage);
    B_DeleteDescription = button(A_DeleteDescription, descriptionsPage);
    LV_Descriptions = listView(descriptionsPage, "LV_Descriptions", {QStringLiteral("Počítač"), QStringLiteral("Popis")});
    auto *descriptionsTop = new QHBoxLayout;
    descriptionsTop->addWidget(title, 1);
    descriptionsTop->addWidget(B_NewDescription);
    descriptionsTop->addWidget(B_DeleteDescription);
    auto *descriptionsLayout = new QVBoxLayout(descriptionsPage);
    descriptionsLayout->addLayout(descriptionsTop);
    descriptionsLayout->addWidget(LV_Descriptions, 1);
    PageControl->addTab(descriptionsPage, QStringLiteral("Mapování popisů počítačů"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);

    // The operations raise their errors, so the slots call them through runShowingEveryError
    // instead of directly.
    connect(A_Refresh, &QAction::triggered, this, [this] { runShowingEveryError([this] { fillComputers(); }); });
    connect(A_Close, &QAction::triggered, this, &QDialog::accept);
    connect(A_Disconnect, &QAction::triggered, this, [this] { runShowingEveryError([this] { disconnectCurrent(); }); });
    connect(A_NewDescription, &QAction::triggered, this,
            [this] { runShowingEveryError([this] { newDescription(); }); });
    connect(A_DeleteDescription, &QAction::triggered, this,
            [this] { runShowingEveryError([this] { deleteDescription(); }); });
    // Page 0 is the list of connections, which is read afresh on each return to it. The signal is
    // connected after both addTab calls, since adding the first tab changes the current page from
    // -1 to 0 and would start a read too early.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0)
            runShowingEveryError([this] { fillComputers(); });
    });
    // The default answer comes from the modal dialog above. As a public member it can be replaced
    // after construction, and newDescription() then uses the replacement.
    askDescription = [this](QString &computer, QString &description) {
        return askNewDescription(this, computer, description);
    };

    fillDescriptions();
    runShowingEveryError([this] { fillComputers(); });
    FormCreate();
}

// Defined here and not in the class, because unique_ptr needs the complete TComputerDescriptions
// to delete it and the form's header names it by a forward declaration.
TComputerRosterDialogForm::~TComputerRosterDialogForm() = default;

bool TComputerRosterDialogForm::descriptionsChanged() const
{
    return m_descriptions->changed();
}

// Adding the action to the form itself makes its shortcut work wherever the focus is in the
// window, and the form owns the action as its parent.
QAction *TComputerRosterDialogForm::action(const char *name, const QString &text, const QString &hint)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    addAction(a);
    return a;
}

// The object name is derived from the action's: "A_Refresh" loses its first two characters and
// becomes "B_Refresh", so action names need a two-character prefix. Text and tool tip are copied
// once, so set them on the action before calling this. A click goes through trigger(), which does
// nothing while the action is disabled.
QPushButton *TComputerRosterDialogForm::button(QAction *action, QWidget *parent)
{
    auto *b = new QPushButton(action->text(), parent);
    b->setObjectName(QStringLiteral("B_") + action->objectName().mid(2));
    b->setToolTip(action->toolTip());
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}

void TComputerRosterDialogForm::fillComputers()
{
    TWaitCursorScope wait;
    // Sorting is off during the fill, so that rows are not moved about as each one is inserted.
    LV_Computers->setSortingEnabled(false);
    LV_Computers->clear();
    // Re-sorted however the list ends, also after a database error.
    struct Sorted {
        QTreeWidget *view;
        ~Sorted() { view->setSortingEnabled(true); }
    } sorted{LV_Computers};
    // If the query raises an error, the view is already empty while m_computers keeps its former
    // content. No row is left to point into it, so currentComputer() returns null.
    m_computers = ComputerRoster::list(m_connection, m_container);
    for (qsizetype i = 0; i < m_computers.size(); ++i) {
        const TConnectedComputer &computer = m_computers[i];
        auto *item = new QTreeWidgetItem(LV_Computers, {computer.computer, computer.description, computer.pid});
        // The index into m_computers travels with the row, because sorting breaks the match
        // between the two orders. After a sort the top row may carry index 2, and
        // currentComputer() still finds the third element.
        item->setData(0, Qt::UserRole, int(i));
        if (computer.own) {
            // The administrator's own connection stands out and cannot be ended.
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int column = 0; column < 3; ++column) {
                item->setFont(column, bold);
                item->setToolTip(column, QStringLiteral("Spojení tohoto programu"));
            }
        }
    }
}

// The pointer leads into m_computers and is valid until the next fillComputers() replaces the
// list; don't keep it across a refresh.
const TConnectedComputer *TComputerRosterDialogForm::currentComputer() const
{
    const QTreeWidgetItem *item = LV_Computers->currentItem();
    if (!item)
        return nullptr;
    const int index = item->data(0, Qt::UserRole).toInt();
    // The range check guards against a row whose index no longer fits the list; such a row counts
    // as no selection.
    return index >= 0 && index < m_computers.size() ? &m_computers[index] : nullptr;
}

// Rebuilds the whole list from m_descriptions. Adding and deleting don't call it but change their
// own row, which keeps the rest of the view as it is.
void TComputerRosterDialogForm::fillDescriptions()
{
    LV_Descriptions->setSortingEnabled(false);
    LV_Descriptions->clear();
    for (const auto &[computer, description] : m_descriptions->items())
        new QTreeWidgetItem(LV_Descriptions, {computer, description});
    LV_Descriptions->setSortingEnabled(true);
}

void TComputerRosterDialogForm::newDescription()
{
    QString computer, description;
    if (!askDescription(computer, description))
        return;
    // The description is stored before the row is made, so an error raised here leaves the list
    // without a row that has nothing behind it.
    m_descriptions->add(computer, description);
    // The row shows the computer name trimmed: " PC1 " appears as "PC1", while the description
    // stays as typed. Sorting is on at this point, so the new row moves to its place by itself,
    // and it becomes the current one.
    LV_Descriptions->setCurrentItem(new QTreeWidgetItem(LV_Descriptions, {computer.trimmed(), description}));
}

// The text in the first column is the key for the removal, so that column must keep showing the
// computer name exactly as m_descriptions knows it.
void TComputerRosterDialogForm::deleteDescription()
{
    QTreeWidgetItem *item = LV_Descriptions->currentItem();
    if (!item)
        return;
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zrušit mapování popisu pro počítač: \"%1\" ?").arg(item->text(0))))
        return;
    m_descriptions->remove(item->text(0));
    // Deleting the item also takes it out of the tree. It comes after the removal, so if that
    // raises an error the row stays visible.
    delete item;
}

void TComputerRosterDialogForm::disconnectCurrent()
{
    const TConnectedComputer *computer = currentComputer();
    // The enabled state is checked again because this method is public and can be called without
    // the action. It covers both missing rights and the program's own connection.
    if (!computer || !A_Disconnect->isEnabled())
        return;
    // The argument refers to an element of m_computers, so the refill, which replaces that list,
    // has to come afterwards. When ending the connection raises an error, the refill is skipped
    // and the list stays as it was.
    ComputerRoster::disconnect(m_connection, *computer);
    fillComputers();
}
