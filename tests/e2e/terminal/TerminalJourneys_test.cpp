// A terminal of each family set up as a user sets it up, with real clicks and
// keys on the virtual X server under a window manager: the first terminal
// created in "Nastavení terminálu" (the program started with /maintenance),
// its driver, type and connection chosen, its parameters typed into the
// family's own editor library, its operations added with their codes in the
// terminal. Then the "Terminál" tasks of the main window against the family's
// simulator through the real driver library: the persons loaded from the
// cards of its history, the history read (each punch once in the raw
// attendance, a second read adds nothing), the persons uploaded and the clock
// set. Orvel on SQLite and Firebird, Tarnik and Ombrel on SQLite; with Orvel
// also the staff entered before the first terminal, and the loader meeting
// the cards the firm gave out before.

#include "../ProgramRun.h"
#include "ProgramProcess.h"
#include "ScreenPixels.h"
#include "ShippedDefinition.h"
#include "SimulatedFamilies.h"
#include "XInput.h"

#include "TAbstractDataModule.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"
#include "TForm_Terminal.h"
#include "TLoggedSQL.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TPersonStore.h"
#include "TTerminalTaskRunner.h"
#include "TarnikSimTransports.h"
#include "TQORAbstractDataModule.h"
#include "WindowTestApplication.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using kvorix::testkit::choose;
using kvorix::testkit::click;
using kvorix::testkit::keys;
using kvorix::testkit::typeInto;
using kvorix::testkit::waitUntil;
using kvorix::testkit::xdotool;
using kvorix::testkit::tarniksim::SimFingerModule;
using kvorix::testkit::tarniksim::SimTerminal;
using kvorix::testkit::tarniksim::TarnikSimLine;
using kvorix::testkit::tarniksim::TarnikSimTcpServer;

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
        m_persons.reset();
        m_sql.reset();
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
    // The terminal T1 of the family with the operations, as the form leaves it.
    void addTerminal(const SimulatedFamily &family);
    // Persons saved as the person form saves them.
    TPersonStore &persons()
    {
        if (!m_persons) {
            m_sql = std::make_unique<TLoggedSQL>(
                module->connection(), TSQLLogContext{QStringLiteral("KVORIX"), QStringLiteral("JAN"), QStringLiteral("Osoba")});
            m_persons = std::make_unique<TPersonStore>(*m_sql);
        }
        return *m_persons;
    }
    void addPerson(const QString &rc, const QString &card, const QDate &start)
    {
        TPersonEntry entry;
        entry.rc = rc;
        entry.jmeno = QStringLiteral("Jan");
        entry.prijmeni = rc;
        entry.datumNastupu = start;
        entry.kodKarty = card;
        persons().save(entry, QString(), start);
    }
    void typeParameters(QWidget *editor, const SimulatedFamily &family);
    void addOperations(QWidget *form);
    void journey(SimulatedFamily &family);

