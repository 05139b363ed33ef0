// Journeys through the program about its databases: the first start on an
// empty folder, a second start, a Firebird database added through the
// database selector and built at its first use, /ML: opening exactly the
// firm chosen, switching between the databases from the main window, and the
// move from the default file to a server through the connection dialog.

#include "ProgramRun.h"

#include "ConnectionRows.h"
#include "FirebirdDatabase.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TConnectionDialogForm.h"
#include "TConnectionSettings.h"
#include "TDatabaseSelectorDialogForm.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>
#include <QUuid>
#include <algorithm>

namespace {

class DatabaseJourney : public ProgramRun {
protected:
    // Fills the connection dialog with a connection string and confirms it.
    static void fillConnectionDialog(QWidget *dialog, const QString &connectionString)
    {
        auto *form = qobject_cast<TConnectionDialogForm *>(dialog);
        ASSERT_TRUE(form);
        const TConnectionSettings s = TConnectionSettings::fromConnectionString(connectionString);
        form->CB_Kind->setCurrentIndex(int(s.kind));
        form->E_File->setText(s.file);
        form->E_Host->setText(s.host);
        form->E_Port->setText(s.port);
        form->E_Database->setText(s.database);
        form->E_User->setText(s.user);
        form->E_Password->setText(s.password);
        form->B_OK->click();
    }

    // In the selector: registers a database under the name with the
    // connection string through its dialogs; connects to it when asked.
    void registerInSelector(QWidget *dialog, const QString &name, const QString &connectionString, bool connect)
    {
        auto *selector = qobject_cast<TDatabaseSelectorDialogForm *>(dialog);
        ASSERT_TRUE(selector);
        ASSERT_TRUE(selector->A_New->isEnabled()) << "the first database can be added";
        onNextModal(QStringLiteral("QDialog"), [name](QWidget *input) {
            input->findChild<QLineEdit *>(QStringLiteral("EditText"))->setText(name);
            qobject_cast<QDialog *>(input)->accept();
        });
        selector->A_New->trigger();
        ASSERT_EQ(selector->selectedName(), name);
        onNextModal(QStringLiteral("ConnectionDialogForm"),
                    [connectionString](QWidget *form) { fillConnectionDialog(form, connectionString); });
        selector->A_SetUp->trigger();
        if (connect)
            selector->A_Connect->trigger();
        else
            selector->A_Cancel->trigger();
    }

    // Chooses a listed database in the selector and connects.
    static void connectInSelector(QWidget *dialog, const QString &name)
    {
        auto *selector = qobject_cast<TDatabaseSelectorDialogForm *>(dialog);
        ASSERT_TRUE(selector);
        const QList<QTreeWidgetItem *> found = selector->ListView->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        selector->ListView->setCurrentItem(found.first());
        found.first()->setSelected(true);
        selector->A_Connect->trigger();
    }

    QString openDatabase() const
    {
        const TConnectionString cs(module->connection().connectionString());
        return module->connection().isSQLite() ? QFileInfo(cs.value(QStringLiteral("Data Source"))).fileName()
                                               : QStringLiteral("Firebird");
    }
    static int rows(TConnection &c, const QString &table)
    {
        QSqlQuery q(c.database());
        q.exec(QStringLiteral("select count(*) from ") + table);
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString firebird() const { return connectionString; }
};

TEST_P(DatabaseJourney, FirstStartThenAFirebirdFirmChosenInTheSelectorAndOnTheCommandLine)
{
    // The first start on an empty folder makes data.db beside the program.
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    const QString dataDb = programFolder() + QStringLiteral("/data.db");
    EXPECT_TRUE(QFileInfo(dataDb).isFile());
    ASSERT_TRUE(module->connection().connected());
    EXPECT_EQ(openDatabase(), QStringLiteral("data.db"));
    EXPECT_GT(rows(module->connection(), SystemTableNames::SYS_DDEF), 0);
    stop();

    // The second start asks nothing.
    takeMessages();
    ASSERT_TRUE(start());
    EXPECT_TRUE(module->connection().connected());
    EXPECT_EQ(takeMessages(), QStringList());

    // With the list empty the switch is offered, and the first database is
    // added in it: an empty Firebird database, built at its first use.
    ASSERT_TRUE(commandOffered(QStringLiteral("A_VyberDatabaze")));
    onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *dialog) {
        registerInSelector(dialog, QStringLiteral("Firma FB"), firebird(), true);
    });
    ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
    ASSERT_TRUE(running()) << takeMessages().join(u'\n').toStdString();
    ASSERT_TRUE(module->connection().connected()) << takeMessages().join(u'\n').toStdString();
    EXPECT_EQ(openDatabase(), QStringLiteral("Firebird"));
    EXPECT_GT(rows(module->connection(), SystemTableNames::SYS_DDEF), 0) << "the tables were made";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kvorix - [Firma FB]"));
    EXPECT_TRUE(QFileInfo(databaseListFile()).isFile());

