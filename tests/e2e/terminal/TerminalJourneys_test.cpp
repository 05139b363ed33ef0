// A terminal of each family set up as a user sets it up, with real clicks and
// keys on the virtual X server under a window manager: the first terminal
// created in "Nastavení terminálu" (the program started with /maintenance),
// its driver, type and connection chosen, its parameters typed into the
// family's own editor library, its operations added with their codes in the
// terminal. Then the "Terminál" tasks of the main window against the family's
// simulator through the real driver library: the persons loaded from the
// cards of its history, the history read (each punch once in the raw
// attendance, a second read adds nothing), the persons uploaded and the clock
// set. Orvel on SQLite and Firebird, Tarnik and Ombrel on SQLite.

#include "../ProgramRun.h"
#include "ShippedDefinition.h"
#include "SimulatedFamilies.h"
#include "XInput.h"

#include "TAbstractDataModule.h"
#include "TConnection.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TTerminalTaskRunner.h"
#include "TQORAbstractDataModule.h"
#include "WindowTestApplication.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using kvorix::testkit::choose;
using kvorix::testkit::click;
using kvorix::testkit::keys;
using kvorix::testkit::typeInto;
using kvorix::testkit::waitUntil;
using kvorix::testkit::xdotool;

// The attendance operations of a new database, all permitted at the terminal,
// with the codes 1 and 2 in the terminal in this order.
const QStringList kOperations = {QStringLiteral("O"), QStringLiteral("P")};
constexpr int kPersons = 3;

// Closes a modal window that a failed step left open, so that the journey
// ends with its failure instead of waiting for it.
void closeIfOpen(QWidget *window, const char *storno)
{
    if (window && window->isVisible()) {
        ADD_FAILURE() << window->objectName().toStdString() << " was left open";
        kvorix::testkit::pressButton(window, QLatin1String(storno));
        // A Storno that asks or refuses (a half-filled form) must not keep
        // the journey waiting: hiding a modal window ends its loop.
        if (!waitUntil([&] { return !window->isVisible(); }, 5000))
            window->hide();
    }
}

class TerminalJourney : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(m_files.isValid() && m_state.isValid());
        // The driver libraries and their editors beside the program.
        ASSERT_TRUE(QFile::link(programDir() + QStringLiteral("/drivers"), programFolder() + QStringLiteral("/drivers")));
        // Ombrel keeps its import files in the user's state folder.
        m_previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        ASSERT_TRUE(startOnTestDatabase({QStringLiteral("/maintenance")}));
        answers.clear();
        takeMessages();
        window->activateWindow();
    }
    void TearDown() override
    {
        ProgramRun::TearDown();
        if (m_previousState.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", m_previousState);
    }

    QString filesFolder() const { return m_files.path(); }

    QList<QStringList> rows(const QString &sql)
    {
        QList<QStringList> out;
        QSqlQuery q(module->connection().database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString().trimmed();
            out << row;
        }
        return out;
    }

    // Runs a task of the "Terminál" menu; a failure is not followed into its
    // error list. Answers the messages it showed.
    QStringList runTask(const QString &action)
    {
        takeMessages();
        answers = {TMsgButton::Cancel};
        EXPECT_TRUE(command(action)) << action.toStdString();
        answers.clear();
        QStringList shown = takeMessages();
        // What the task's error list would show.
        if (const TAgentStatusNotificator *reporter = module->terminalTaskRunner().lastReporter())
            shown += reporter->logLines();
        return shown;
    }

    void setUpInTheForm(QWidget *form, SimulatedFamily &family);
    void typeParameters(QWidget *editor, const SimulatedFamily &family);
    void addOperations(QWidget *form);
    void journey(SimulatedFamily &family);

private:
    QTemporaryDir m_files;
    QTemporaryDir m_state;
    QByteArray m_previousState;
};