private:
    QTemporaryDir m_files;
    QTemporaryDir m_state;
    QByteArray m_previousState;
    std::unique_ptr<TLoggedSQL> m_sql;
    std::unique_ptr<TPersonStore> m_persons;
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
    auto *terminal = qobject_cast<TForm_Terminal *>(form);
    ASSERT_TRUE(terminal);
    // Another page asked for before the code is typed: the form says what is
    // missing in its own words and stays.
    takeMessages();
    auto *tree = form->findChild<QTreeWidget *>(QStringLiteral("TV"));
    const QList<QTreeWidgetItem *> parametersPage =
        tree->findItems(QStringLiteral("Parametry"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(parametersPage.size(), 1);
    ASSERT_TRUE(click(tree->viewport(), tree->visualItemRect(parametersPage.first()).center()));
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); })) << "nothing said of the empty code";
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("Pole „Kód“ musí být vyplněno.")});

    ASSERT_TRUE(typeInto(form->findChild<QLineEdit *>(QStringLiteral("DBE_Kod")), QStringLiteral("T1")));
    ASSERT_TRUE(typeInto(form->findChild<QLineEdit *>(QStringLiteral("DBE_Popis")), QStringLiteral("Vratnice")));

    ASSERT_TRUE(showPage(form, QStringLiteral("Parametry"))) << takeMessages().join(u'\n').toStdString();
    ASSERT_TRUE(choose(form->findChild<QComboBox *>(QStringLiteral("ComboBoxSeznamDll")), family.driver()));
    if (!family.terminalType().isEmpty()) {
        ASSERT_TRUE(choose(form->findChild<QComboBox *>(QStringLiteral("DBCB_C_TerminalType")), family.terminalType()));
    }
    // The communication type shows what the row holds (nothing, or what the
    // new row was given), is chosen by the user, and stays chosen when the
    // next control is clicked.
    auto *commType = form->findChild<QComboBox *>(QStringLiteral("DBLCB_C_CommType"));
    TDataSet *row = terminal->GetDataSet();
    const TField &held = row->fieldByName(QStringLiteral("C_CommType"));
    if (held.isNull())
        EXPECT_EQ(commType->currentIndex(), -1) << "shows " << commType->currentText().toStdString() << " unchosen";
    else
        EXPECT_EQ(commType->currentData().toString(), held.asString().trimmed());
    // A communication the driver offers alone for the type is the row's
    // already: its list, opened and left by a click on the next control,
    // leaves it shown and held.
    if (commType->count() == 1) {
        EXPECT_EQ(commType->currentText(), family.commType());
        EXPECT_EQ(held.asString().trimmed(), commType->itemData(0).toString()) << "the row holds what the list shows";
        ASSERT_TRUE(click(commType));
        EXPECT_TRUE(waitUntil([&] { return commType->view()->isVisible(); })) << "the list of communication types";
        ASSERT_TRUE(click(form->findChild<QWidget *>(QStringLiteral("DBM_Parametry"))));
        EXPECT_TRUE(waitUntil([&] { return !commType->view()->isVisible(); }));
        QApplication::processEvents();
        EXPECT_EQ(commType->currentText(), family.commType()) << "after the next click";
        EXPECT_EQ(held.asString().trimmed(), commType->itemData(0).toString()) << "after the next click";
    }
    ASSERT_TRUE(choose(commType, family.commType()));
    ASSERT_TRUE(click(form->findChild<QWidget *>(QStringLiteral("DBM_Parametry"))));
    QApplication::processEvents();
    EXPECT_EQ(commType->currentText(), family.commType());
    EXPECT_EQ(row->fieldByName(QStringLiteral("C_CommType")).asString().trimmed(),
              family.port() ? QStringLiteral("1") : QStringLiteral("0"));
    if (family.port()) {
        EXPECT_TRUE(waitUntil([&] { return form->findChild<QWidget *>(QStringLiteral("DBE_Port"))->isVisible(); }))
            << "the host and port of TCP/IP";
    }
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

    // Cards presented at the terminal before the persons are loaded: an
    // arrival each, on one of the days before today (each person the loader
    // makes starts on the day of its card's first punch).
    const QDate day = QDate::currentDate();
    QStringList cards;
    for (int n = 1; n <= kPersons; ++n) {
        cards << family.card(n);
        family.punch(cards.last(), QDateTime(day.addDays(-n), QTime(7, n)), kOperations.indexOf(QStringLiteral("P")) + 1);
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
              QStringList{QStringLiteral("Načítání osob z terminálu proběhlo úspěšně.\nNačteno celkem: %1 osoby.").arg(kPersons)});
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

    // The clock set; the persons stay in.
    if (family.hasClock()) {
        family.putClockWrong();
        messages = runTask(QStringLiteral("A_NastaveniDataACasuTerminalu"));
        EXPECT_TRUE(family.clockSet()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(family.personsHeld(), kPersons) << "after the clock was set";
    }
}

void TerminalJourney::addTerminal(const SimulatedFamily &family)
{
    QStringList parameters;
    for (const auto &[key, value] : family.parameters())
        parameters << key + u'=' + value;
    TConnection &c = module->connection();
    c.execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, C_TerminalType, C_CommType, C_Host, "
                             "C_Port, Parametry) values ('T1', 'Vratnice', 1, :d, :t, 1, '127.0.0.1', :p, :params)"),
              {family.driver(), family.terminalType(), family.port(), parameters.join(u'\r')});
    for (int i = 0; i < kOperations.size(); ++i)
        c.execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                 "KodOperaceVTerminalu, OteviratZamek) values ('T1', :o, :n, :k, 0)"),
                  {kOperations[i], i + 1, QString::number(i + 1)});
}