    // The default file joins the list under a name of its own.
    onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *dialog) {
        registerInSelector(dialog, QStringLiteral("Firma SQL"),
                           QStringLiteral("Provider=SQLite;Data Source=") + dataDb, false);
    });
    ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
    EXPECT_EQ(openDatabase(), QStringLiteral("Firebird")) << "cancelled: still on the server";
    stop();

    // /ML: with a name opens exactly that firm, whatever was open last.
    ASSERT_TRUE(start({QStringLiteral("/ML:Firma SQL")}));
    EXPECT_EQ(openDatabase(), QStringLiteral("data.db"));
    EXPECT_FALSE(commandOffered(QStringLiteral("A_VyberDatabaze")));
    stop();
    takeMessages();
    ASSERT_TRUE(start({QStringLiteral("/ML:Firma FB")}));
    EXPECT_EQ(openDatabase(), QStringLiteral("Firebird"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kvorix - [Firma FB]"));
    for (const QString &m : takeMessages())
        EXPECT_FALSE(m.contains(QStringLiteral("první start"))) << m.toStdString();
    stop();

    // An empty /ML: opens the selector before the connection; the firm
    // chosen there is the one opened, of either platform.
    for (const QString &firm : {QStringLiteral("Firma SQL"), QStringLiteral("Firma FB"), QStringLiteral("Firma SQL")}) {
        SCOPED_TRACE(firm.toStdString());
        onNextModal(QStringLiteral("DatabaseSelectorDialogForm"),
                    [&](QWidget *dialog) { connectInSelector(dialog, firm); });
        ASSERT_TRUE(start({QStringLiteral("/ML:")}));
        EXPECT_EQ(openDatabase(), firm == QLatin1String("Firma FB") ? QStringLiteral("Firebird") : QStringLiteral("data.db"));
        stop();
    }
}

TEST_P(DatabaseJourney, SwitchingBetweenFirmsFromTheMainWindow)
{
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    const QString dataDb = programFolder() + QStringLiteral("/data.db");
    onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *dialog) {
        registerInSelector(dialog, QStringLiteral("Firma SQL"),
                           QStringLiteral("Provider=SQLite;Data Source=") + dataDb, false);
    });
    ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
    onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *dialog) {
        registerInSelector(dialog, QStringLiteral("Firma FB"), firebird(), true);
    });
    ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
    ASSERT_EQ(openDatabase(), QStringLiteral("Firebird"));

    // Back and forth with a list window open: each switch reopens the
    // windows on the database chosen, and the window answers.
    ASSERT_TRUE(command(QStringLiteral("A_Osoby")));
    for (const QString &firm : {QStringLiteral("Firma SQL"), QStringLiteral("Firma FB"), QStringLiteral("Firma SQL")}) {
        SCOPED_TRACE(firm.toStdString());
        onNextModal(QStringLiteral("DatabaseSelectorDialogForm"),
                    [&](QWidget *dialog) { connectInSelector(dialog, firm); });
        ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
        ASSERT_TRUE(running());
        EXPECT_EQ(openDatabase(), firm == QLatin1String("Firma FB") ? QStringLiteral("Firebird") : QStringLiteral("data.db"));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Kvorix - [") + firm + u']');
        QCoreApplication::processEvents();
    }
    for (const QString &m : takeMessages())
        EXPECT_FALSE(m.startsWith(QStringLiteral("Chyba"))) << m.toStdString();
}

TEST_P(DatabaseJourney, TheDefaultFileMovesToAServerThroughTheConnectionDialogAndBack)
{
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    const QString dataDb = programFolder() + QStringLiteral("/data.db");
    ASSERT_EQ(openDatabase(), QStringLiteral("data.db"));

    // The connection dialog is offered on the database file too; the empty
    // server database it names is built as the program connects.
    onNextModal(QStringLiteral("ConnectionDialogForm"), [&](QWidget *form) { fillConnectionDialog(form, firebird()); });
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniParametruDatabaze")));
    ASSERT_TRUE(running());
    ASSERT_EQ(openDatabase(), QStringLiteral("Firebird")) << takeMessages().join(u'\n').toStdString();
    EXPECT_GT(rows(module->connection(), SystemTableNames::SYS_DDEF), 0);
    stop();

    // The configuration beside the program names the server from now on.
    ASSERT_TRUE(start());
    EXPECT_EQ(openDatabase(), QStringLiteral("Firebird"));
    onNextModal(QStringLiteral("ConnectionDialogForm"), [&](QWidget *form) {
        fillConnectionDialog(form, QStringLiteral("Provider=SQLite;Data Source=") + dataDb);
    });
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniParametruDatabaze")));
    EXPECT_EQ(openDatabase(), QStringLiteral("data.db"));
    stop();
    ASSERT_TRUE(start());
    EXPECT_EQ(openDatabase(), QStringLiteral("data.db"));
}