// The item of the page tree with that text, clicked.
bool showPage(QWidget *form, const QString &page)
{
    auto *tree = form->findChild<QTreeWidget *>(QStringLiteral("TV"));
    const QList<QTreeWidgetItem *> found = tree ? tree->findItems(page, Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem *>();
    if (found.size() != 1) {
        ADD_FAILURE() << "no page " << page.toStdString();
        return false;
    }
    tree->scrollToItem(found.first());
    return click(tree->viewport(), tree->visualItemRect(found.first()).center())
        && waitUntil([&] { return tree->currentItem() == found.first(); });
}

void TerminalJourney::typeParameters(QWidget *editor, const SimulatedFamily &family)
{
    for (const auto &[key, value] : family.parameters())
        if (!typeInto(editor->findChild<QLineEdit *>(key), value))
            return;
    auto *ok = editor->findChild<QPushButton *>(QStringLiteral("B_OK"));
    click(ok);
    waitUntil([&] { return !editor->isVisible(); });
}

void TerminalJourney::addOperations(QWidget *form)
{
    if (!showPage(form, QStringLiteral("Operace")))
        return;
    auto *grid = form->findChild<QTableView *>(QStringLiteral("DBGridPlatneOperace"));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(click(form->findChild<QToolButton *>(QStringLiteral("B_PridejVsechnyOperace"))));
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == kOperations.size(); }))
        << grid->model()->rowCount() << " permitted operations";
    int codeColumn = -1, operationColumn = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        if (title == QStringLiteral("Kód v term."))
            codeColumn = c;
        else if (title == QStringLiteral("Kód"))
            operationColumn = c;
    }
    ASSERT_TRUE(codeColumn >= 0 && operationColumn >= 0);
    // The terminal's own code of each operation typed into its cell, as the
    // user does: the cell clicked, F2, the code, Enter.
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QString operation = grid->model()->index(r, operationColumn).data().toString().trimmed();
        const QString code = QString::number(kOperations.indexOf(operation) + 1);
        const QModelIndex cell = grid->model()->index(r, codeColumn);
        grid->scrollTo(cell);
        // The list re-reads its rows after the additions and puts its current
        // row back where its query stands: clicked again until the cell stays current.
        const auto current = [&] {
            return grid->currentIndex().row() == r && grid->currentIndex().column() == codeColumn
                && QApplication::focusWidget() == grid;
        };
        bool stays = false;
        for (int attempt = 0; attempt < 10 && !stays; ++attempt) {
            ASSERT_TRUE(click(grid->viewport(), grid->visualRect(cell).center()));
            stays = waitUntil(current, 3000) && !waitUntil([&] { return !current(); }, 300);
        }
        ASSERT_TRUE(stays) << grid->currentIndex().row() << "," << grid->currentIndex().column();
        ASSERT_TRUE(keys(QStringLiteral("F2")));
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget())
                                           && grid->isAncestorOf(QApplication::focusWidget()); }))
            << "no editor in the cell of " << operation.toStdString();
        ASSERT_TRUE(keys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(xdotool({QStringLiteral("type"), code}));
        ASSERT_TRUE(keys(QStringLiteral("Return")));
        ASSERT_TRUE(waitUntil([&] { return cell.data().toString().trimmed() == code; }))
            << operation.toStdString() << " shows " << cell.data().toString().toStdString();
    }
}