class OrvelJourney : public TerminalJourney {};

// The staff are entered first; the first terminal is then set up through the
// pages of its form, which store its row before its OK. Its first upload
// brings every one of them to the terminal, and setting its clock keeps them in.
TEST_P(OrvelJourney, TheStaffEnteredBeforeTheFirstTerminalReachItAtItsFirstUpload)
{
    const auto family = orvelTerminal();
    const QDate start = QDate::currentDate().addDays(-30);
    for (int n = 1; n <= kPersons; ++n)
        addPerson(QStringLiteral("RC%1").arg(n), family->card(n), start);

    answers = {TMsgButton::Yes}; // "Vytvořit nový terminál?"
    onNextModal(QStringLiteral("TForm_Terminal"), [&](QWidget *form) {
        setUpInTheForm(form, *family);
        closeIfOpen(form, "B_Storno");
    });
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniTerminalu")));
    answers.clear();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(rows(QStringLiteral("select RC from PovoleniPristupuOsoby where Terminal = 'T1' order by RC")),
              (QList<QStringList>{{QStringLiteral("RC1")}, {QStringLiteral("RC2")}, {QStringLiteral("RC3")}}));

    QStringList messages = runTask(QStringLiteral("A_GenerovaniNastaveniTerminalu"));
    EXPECT_EQ(module->terminalTaskRunner().lastReporter()->GetAgentResult(), TAgentStatusNotificator::arSuccess)
        << messages.join(u'\n').toStdString();
    EXPECT_EQ(family->personsHeld(), kPersons) << messages.join(u'\n').toStdString();

    family->putClockWrong();
    messages = runTask(QStringLiteral("A_NastaveniDataACasuTerminalu"));
    EXPECT_TRUE(family->clockSet()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(family->personsHeld(), kPersons) << "after the clock was set: " << messages.join(u'\n').toStdString();
}

// The cards of the terminal's history as the firm knows them, with punches of
// the days before: only the cards never given out make persons, each from the
// day of its card's first punch; a returned card and the card of a person who
// left are reported with their holders; every punch is in the attendance, or
// among the passages of unknown cards and said. The next upload sends exactly
// the persons with a valid card.
TEST_P(OrvelJourney, TheLoaderMakesPersonsOnlyOfCardsNeverGivenOutAndKeepsEveryPunch)
{
    const auto family = orvelTerminal();
    addTerminal(*family);
    const QDate today = QDate::currentDate();
    const QDate start = today.addDays(-60);
    // H holds card 7; R gave card 8 back ten days ago; L left three days ago, still holding card 9.
    addPerson(QStringLiteral("H"), family->card(7), start);
    addPerson(QStringLiteral("R"), family->card(8), start);
    addPerson(QStringLiteral("L"), family->card(9), start);
    TPersonEntry r = persons().load(QStringLiteral("R"), today.addDays(-10));
    r.kodKarty.clear();
    persons().save(r, QStringLiteral("R"), today.addDays(-10));
    TPersonEntry l = persons().load(QStringLiteral("L"), today);
    l.datumUkonceni = today.addDays(-3);
    persons().save(l, QStringLiteral("L"), today);

    const int arrival = kOperations.indexOf(QStringLiteral("P")) + 1;
    family->punch(family->card(1), QDateTime(today.addDays(-5), QTime(7, 0)), arrival);  // unknown
    family->punch(family->card(8), QDateTime(today.addDays(-2), QTime(7, 5)), arrival);  // given back
    family->punch(family->card(9), QDateTime(today.addDays(-1), QTime(7, 10)), arrival); // of L, who left
    family->punch(family->card(7), QDateTime(today.addDays(-1), QTime(7, 15)), arrival); // H's
    family->punch(family->card(1), QDateTime(today.addDays(-1), QTime(7, 20)), arrival);
    family->punch(family->card(2), QDateTime(today, QTime(0, 5)), arrival);              // unknown
    const int punches = 6;

    bool loaded = false;
    onNextModal(QStringLiteral("NacteniOsobZTerminalu_Form"), [&](QWidget *loader) {
        if (typeInto(loader->findChild<QLineEdit *>(QStringLiteral("ME_OznaceniMedia")), QStringLiteral("001"))
            && click(loader->findChild<QPushButton *>(QStringLiteral("B_Nacist"))))
            loaded = waitUntil([&] { return !loader->isVisible(); }, 60000);
        closeIfOpen(loader, "B_Cancel");
    });
    takeMessages();
    answers = {TMsgButton::No}; // the list of what went wrong is not shown
    ASSERT_TRUE(command(QStringLiteral("A_NacitaniOsobZTerminalu")));
    answers.clear();
    EXPECT_TRUE(loaded);
    const QStringList said = takeMessages();
    EXPECT_EQ(said.value(0), QStringLiteral("Při načítání osob z terminálu došlo k chybám. Přejete si zobrazit seznam chyb?"))
        << said.join(u'\n').toStdString();

    EXPECT_EQ(rows(QStringLiteral("select K.RC, K.kodKarty from PrirazeniKarty K where K.DatumVraceni is null order by K.RC")),
              (QList<QStringList>{{QStringLiteral("001"), family->card(1)},
                                  {QStringLiteral("002"), family->card(2)},
                                  {QStringLiteral("H"), family->card(7)},
                                  {QStringLiteral("L"), family->card(9)}}));
    const QString startOf = QStringLiteral("select DatumNastupu from PracovniPomer where RC = '%1'");
    EXPECT_EQ(rows(startOf.arg(QStringLiteral("001"))).value(0).value(0).left(10),
              today.addDays(-5).toString(Qt::ISODate));
    EXPECT_EQ(rows(QStringLiteral("select RC from PuvodniDochazka order by DatumCasOperace")),
              (QList<QStringList>{{QStringLiteral("001")}, {QStringLiteral("L")}, {QStringLiteral("H")},
                                  {QStringLiteral("001")}, {QStringLiteral("002")}}));
    EXPECT_EQ(rows(QStringLiteral("select Karta from HistoriePruchodu where uspesny = 0")),
              QList<QStringList>{{family->card(8)}});
    EXPECT_EQ(family->punchesLeft(), 0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PuvodniDochazka")).value(0).value(0).toInt()
                  + rows(QStringLiteral("select count(*) from HistoriePruchodu")).value(0).value(0).toInt(),
              punches);

    // The next upload: the persons with a valid card, not the one who left.
    const QStringList messages = runTask(QStringLiteral("A_GenerovaniNastaveniTerminalu"));
    EXPECT_EQ(family->personsHeld(), 3) << messages.join(u'\n').toStdString();
}
// Two programs on one terminal's settings, as two clerks at two computers:
// this program (in this process) changes the driver's settings; meanwhile
// the other, the real program binary on the same database, types the
// terminal's note and saves it. This program's save is
// then refused in the system's words, its Storno closes the form without
// saying it again, and the database keeps the other's note and the driver's
// settings as the other saved them.
TEST_P(OrvelJourney, TwoProgramsOnOneTerminalsSettingsOverwriteNothing)
{
    const auto family = orvelTerminal();
    addTerminal(*family);
    const QList<QStringList> stored = rows(QStringLiteral("select Parametry from Terminal"));
    TProgramProcess other;
    ASSERT_TRUE(other.valid());
    if (firebird())
        other.useDatabase(QStringLiteral("Firebird"), connectionString);
    else
        other.useDatabase(QStringLiteral("SQLite"), QString(),
                          module->connection().parsedConnectionString().value(QStringLiteral("Data Source")));
    // The other clerk's keys down the "Terminál" menu, as this program's menu lists its items.
    int downs = 0;
    for (const QAction *item : window->findChild<QMenu *>(QStringLiteral("Terminal"))->actions()) {
        if (item->objectName() == QStringLiteral("MI_NastaveniTerminalu"))
            break;
        if (item->isVisible() && item->isEnabled() && !item->isSeparator())
            ++downs;
    }
    const QString note = QStringLiteral("poznamka druheho");

    onNextModal(QStringLiteral("TForm_Terminal"), [&](QWidget *form) {
        const auto closeForm = qScopeGuard([form] { closeIfOpen(form, "B_Storno"); });
        // Where the note lies in the form: the same in the other program's form.
        QWidget *noteEdit = form->findChild<QWidget *>(QStringLiteral("DBM_Poznamka"));
        ASSERT_TRUE(noteEdit && noteEdit->isVisible());
        const QPoint notePlace = noteEdit->mapTo(form, noteEdit->rect().center());
        const QSize formSize = form->size();

        // This clerk: a line of the driver's settings typed into their memo, not yet saved.
        ASSERT_TRUE(kvorix::testkit::activeWindow(form));
        ASSERT_TRUE(showPage(form, QStringLiteral("Parametry")));
        auto *parameters = form->findChild<QPlainTextEdit *>(QStringLiteral("DBM_Parametry"));
        ASSERT_TRUE(waitUntil([&] { return parameters->isVisible(); }));
        ASSERT_TRUE(click(parameters));
        ASSERT_TRUE(waitUntil([&] { return kvorix::testkit::hasKeyboard(parameters); }));
        ASSERT_TRUE(keys(QStringLiteral("ctrl+End Return")));
        ASSERT_TRUE(kvorix::testkit::type(QStringLiteral("Saldo=/srv/a/saldo.txt")));
        TDataSet *row = qobject_cast<TForm_Terminal *>(form)->GetDataSet();
        ASSERT_TRUE(waitUntil([&] {
            return row->fieldByName(QStringLiteral("Parametry")).asString().contains(QStringLiteral("Saldo=/srv/a/saldo.txt"));
        })) << row->fieldByName(QStringLiteral("Parametry")).asString().toStdString();

        // The other clerk, in the other program: the note typed and saved.
        ASSERT_TRUE(other.start({QStringLiteral("/maintenance")}));
        const QString main = other.waitForWindow(QStringLiteral("^Kvorix"));
        ASSERT_FALSE(main.isEmpty()) << "the other program's main window";
        ASSERT_TRUE(other.keysTo(main, QStringLiteral("alt+t") + QStringLiteral(" Down").repeated(downs)
                                           + QStringLiteral(" Return"),
                                 QStringLiteral("Kvorix")));
        const QString otherForm = other.waitForWindow(QStringLiteral("^Termin"));
        ASSERT_FALSE(otherForm.isEmpty()) << "the other program's terminal form";
        ASSERT_TRUE(xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), otherForm,
                             QString::number(formSize.width()), QString::number(formSize.height())}));
        ASSERT_TRUE(other.clickIn(otherForm, notePlace, QStringLiteral("Termin")));
        ASSERT_TRUE(other.typeTo(otherForm, note, QStringLiteral("Termin")));
        ASSERT_TRUE(other.keysTo(otherForm, QStringLiteral("alt+o"), QStringLiteral("Termin")));
        ASSERT_TRUE(waitUntil([&] { return rows(QStringLiteral("select Poznamka from Terminal")).value(0).value(0) == note; }, 60000))
            << "the other program's note was not saved";
        ASSERT_TRUE(other.close(main));

        // This clerk saves: told in the system's words, the form stays open.
        takeMessages();
        ASSERT_TRUE(click(form->findChild<QPushButton *>(QStringLiteral("B_OK"))));
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
        EXPECT_EQ(takeMessages(), QStringList{rowNotLocatedMessage()});
        EXPECT_TRUE(form->isVisible());
        // Storno closes it, the refusal not said again.
        answers = {TMsgButton::Ok}; // "Zrušit provedené změny?"
        ASSERT_TRUE(click(form->findChild<QPushButton *>(QStringLiteral("B_Storno"))));
        EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
        EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("Zrušit provedené změny?")});
    });
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniTerminalu")));
    EXPECT_EQ(rows(QStringLiteral("select Poznamka from Terminal")), QList<QStringList>{{note}});
    EXPECT_EQ(rows(QStringLiteral("select Parametry from Terminal")), stored) << "the driver's settings as they were";
}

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