TEST_P(DatabaseJourney, ANewFirmIsCreatedOnTheServerAndAFailedConnectionLeadsBackToTheList)
{
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    // A firm whose database is not on the server yet, with the user's own
    // name and password; and one whose password is wrong.
    const TConnectionSettings server = TConnectionSettings::fromConnectionString(firebird());
    TConnectionSettings fresh = server;
    fresh.database = QFileInfo(server.database).path() + QStringLiteral("/nova_") + QUuid::createUuid().toString(QUuid::Id128)
        + QStringLiteral(".fdb");
    TConnectionSettings wrong = server;
    wrong.password = QStringLiteral("chybne-heslo");
    struct Dropped {
        TConnectionSettings settings;
        ~Dropped()
        {
            try {
                dropFirebirdDatabase(settings.serverDatabaseName(), settings.user, settings.password);
            } catch (const TGException &) {
            }
        }
    } dropped{fresh};

    bool asked = false;
    onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *dialog) {
        registerInSelector(dialog, QStringLiteral("Firma špatně"), wrong.toConnectionString(), false);
    });
    ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
    takeMessages();

    // The wrong password: the reason, and the list stays open for another choice.
    onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *dialog) {
        connectInSelector(dialog, QStringLiteral("Firma špatně"));
        EXPECT_TRUE(dialog->isVisible()) << "the list stays";
        const QStringList shown = takeMessages();
        EXPECT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown.value(0).startsWith(QStringLiteral("K databázi : \"Firma špatně\" se nelze připojit!")))
            << shown.value(0).toStdString();
        EXPECT_TRUE(shown.value(0).contains(QStringLiteral("nepřijal jméno uživatele nebo heslo")))
            << shown.value(0).toStdString();
        // The new firm: its database is offered to be made on the server.
        answers = {TMsgButton::Yes};
        registerInSelector(dialog, QStringLiteral("Firma nová"), fresh.toConnectionString(), true);
        asked = answers.empty();
    });
    ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
    ASSERT_TRUE(running());
    EXPECT_TRUE(asked);
    const QStringList created = takeMessages();
    EXPECT_TRUE(created.contains(QStringLiteral("Databáze: \"%1\" na serveru neexistuje, má být vytvořena?")
                                     .arg(fresh.serverDatabaseName())))
        << created.join(u'\n').toStdString();
    ASSERT_TRUE(module->connection().connected()) << created.join(u'\n').toStdString();
    EXPECT_EQ(openDatabase(), QStringLiteral("Firebird"));
    EXPECT_GT(rows(module->connection(), SystemTableNames::SYS_DDEF), 0) << "the tables were made";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kvorix - [Firma nová]"));

    // A database file that cannot be used: the program stays, says why, and
    // the list comes back; the firm chosen there is opened.
    const QString broken = programFolder() + QStringLiteral("/poskozena.db");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    bool listAgain = false;
    onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *dialog) {
        registerInSelector(dialog, QStringLiteral("Firma poškozená"), QStringLiteral("Provider=SQLite;Data Source=") + broken,
                           true);
        // Only now, with this list closed: a watch set before would take this
        // very list for the next one whenever the events ran while it was on top.
        onNextModal(QStringLiteral("DatabaseSelectorDialogForm"), [&](QWidget *again) {
            listAgain = true;
            connectInSelector(again, QStringLiteral("Firma nová"));
        });
    });
    takeMessages();
    ASSERT_TRUE(command(QStringLiteral("A_VyberDatabaze")));
    ASSERT_TRUE(running());
    EXPECT_TRUE(listAgain);
    const QStringList failed = takeMessages();
    EXPECT_TRUE(std::any_of(failed.begin(), failed.end(),
                            [](const QString &m) { return m.startsWith(QStringLiteral("Chyba připojení k databázi!")); }))
        << failed.join(u'\n').toStdString();
    ASSERT_TRUE(module->connection().connected()) << failed.join(u'\n').toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kvorix - [Firma nová]"));
    stop();
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseJourney, testing::Values(TestBackend::Firebird), testBackendName);

} // namespace