void TerminalJourney::setUpInTheForm(QWidget *form, SimulatedFamily &family)
{
    ASSERT_TRUE(typeInto(form->findChild<QLineEdit *>(QStringLiteral("DBE_Kod")), QStringLiteral("T1")));
    ASSERT_TRUE(typeInto(form->findChild<QLineEdit *>(QStringLiteral("DBE_Popis")), QStringLiteral("Vratnice")));

    ASSERT_TRUE(showPage(form, QStringLiteral("Parametry"))) << takeMessages().join(u'\n').toStdString();
    ASSERT_TRUE(choose(form->findChild<QComboBox *>(QStringLiteral("ComboBoxSeznamDll")), family.driver()));
    if (!family.terminalType().isEmpty()) {
        ASSERT_TRUE(choose(form->findChild<QComboBox *>(QStringLiteral("DBCB_C_TerminalType")), family.terminalType()));
    }
    ASSERT_TRUE(choose(form->findChild<QComboBox *>(QStringLiteral("DBLCB_C_CommType")), family.commType()));
    if (family.port()) {
        ASSERT_TRUE(typeInto(form->findChild<QComboBox *>(QStringLiteral("DBCB_C_Host")), QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(typeInto(form->findChild<QLineEdit *>(QStringLiteral("DBE_Port")), QString::number(family.port())));
    }

    // The family's editor, from its library.
    // The editor library frees its dialog once it is closed.
    QPointer<QWidget> editor;
    bool editorShown = false;
    onNextModal(QStringLiteral("MainWindow"), [&](QWidget *dialog) {
        editor = dialog;
        editorShown = true;
        typeParameters(dialog, family);
        closeIfOpen(dialog, "B_Storno");
    });
    ASSERT_TRUE(click(form->findChild<QWidget *>(QStringLiteral("B_EditovatParametry"))));
    ASSERT_TRUE(waitUntil([&] {
        return editorShown && (!editor || !editor->isVisible()) && QApplication::activeModalWidget() == form;
    })) << "the parameter editor: " << (editorShown ? "shown" : "never shown") << "; "
        << takeMessages().join(u'\n').toStdString();
    const QString parameters = form->findChild<QWidget *>(QStringLiteral("DBM_Parametry"))->property("plainText").toString();
    for (const auto &[key, value] : family.parameters())
        EXPECT_TRUE(parameters.contains(key + u'=' + value)) << parameters.toStdString();

    addOperations(form);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(click(form->findChild<QPushButton *>(QStringLiteral("B_OK"))));
    ASSERT_TRUE(waitUntil([&] { return !form->isVisible(); })) << takeMessages().join(u'\n').toStdString();
}

void TerminalJourney::journey(SimulatedFamily &family)
{
    // The first terminal, created in the form.
    answers = {TMsgButton::Yes}; // "Vytvořit nový terminál?"
    bool formShown = false;
    onNextModal(QStringLiteral("TForm_Terminal"), [&](QWidget *form) {
        formShown = true;
        setUpInTheForm(form, family);
        closeIfOpen(form, "B_Storno");
    });
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniTerminalu")));
    ASSERT_TRUE(formShown);
    answers.clear();
    if (HasFatalFailure())
        return;
    const QList<QStringList> terminal =
        rows(QStringLiteral("select Driver, C_TerminalType, C_CommType, C_Host, C_Port, Parametry from Terminal"));
    ASSERT_EQ(terminal.size(), 1) << takeMessages().join(u'\n').toStdString();
    EXPECT_EQ(terminal[0].mid(0, 2), (QStringList{family.driver(), family.terminalType()}));
    EXPECT_EQ(terminal[0][2], family.port() ? QStringLiteral("1") : QStringLiteral("0"));
    if (family.port()) {
        EXPECT_EQ(terminal[0].mid(3, 2), (QStringList{QStringLiteral("127.0.0.1"), QString::number(family.port())}));
    }
    for (const auto &[key, value] : family.parameters())
        EXPECT_TRUE(terminal[0][5].contains(key + u'=' + value)) << terminal[0][5].toStdString();
    EXPECT_EQ(rows(QStringLiteral("select Operace, KodOperaceVTerminalu from PovolenaOperaceTerminalu "
                                  "where Terminal = 'T1' order by Operace")),
              (QList<QStringList>{{kOperations[0], QStringLiteral("1")}, {kOperations[1], QStringLiteral("2")}}));

    // Cards presented at the terminal: an arrival each, early today (the
    // persons the loader makes hold their cards from today on).
    const QDate day = QDate::currentDate();
    QStringList cards;
    for (int n = 1; n <= kPersons; ++n) {
        cards << family.card(n);
        family.punch(cards.last(), QDateTime(day, QTime(0, n)), kOperations.indexOf(QStringLiteral("P")) + 1);
    }

    // The persons loaded from the cards of the history, numbered from 001.
    bool loaded = false;
    onNextModal(QStringLiteral("NacteniOsobZTerminalu_Form"), [&](QWidget *loader) {
        if (typeInto(loader->findChild<QLineEdit *>(QStringLiteral("ME_OznaceniMedia")), QStringLiteral("001"))
            && click(loader->findChild<QPushButton *>(QStringLiteral("B_Nacist"))))
            loaded = waitUntil([&] { return !loader->isVisible(); }, 60000);
        closeIfOpen(loader, "B_Cancel");
    });
    takeMessages();
    ASSERT_TRUE(command(QStringLiteral("A_NacitaniOsobZTerminalu")));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(takeMessages(),
              QStringList{QStringLiteral("Načítání osob z terminálu proběhlo úspěšně.\nNačteno celkem: %1 osob.").arg(kPersons)});
    EXPECT_EQ(rows(QStringLiteral("select K.RC, K.kodKarty from PrirazeniKarty K order by K.RC")),
              (QList<QStringList>{{QStringLiteral("001"), cards[0]}, {QStringLiteral("002"), cards[1]}, {QStringLiteral("003"), cards[2]}}));
    // What the loader took from the terminal it stored: nothing is lost.
    const QString punches = QStringLiteral("select RC, Karta, KodOperace from PuvodniDochazka where Terminal = 'T1' order by Karta");
    EXPECT_EQ(family.punchesLeft() + rows(punches).size(), kPersons);

    // The history read: each punch once, with its person; the terminal keeps none.
    QStringList messages = runTask(QStringLiteral("A_NecteniHistorieZTerminalu"));
    const QList<QStringList> expected = {{QStringLiteral("001"), cards[0], QStringLiteral("P")},
                                         {QStringLiteral("002"), cards[1], QStringLiteral("P")},
                                         {QStringLiteral("003"), cards[2], QStringLiteral("P")}};
    EXPECT_EQ(rows(punches), expected) << messages.join(u'\n').toStdString();
    EXPECT_EQ(family.punchesLeft(), 0);
    messages = runTask(QStringLiteral("A_NecteniHistorieZTerminalu"));
    EXPECT_EQ(rows(punches), expected) << "a second read adds nothing: " << messages.join(u'\n').toStdString();

    // The raw attendance list shows them.
    ASSERT_TRUE(command(QStringLiteral("A_PuvodniDochazka")));
    QWidget *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : window->findChildren<QWidget *>())
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("TCSB_PuvDochazka"))
                list = w;
        return list != nullptr;
    }));
    auto *grid = list->findChild<QTableView *>();
    ASSERT_TRUE(grid);
    EXPECT_TRUE(waitUntil([&] { return grid->model()->rowCount() == kPersons; })) << grid->model()->rowCount();

    // The persons uploaded: the terminal holds them.
    messages = runTask(QStringLiteral("A_GenerovaniNastaveniTerminalu"));
    EXPECT_EQ(family.personsHeld(), kPersons) << messages.join(u'\n').toStdString();

    // The clock set.
    if (family.hasClock()) {
        family.putClockWrong();
        messages = runTask(QStringLiteral("A_NastaveniDataACasuTerminalu"));
        EXPECT_TRUE(family.clockSet()) << messages.join(u'\n').toStdString();
    }
}

class OrvelJourney : public TerminalJourney {};
class FamilyJourney : public TerminalJourney {};

TEST_P(OrvelJourney, OrvelOverUdpFromItsEditorToThePunchesAndBack)
{
    const auto family = orvelTerminal();
    journey(*family);
}

TEST_P(FamilyJourney, TarnikBehindItsSerialConverterFromItsEditorToThePunchesAndBack)
{
    const auto family = tarnikTerminal();
    journey(*family);
}

TEST_P(FamilyJourney, OmbrelThroughItsExchangeFilesFromItsEditorToThePunchesAndBack)
{
    const auto family = ombrelTerminal(filesFolder());
    journey(*family);
}

INSTANTIATE_TEST_SUITE_P(Db, OrvelJourney, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);
INSTANTIATE_TEST_SUITE_P(Db, FamilyJourney, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