// Reader heads on a Tarnik line behind its converter, tested from the terminal
// form: the driver's windows come up in the program while the test runs aside.
class ReaderHeads : public TerminalJourney {
protected:
    ReaderHeads()
    {
        m_contactless.addTerminal(head(6));
        m_finger.addTerminal(head(8));
        SimFingerModule module;
        module.image = QByteArray(28, '\0');
        module.image[0] = 64;
        module.image[4] = 64;
        module.image.append(QByteArray(64 * 64 / 8, '\x5A'));
        m_finger.addModule(module);
    }
    static SimTerminal head(int typeIndex)
    {
        SimTerminal terminal;
        terminal.typeIndex = typeIndex;
        terminal.firmware = QStringLiteral("02.20");
        return terminal;
    }
    // The row of the head as the terminal form stores it.
    void addHead(const QString &type, int port, const QString &parameters)
    {
        module->connection().execute(
            QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, C_TerminalType, C_CommType, C_Host, "
                           "C_Port, Parametry) values ('H1', 'Hlava', 1, 'Tarnik', :t, 1, '127.0.0.1', :p, :params)"),
            {type, port, parameters});
    }
    // The drivers beside the program without their windows plug-in: a real
    // folder with a copy of the driver (which looks for the plug-in beside itself).
    void withoutWindowsPlugin()
    {
        const QString drivers = programFolder() + QStringLiteral("/drivers");
        ASSERT_TRUE(QFile::remove(drivers));
        ASSERT_TRUE(QDir().mkpath(drivers));
        ASSERT_TRUE(QFile::copy(programDir() + QStringLiteral("/drivers/Tarnik.so"), drivers + QStringLiteral("/Tarnik.so")));
    }
    // What the screen shows of the window with its frame, kept where the run
    // keeps screenshots.
    static void screenshot(QWidget *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("KVORIX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        const QRect frame = window->frameGeometry();
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(folder + u'/' + name + QStringLiteral(".png"));
    }
    // The connection test of the head, clicked in its form; the windows it
    // shows meet what the caller armed. Answers the lines of its result.
    QStringList connectionTest(const QString &name, const std::function<void()> &armWindows);
    // Watches for the driver's waiting window; the action meets it once shown.
    void whenSplashShown(std::function<void(QWidget *)> action);

    TarnikSimLine m_contactless, m_finger;
    TarnikSimTcpServer m_contactlessServer {m_contactless}, m_fingerServer {m_finger};
};

QStringList ReaderHeads::connectionTest(const QString &name, const std::function<void()> &armWindows)
{
    QStringList result;
    bool ended = false;
    onNextModal(QStringLiteral("TForm_Terminal"), [&](QWidget *form) {
        onNextModal(QStringLiteral("StringListViewerForm"), [&](QWidget *viewer) {
            result = viewer->findChild<QPlainTextEdit *>(QStringLiteral("Memo"))->toPlainText().split(u'\n');
            waitUntil([&] { return paintedOnScreen(viewer); }, 5000);
            screenshot(viewer, name + QStringLiteral("-result"));
            kvorix::testkit::pressButton(viewer, QStringLiteral("Zavřít"));
            viewer->close();
            ended = true;
        });
        armWindows();
        EXPECT_TRUE(click(form->findChild<QWidget *>(QStringLiteral("P_TestSpojeni"))));
        EXPECT_TRUE(waitUntil([&] { return ended; }, 60000)) << takeMessages().join(u'\n').toStdString();
        kvorix::testkit::pressButton(form, QStringLiteral("B_Storno"));
        if (!waitUntil([&] { return !form->isVisible(); }, 5000))
            form->hide();
    });
    EXPECT_TRUE(command(QStringLiteral("A_NastaveniTerminalu")));
    return result;
}

void ReaderHeads::whenSplashShown(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("DriverSplash") && w->isVisible()) {
                timer->stop();
                // The timer, and this slot with it, may go while the action
                // handles events: the action runs from a copy of its own.
                const auto act = action;
                timer->deleteLater();
                act(w);
                return;
            }
        }
    });
    timer->start();
}

TEST_P(ReaderHeads, TheConnectionTestOfAReaderHeadShowsTheDriversWindowsInTheProgram)
{
    // A contactless head: its waiting window until a card is shown to it.
    addHead(QStringLiteral("CRH10"), m_contactlessServer.port(), QStringLiteral("Address=1"));
    QString waitingText;
    QStringList result = connectionTest(QStringLiteral("contactless-head"), [&] {
        whenSplashShown([&](QWidget *shown) {
            const QPointer<QWidget> splash = shown;
            waitingText = splash->findChild<QLabel *>()->text();
            EXPECT_TRUE(waitUntil([&] { return splash && paintedOnScreen(splash); }, 5000))
                << "the waiting window is not painted";
            if (splash)
                screenshot(splash, QStringLiteral("contactless-head-waiting"));
            m_contactless.sendUnasked("1234ABCD\r\n");
        });
    });
    EXPECT_EQ(waitingText, QStringLiteral("Přiložte kartu ke čtecí hlavě ..."));
    EXPECT_EQ(result.value(0), QStringLiteral("1234ABCD00000000")) << result.join(u'\n').toStdString();
    module->connection().execute(QStringLiteral("delete from Terminal"));

    // A fingerprint head that shows the scanned finger for confirmation.
    addHead(QStringLiteral("FRH10"), m_fingerServer.port(), QStringLiteral("Address=1\rShow finger print image=ano"));
    bool confirmed = false;
    result = connectionTest(QStringLiteral("fingerprint-head"), [&] {
        onNextModal(QStringLiteral("FingerImageForm"), [&](QWidget *image) {
            EXPECT_TRUE(waitUntil([&] { return paintedOnScreen(image); }, 5000)) << "the fingerprint is not painted";
            EXPECT_EQ(image->windowTitle(), QStringLiteral("Otisk"));
            screenshot(image, QStringLiteral("fingerprint-head-image"));
            confirmed = click(image->findChild<QPushButton *>(QStringLiteral("BitBtn1")));
        });
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(result.value(0), QStringLiteral("Načtena šablona:")) << result.join(u'\n').toStdString();
    EXPECT_TRUE(result.value(1).startsWith(QStringLiteral("5A  5A  "))) << result.join(u'\n').toStdString();
}

TEST_P(ReaderHeads, WithoutTheWindowsPluginOnlyTheWaitingWindowIsLeftOut)
{
    withoutWindowsPlugin();
    bool splashSeen = false;
    whenSplashShown([&](QWidget *) { splashSeen = true; });
    addHead(QStringLiteral("CRH10"), m_contactlessServer.port(), QStringLiteral("Address=1"));
    m_contactless.sendUnasked("1234ABCD\r\n");
    QStringList result = connectionTest(QStringLiteral("contactless-head-without-plugin"), [] {});
    EXPECT_EQ(result.value(0), QStringLiteral("1234ABCD00000000")) << result.join(u'\n').toStdString();
    module->connection().execute(QStringLiteral("delete from Terminal"));

    // A window that must ask cannot come up: the test says why.
    addHead(QStringLiteral("FRH10"), m_fingerServer.port(), QStringLiteral("Address=1\rShow finger print image=ano"));
    result = connectionTest(QStringLiteral("fingerprint-head-without-plugin"), [] {});
    const QString text = result.join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Okno nelze zobrazit!\nKnihovnu \"") + QFileInfo(programFolder()).canonicalFilePath()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/drivers/Windows/Tarnik_Windows.so\" nelze načíst!"))) << text.toStdString();
    EXPECT_FALSE(splashSeen);
}

INSTANTIATE_TEST_SUITE_P(Db, OrvelJourney, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);
INSTANTIATE_TEST_SUITE_P(Db, FamilyJourney, testing::Values(TestBackend::SQLite), testBackendName);
INSTANTIATE_TEST_SUITE_P(Db, ReaderHeads, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
