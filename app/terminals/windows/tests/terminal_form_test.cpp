// The terminal settings form offscreen: the maintenance restriction, the
// empty terminal list, a terminal created, copied and deleted with its lists,
// the two-list pages, the relay closures and default times, the driver's
// lists and the connection test. On SQLite and Firebird.
#include "TerminalFormFixture.h"

#include "DataAwareControls.h"
#include "DriverParameterSecrets.h"
#include "LockWait.h"
#include "TDBGrid.h"
#include "TDBLookupComboBox.h"
#include "TDateTime.h"
#include "TField.h"
#include "TLoggedSQL.h"
#include "TPersonStore.h"
#include "TerminalConnectionTest.h"
#include "TerminalNestedLists.h"
#include "TerminalSettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTimer>
#include "TTestBroker.h"
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QToolBar>

namespace {

QStringList treeTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

void selectRows(TDBGrid *grid, const QList<int> &rows)
{
    grid->clearRowSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TEST_P(TerminalFormTest, WithoutAnyTerminalTheUserIsToldSo)
{
    setMaintenance(false);
    EXPECT_EQ(showTerminalSettings(nullptr, &settings), 0);
    EXPECT_EQ(captured.texts, QStringList{QStringLiteral("V databázi není žádný terminál.")});

    // In maintenance the first terminal may be created instead; declined, nothing opens.
    setMaintenance(true);
    captured.texts.clear();
    captured.answer = TMsgButton::No;
    EXPECT_EQ(showTerminalSettings(nullptr, &settings), 0);
    ASSERT_EQ(captured.texts.size(), 1);
    EXPECT_TRUE(captured.texts[0].startsWith(QStringLiteral("V databázi není žádný terminál.")));
}

TEST_P(TerminalFormTest, OnlyAnAdministratorInMaintenanceGetsTheWholeForm)
{
    addTerminal(QStringLiteral("T1"));
    const struct {
        bool switchGiven, admin, whole;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.switchGiven << c.admin);
        setMaintenance(c.switchGiven);
        services.admin = c.admin;
        TForm_Terminal *f = openForm();
        EXPECT_EQ(f->maintenance(), c.whole);
        EXPECT_EQ(treeTexts(f->tree()).size(), c.whole ? 12 : 6);
        if (!c.whole)
            EXPECT_EQ(treeTexts(f->tree()), (QStringList{"Terminál", "Parametry", "Spínání relé", "Operace",
                                                          "Časy operací", "Stav"}));
        for (QAction *a : {f->A_NewRecord, f->A_NewRecordFromCopy, f->A_DeleteRecord, f->A_PridejOperaci,
                           f->A_ZrusVsechnyOperace, f->A_MoveUp_PovolenaOperaceTerminalu})
            EXPECT_EQ(a->isEnabled(), c.whole) << a->objectName().toStdString();
        EXPECT_EQ(f->DBCB_useRemoteBroker->isHidden(), !c.whole);
        EXPECT_EQ(f->findChild<QWidget *>(QStringLiteral("P_Masky"))->isHidden(), !c.whole);
        // The mailbox password is never shown.
        EXPECT_EQ(f->DBE_Heslo->echoMode(), QLineEdit::Password);
    }
}

// A row that a script wrote far ahead blocks everyone: an administrator sees
// "Uvolnit terminál" in the form's header, is asked with the row's text as
// data, and releases the terminal; the event log keeps it. Others are not
// offered it.
TEST_P(TerminalFormTest, AnAdministratorReleasesATerminalTheDatabaseSaysIsHeld)
{
    addTerminal(QStringLiteral("T1"));
    conn->execute(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) values ('T1', "
                                 "'SKRIPT:1', 'Terminál zamčen', :o, :d)"),
                  {QDateTime(QDate(2024, 3, 5), QTime(8, 0)), QDateTime(QDate(9999, 12, 31), QTime(0, 0))});
    services.admin = false;
    TForm_Terminal *f = openForm();
    auto *panel = f->findChild<QWidget *>(QStringLiteral("P_UvolnitTerminal"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());
    services.admin = true;
    f = openForm();
    panel = f->findChild<QWidget *>(QStringLiteral("P_UvolnitTerminal"));
    EXPECT_TRUE(panel->isVisible());
    captured.texts.clear();
    captured.answer = TMsgButton::Yes;
    f->findChild<QAction *>(QStringLiteral("A_UvolnitTerminal"))->trigger();
    ASSERT_EQ(captured.texts.size(), 1);
    EXPECT_TRUE(captured.texts[0].startsWith(
        QStringLiteral("Terminál T1 právě obsluhuje „Terminál zamčen“ (počítač „SKRIPT“, od ")))
        << captured.texts[0].toStdString();
    EXPECT_EQ(count(QStringLiteral("PraceSTerminalem"), QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d and UserName = 'JAN'"),
                    {QStringLiteral("Terminál \"T1\" uvolněn správcem.")}),
              1);
    EXPECT_FALSE(panel->isVisible());
}

TEST_P(TerminalFormTest, ATerminalIsCreatedCopiedWithItsListsAndDeleted)
{
    addTerminal(QStringLiteral("A0"), QStringLiteral("TestDriver"), 5);
    TForm_Terminal *f = openForm();
    // A new terminal takes the first driver and purpose 1.
    f->A_NewRecord->trigger();
    TDataSet *row = f->GetDataSet();
    ASSERT_EQ(row->state(), TDataSetState::Insert);
    EXPECT_EQ(row->fieldByName(QStringLiteral("KodUrceni")).asInteger(), 1);
    EXPECT_FALSE(row->fieldByName(QStringLiteral("Driver")).asString().isEmpty());
    row->fieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("T1"));
    row->fieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Vrátnice"));
    row->fieldByName(QStringLiteral("MaskaRele")).setValue(5);
    f->A_PostCurrentRecord->trigger();
    ASSERT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("Kod = 'T1'")), 1) << captured.texts.join(u'\n').toStdString();

    // Its lists, through the pages.
    f->showPage(TForm_Terminal::pgOperace);
    f->A_PridejVsechnyOperace->trigger();
    f->showPage(TForm_Terminal::pgCasyOperaci);
    ASSERT_NE(f->DefaultTimesList, nullptr);
    f->Q_PovoleneOperace()->first();
    f->A_PridejImplOperaci->trigger();
    f->showPage(TForm_Terminal::pgSkupiny);
    f->A_PridejVsechnySkupiny->trigger();
    EXPECT_EQ(column(QStringLiteral("select Operace from PovolenaOperaceTerminalu where Terminal = 'T1' "
                                    "order by poradoveCislo")),
              (QStringList{"01", "02", "03"}));
    EXPECT_EQ(count(QStringLiteral("CasNastaveniOperace"), QStringLiteral("Terminal = 'T1' and Operace = '01'")), 1);
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuRozdeleni"), QStringLiteral("Terminal = 'T1' and PovoleniSpinaniRele = 5")),
              3);
    EXPECT_EQ(f->DefaultTimesList->GetDataSet()->recordCount(), 1);

    // The copy with its lists: the form then shows it.
    f->showPage(TForm_Terminal::pgTerminal);
    captured.texts.clear();
    f->A_NewRecordFromCopy->trigger();
    EXPECT_EQ(captured.texts.value(0), QStringLiteral("Vytvořit kopii terminálu včetně operací a skupin?"));
    EXPECT_EQ(row->fieldByName(QStringLiteral("Kod")).asString().trimmed(), QStringLiteral("#T1"));
    EXPECT_EQ(count(QStringLiteral("PovolenaOperaceTerminalu"), QStringLiteral("Terminal = '#T1'")), 3);
    EXPECT_EQ(count(QStringLiteral("CasNastaveniOperace"), QStringLiteral("Terminal = '#T1'")), 1);
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuRozdeleni"), QStringLiteral("Terminal = '#T1'")), 3);

    // Deleting the copy takes its lists with it; the original keeps its own.
    f->A_DeleteRecord->trigger();
    EXPECT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("Kod = '#T1'")), 0) << captured.texts.join(u'\n').toStdString();
    for (const char *table : {"PovolenaOperaceTerminalu", "CasNastaveniOperace", "PovoleniPristupuRozdeleni"}) {
        EXPECT_EQ(count(QLatin1String(table), QStringLiteral("Terminal = '#T1'")), 0) << table;
        EXPECT_GT(count(QLatin1String(table), QStringLiteral("Terminal = 'T1'")), 0) << table;
    }
}

TEST_P(TerminalFormTest, TheFirstTerminalGivesTheStaffEnteredBeforeItTheirAccess)
{
    // The staff entered first, as the person form saves them: with a card, and without one.
    TLoggedSQL sql(*conn, {QStringLiteral("KVORIX"), QStringLiteral("JAN"), QStringLiteral("Seznam osob")});
    TPersonStore persons(sql);
    const QDate start(2025, 3, 1);
    persons.save({QStringLiteral("RC1"), QStringLiteral("Jan"), QStringLiteral("Novák"), start, {}, QStringLiteral("C1")},
                 QString(), start);
    persons.save({QStringLiteral("RC2"), QStringLiteral("Eva"), QStringLiteral("Malá"), start, {}, QString()}, QString(),
                 start);
    ASSERT_EQ(count(QStringLiteral("PovoleniPristupuOsoby"), QStringLiteral("1 = 1")), 0);

    TForm_Terminal *f = openForm();
    for (const char *code : {"T1", "T2"}) {
        f->A_NewRecord->trigger();
        TDataSet *row = f->GetDataSet();
        row->fieldByName(QStringLiteral("Kod")).setAsString(QLatin1String(code));
        row->fieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Vrátnice"));
        // The page of the operations needs the row: showing it stores the new
        // terminal before the form's own save, which then finds nothing new.
        f->showPage(TForm_Terminal::pgOperace);
        ASSERT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("Kod = :k"), {QLatin1String(code)}), 1)
            << captured.texts.join(u'\n').toStdString();
        f->A_PridejVsechnyOperace->trigger();
        f->A_PostCurrentRecord->trigger();
        f->showPage(TForm_Terminal::pgTerminal);
    }
    // The person with a card may use the first terminal from the start of the
    // record keeping; the second terminal gives nobody anything.
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuOsoby"),
                    QStringLiteral("Terminal = 'T1' and RC = 'RC1' and Pristup = 0 and PlatnostOd = :d"),
                    {wallClockDateTime(start, QTime(0, 0))}),
              1);
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuOsoby"), QStringLiteral("1 = 1")), 1);
}

// Storno leaves the terminals as the form found them, although its pages
// stored the row and the lists on the way: a new terminal is gone with all it
// got, an existing one has its row and lists back. Storno asks first; "Storno"
// there keeps the form open and everything stored.
TEST_P(TerminalFormTest, StornoLeavesTheTerminalAsTheFormFoundIt)
{
    TLoggedSQL sql(*conn, {QStringLiteral("KVORIX"), QStringLiteral("JAN"), QStringLiteral("Seznam osob")});
    TPersonStore(sql).save({QStringLiteral("RC1"), QStringLiteral("Jan"), QStringLiteral("Novák"), QDate(2025, 3, 1),
                            {}, QStringLiteral("C1")},
                           QString(), QDate(2025, 3, 1));
    // A new terminal, stored by its pages, with operations, groups and (the first terminal) the staff's access.
    TForm_Terminal *f = openForm();
    f->A_NewRecord->trigger();
    f->GetDataSet()->fieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("A0"));
    f->GetDataSet()->fieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Vrátnice"));
    f->showPage(TForm_Terminal::pgOperace);
    f->A_PridejVsechnyOperace->trigger();
    f->showPage(TForm_Terminal::pgSkupiny);
    f->A_PridejVsechnySkupiny->trigger();
    const QString ofA0 = QStringLiteral("Terminal = 'A0'");
    ASSERT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("Kod = 'A0'")), 1) << captured.texts.join(u'\n').toStdString();
    ASSERT_EQ(count(QStringLiteral("PovoleniPristupuOsoby"), ofA0), 1);
    captured.texts.clear();
    captured.answer = TMsgButton::Cancel;
    f->A_Storno->trigger();
    EXPECT_EQ(captured.texts, QStringList{QStringLiteral("Zrušit provedené změny?")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(count(QStringLiteral("PovolenaOperaceTerminalu"), ofA0), 3);
    captured.answer = TMsgButton::Ok;
    f->A_Storno->trigger();
    EXPECT_FALSE(f->isVisible()) << captured.texts.join(u"|").toStdString();
    EXPECT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("1 = 1")), 0);
    for (const char *table : {"PovolenaOperaceTerminalu", "PovoleniPristupuRozdeleni", "PovoleniPristupuOsoby"})
        EXPECT_EQ(count(QLatin1String(table), QStringLiteral("1 = 1")), 0) << table;

    // An existing terminal: its description changed and stored by a page, its operations and groups changed.
    addTerminal(QStringLiteral("T1"));
    conn->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                 "KodOperaceVTerminalu) values ('T1', '02', 1, '7')"));
    f = openForm();
    f->GetDataSet()->edit();
    f->GetDataSet()->fieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Sklad"));
    f->showPage(TForm_Terminal::pgOperace);
    f->A_ZrusVsechnyOperace->trigger();
    f->A_PridejVsechnyOperace->trigger();
    f->showPage(TForm_Terminal::pgSkupiny);
    f->A_PridejVsechnySkupiny->trigger();
    ASSERT_EQ(column(QStringLiteral("select Popis from Terminal")), QStringList{QStringLiteral("Sklad")});
    captured.texts.clear();
    f->A_Storno->trigger();
    EXPECT_EQ(captured.texts, QStringList{QStringLiteral("Zrušit provedené změny?")});
    EXPECT_EQ(column(QStringLiteral("select Popis from Terminal")), QStringList{QStringLiteral("Terminál T1")});
    EXPECT_EQ(column(QStringLiteral("select Operace || '/' || KodOperaceVTerminalu from PovolenaOperaceTerminalu")),
              QStringList{QStringLiteral("02/7")});
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuRozdeleni"), QStringLiteral("1 = 1")), 0);

    // Nothing changed: nothing asked, nothing written.
    f = openForm();
    captured.texts.clear();
    f->A_Storno->trigger();
    EXPECT_TRUE(captured.texts.isEmpty()) << captured.texts.join(u'\n').toStdString();
    EXPECT_FALSE(f->isVisible());
}

// Another user saves the same terminal meanwhile (its driver's settings): the
// form's save of its own change is refused in the system's words and theirs
// stands. Storno then undoes the form's own stored changes that are still as
// it stored them (its operations) and keeps the terminal's row, which the
// other user changed since, telling the user what stays; with nothing of its
// own stored, it closes without a word.
TEST_P(TerminalFormTest, AnotherUsersSaveOfTheTerminalIsNeverOverwrittenNorUndone)
{
    addTerminal(QStringLiteral("T1"));
    TConnection other(conn->connectionString());
    other.open();
    const auto theirs = [&](const QString &parameters) {
        other.execute(QStringLiteral("update Terminal set Parametry = :p where Kod = 'T1'"), {parameters});
    };
    const QString parameters = QStringLiteral("select Parametry from Terminal");

    // The form's description stored with the operations page's change, theirs after it.
    TForm_Terminal *f = openForm();
    f->GetDataSet()->edit();
    f->GetDataSet()->fieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Sklad"));
    f->showPage(TForm_Terminal::pgOperace);
    f->A_PridejVsechnyOperace->trigger();
    ASSERT_EQ(column(QStringLiteral("select Popis from Terminal")), QStringList{QStringLiteral("Sklad")});
    theirs(QStringLiteral("Operace=/srv/b/operace.txt"));
    f->GetDataSet()->edit();
    f->GetDataSet()->fieldByName(QStringLiteral("Poznamka")).setAsString(QStringLiteral("naše"));
    captured.texts.clear();
    f->A_OK->trigger();
    EXPECT_EQ(captured.texts, QStringList{rowNotLocatedMessage()});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(column(parameters), QStringList{QStringLiteral("Operace=/srv/b/operace.txt")});
    EXPECT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("Poznamka is null")), 1);
    captured.texts.clear();
    captured.answer = TMsgButton::Ok;
    f->A_Storno->trigger();
    ASSERT_EQ(captured.texts.size(), 2);
    EXPECT_EQ(captured.texts.first(), QStringLiteral("Zrušit provedené změny?"));
    EXPECT_TRUE(captured.texts.last().contains(QStringLiteral("Údaje terminálu \"T1\"")))
        << captured.texts.last().toStdString();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(column(parameters), QStringList{QStringLiteral("Operace=/srv/b/operace.txt")});
    EXPECT_EQ(column(QStringLiteral("select Popis from Terminal")), QStringList{QStringLiteral("Sklad")});
    EXPECT_EQ(count(QStringLiteral("PovolenaOperaceTerminalu"), QStringLiteral("Terminal = 'T1'")), 0);

    // Nothing of its own stored: Storno closes without a word.
    f = openForm();
    f->GetDataSet()->edit();
    f->GetDataSet()->fieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Brána"));
    theirs(QStringLiteral("Saldo=/srv/a/saldo.txt"));
    captured.texts.clear();
    f->A_Storno->trigger();
    EXPECT_EQ(captured.texts, QStringList{QStringLiteral("Zrušit provedené změny?")});
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(column(parameters), QStringList{QStringLiteral("Saldo=/srv/a/saldo.txt")});
    EXPECT_EQ(column(QStringLiteral("select Popis from Terminal")), QStringList{QStringLiteral("Sklad")});
}

// An undo the database refuses (another program holds the rows and the wait
// is given up) leaves the form open with what it stored, so that Storno can be
// pressed again once the rows are free; it never closes as if undone.
TEST_P(TerminalFormTest, StornoRefusedByALockKeepsTheFormAndItsOwnWritesForTheNextStorno)
{
    addTerminal(QStringLiteral("T1"));
    const QString ours = QStringLiteral("Terminal = 'T1'");
    TForm_Terminal *f = openForm();
    f->showPage(TForm_Terminal::pgOperace);
    f->A_PridejVsechnyOperace->trigger();
    const int added = count(QStringLiteral("PovolenaOperaceTerminalu"), ours);
    ASSERT_GT(added, 0);

    TConnection other(conn->connectionString());
    other.open();
    other.beginTransaction();
    other.execute(QStringLiteral("update PovolenaOperaceTerminalu set PoradoveCislo = PoradoveCislo where ") + ours);
    // The wait for the other program is given up at once, as its Storno does.
    struct GiveUp : TLockWaitIndicator {
        bool pulse() override { return true; }
    };
    setLockWaitIndicator([] { return std::make_unique<GiveUp>(); });
    captured.texts.clear();
    captured.answer = TMsgButton::Ok;
    f->A_Storno->trigger();
    setLockWaitIndicator(nullptr);
    other.rollback();
    ASSERT_EQ(captured.texts.size(), 2);
    EXPECT_EQ(captured.texts.first(), QStringLiteral("Zrušit provedené změny?"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(count(QStringLiteral("PovolenaOperaceTerminalu"), ours), added);

    captured.texts.clear();
    f->A_Storno->trigger();
    EXPECT_EQ(captured.texts, QStringList{QStringLiteral("Zrušit provedené změny?")});
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(count(QStringLiteral("PovolenaOperaceTerminalu"), ours), 0);
}

TEST_P(TerminalFormTest, ANewTerminalWithoutItsCodeStaysOnItsPageAndIsToldInTheSystemsWords)
{
    addTerminal(QStringLiteral("A0"));
    TForm_Terminal *f = openForm();
    f->A_NewRecord->trigger();
    f->GetDataSet()->fieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Vrátnice"));
    captured.texts.clear();
    f->showPage(TForm_Terminal::pgParametry);
    // The column named as the form names it, on either database.
    EXPECT_EQ(captured.texts, QStringList{QStringLiteral("Pole „Kód“ musí být vyplněno.")});
    EXPECT_EQ(f->GetDataSet()->state(), TDataSetState::Insert);
    EXPECT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("1 = 1")), 1);
    f->GetDataSet()->cancel();
}

TEST_P(TerminalFormTest, TheTwoListPagesMoveTheRowsTheUserMarks)
{
    addTerminal(QStringLiteral("T1"), QStringLiteral("TestDriver"), 0);
    conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('800101/0001', 'Jan', 'Novák')"));
    conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values "
                                 "('800101/0001', '7', :d)"),
                  {wallClockDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    TForm_Terminal *f = openForm();

    // Operations: the marked rows in grid order, numbered on; then one moved up and one removed.
    f->showPage(TForm_Terminal::pgOperace);
    selectRows(f->DBGridNepouziteOperace, {0, 2});
    captured.texts.clear();
    f->A_PridejOperaci->trigger();
    EXPECT_EQ(captured.texts.value(0), QStringLiteral("Přidat vybrané operace do seznamu povolených operací?"));
    EXPECT_EQ(column(QStringLiteral("select Operace from PovolenaOperaceTerminalu where Terminal = 'T1' "
                                    "order by poradoveCislo")),
              (QStringList{"01", "03"}));
    f->Q_PovoleneOperace()->last();
    f->A_MoveUp_PovolenaOperaceTerminalu->trigger();
    EXPECT_EQ(column(QStringLiteral("select Operace from PovolenaOperaceTerminalu where Terminal = 'T1' "
                                    "order by poradoveCislo")),
              (QStringList{"03", "01"}));

    // Passage operations of the group chosen in the combo (the first group of kind 7).
    f->showPage(TForm_Terminal::pgOperaceSkupiny);
    EXPECT_EQ(f->DBLCB_SkupinaProOpeacePruchodu->currentText(), QStringLiteral("Skupina G1"));
    f->Q_OperaceDochazky()->refresh();
    EXPECT_EQ(f->Q_OperaceDochazky()->recordCount(), 2);
    f->A_PridejVsechnyOperacePruchodu->trigger();
    EXPECT_EQ(column(QStringLiteral("select Operace from OperacePruchoduProSkupinu where Terminal = 'T1' and "
                                    "TypRozdeleni = 7 and Rozdeleni = 'G1' order by Operace")),
              (QStringList{"01", "03"}));
    EXPECT_EQ(f->Q_OperaceDochazky()->recordCount(), 0);
    EXPECT_EQ(f->Q_OperacePruchodu()->recordCount(), 2);
    f->Q_OperacePruchodu()->first();
    selectRows(f->DBGridOperacePruchodu, {0});
    f->A_ZrusOperaciPruchodu->trigger();
    EXPECT_EQ(column(QStringLiteral("select Operace from OperacePruchoduProSkupinu where Terminal = 'T1'")),
              QStringList{"03"});

    // Groups: a group of kind 3 is removed by its own kind.
    f->showPage(TForm_Terminal::pgSkupiny);
    f->A_PridejVsechnySkupiny->trigger();
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuRozdeleni"),
                    QStringLiteral("Terminal = 'T1' and PovoleniSpinaniRele is null")),
              3);
    TDataSet *permitted = f->QL_SkupinyVTerminalu();
    ASSERT_TRUE(permitted->locate(QStringLiteral("Rozdeleni"), QStringLiteral("D1")));
    selectRows(f->DBGridPovoleneSkupiny, {permitted->currentRow()});
    f->A_ZrusSkupinu->trigger();
    EXPECT_EQ(column(QStringLiteral("select Rozdeleni from PovoleniPristupuRozdeleni where Terminal = 'T1' "
                                    "order by Rozdeleni")),
              (QStringList{"G1", "G2"}));
    EXPECT_EQ(f->Q_DostupneSkupiny()->recordCount(), 1);

    // Persons, without the question when the user switched it off.
    f->showPage(TForm_Terminal::pgOsoby);
    captured.texts.clear();
    TGConfigurationContainer *user = services.userSettings();
    user->setContext(QStringLiteral("UserApplicationSettings"), true);
    user->setBoolean(QStringLiteral("PotvrzovatPresunMeziSeznamy"), false, true);
    user->setContext(QString(), false);
    f->A_PridatVsechnyOsoby->trigger();
    EXPECT_TRUE(captured.texts.isEmpty()) << captured.texts.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuOsoby"), QStringLiteral("Terminal = 'T1' and RC = '800101/0001'")),
              1);
    EXPECT_EQ(f->Q_PovoleneOsoby()->recordCount(), 1);
    f->A_ZrusitVsechnyOsoby->trigger();
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuOsoby"), QStringLiteral("Terminal = 'T1'")), 0);
}

TEST_P(TerminalFormTest, AScheduleTheUnattendedReaderCouldNotFollowIsRefused)
{
    addTerminal(QStringLiteral("T1"));
    TForm_Terminal *f = openForm();
    TDataSet *row = f->GetDataSet();
    for (const char *schedule : {"5 minut", "25:00", "0s"}) {
        SCOPED_TRACE(schedule);
        row->edit();
        row->fieldByName(QStringLiteral("IntervalCteni")).setAsString(QLatin1String(schedule));
        captured.texts.clear();
        f->A_PostCurrentRecord->trigger();
        ASSERT_EQ(captured.texts.size(), 1);
        EXPECT_TRUE(captured.texts[0].contains(QLatin1String(schedule))) << captured.texts[0].toStdString();
        EXPECT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("IntervalCteni is not null")), 0);
        row->cancel();
    }
    row->edit();
    row->fieldByName(QStringLiteral("IntervalCteni")).setAsString(QStringLiteral("7:00 18:00"));
    f->A_PostCurrentRecord->trigger();
    EXPECT_EQ(column(QStringLiteral("select IntervalCteni from Terminal where Kod = 'T1'")),
              QStringList{QStringLiteral("7:00 18:00")});
}

TEST_P(TerminalFormTest, RelayClosuresKeepTheirDaysAndRefuseAnEmptyMask)
{
    addTerminal(QStringLiteral("T1"));
    TForm_Terminal *f = openForm();
    f->showPage(TForm_Terminal::pgSpinaniRele);
    auto *list = qobject_cast<TCSBI_SpinaniRele *>(f->RelayClosuresList);
    ASSERT_NE(list, nullptr);
    list->A_NewRecord->trigger();
    TDataSet *rows = list->GetDataSet();
    ASSERT_EQ(rows->state(), TDataSetState::Insert);
    for (int day : {0, 2, 6})
        list->dayBoxes[size_t(day)]->click();
    rows->fieldByName(QStringLiteral("CasOd")).setValue(dateTimeToQDateTime(EncodeTime(6, 0, 0, 0)));
    rows->fieldByName(QStringLiteral("CasDo")).setValue(dateTimeToQDateTime(EncodeTime(14, 30, 0, 0)));

    // No relay: refused with a message that says why, and nothing is stored.
    captured.texts.clear();
    list->A_PostCurrentRecord->trigger();
    ASSERT_EQ(captured.texts.size(), 1);
    EXPECT_TRUE(captured.texts[0].startsWith(QStringLiteral("Spínání relé nemá vybrané žádné relé.")));
    EXPECT_EQ(count(QStringLiteral("SpinaniRele"), QStringLiteral("Terminal = 'T1'")), 0);

    // All 32 relays wrap in the panel: the form keeps its width.
    const int width = f->minimumSizeHint().width();
    rows->fieldByName(QStringLiteral("MaskaRele")).setValue(-1);
    QApplication::processEvents();
    EXPECT_LE(f->minimumSizeHint().width(), width + 10);

    // An end before the start: refused with a message that says so.
    rows->fieldByName(QStringLiteral("MaskaRele")).setValue(1 << 16);
    rows->fieldByName(QStringLiteral("CasDo")).setValue(dateTimeToQDateTime(EncodeTime(0, 7, 0, 0)));
    captured.texts.clear();
    list->A_PostCurrentRecord->trigger();
    ASSERT_EQ(captured.texts.size(), 1);
    EXPECT_TRUE(captured.texts[0].startsWith(QStringLiteral("Spínání relé končí dříve, než začíná.")));
    EXPECT_EQ(count(QStringLiteral("SpinaniRele"), QStringLiteral("Terminal = 'T1'")), 0);
    rows->fieldByName(QStringLiteral("CasDo")).setValue(dateTimeToQDateTime(EncodeTime(14, 30, 0, 0)));

    list->A_PostCurrentRecord->trigger();
    EXPECT_EQ(count(QStringLiteral("SpinaniRele"), QStringLiteral("Terminal = 'T1' and DenVTydnu = 69 and "
                                                                  "MaskaRele = 65536")),
              1);
    rows->first();
    EXPECT_EQ(rows->fieldByName(QStringLiteral("DnyVTydnuCalc")).asString(), QStringLiteral("Po St Ne "));
    EXPECT_EQ(rows->fieldByName(QStringLiteral("MaskaRele")).displayText(), QStringLiteral("17"));
    EXPECT_EQ(rows->fieldByName(QStringLiteral("CasDo")).displayText(), QStringLiteral("14:30"));
    EXPECT_TRUE(list->dayBoxes[6]->isChecked());
    EXPECT_FALSE(list->dayBoxes[1]->isChecked());

    // A default time with the same relay shows none: its list knows relays 1 to 16.
    conn->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, OteviratZamek) "
                                 "values ('T1', '01', 1, 0)"));
    f->showPage(TForm_Terminal::pgCasyOperaci);
    f->Q_PovoleneOperace()->refresh();
    f->A_PridejImplOperaci->trigger();
    TDataSet *times = f->DefaultTimesList->GetDataSet();
    ASSERT_EQ(times->recordCount(), 1);
    EXPECT_EQ(times->fieldByName(QStringLiteral("CasNastaveniOperace")).displayText(), QStringLiteral("6:00"));
    times->edit();
    times->fieldByName(QStringLiteral("maskaRele")).setValue(65536);
    EXPECT_EQ(times->fieldByName(QStringLiteral("maskaRele")).displayText(), QString());
    times->fieldByName(QStringLiteral("maskaRele")).setValue(0);
    times->post();
    EXPECT_EQ(count(QStringLiteral("CasNastaveniOperace"), QStringLiteral("Terminal = 'T1' and maskaRele is null")), 1);
    f->A_ZrusImplOperaci->trigger();
    EXPECT_EQ(count(QStringLiteral("CasNastaveniOperace"), QStringLiteral("Terminal = 'T1'")), 0);
}

TEST_P(TerminalFormTest, TheDriversListsFollowTheRowsDriverAndType)
{
    addTerminal(QStringLiteral("T1"));
    TForm_Terminal *f = openForm();
    QStringList drivers;
    for (int i = 0; i < f->ComboBoxSeznamDll->count(); ++i)
        drivers << f->ComboBoxSeznamDll->itemText(i);
    EXPECT_TRUE(drivers.contains(QStringLiteral("TestDriver")));
    EXPECT_TRUE(drivers.contains(QStringLiteral("Orvel")));

    // Orvel does not know the type TEST: changing to it clears the type, and
    // the row takes TCP/IP, the only communication Orvel offers, with its
    // host and port. The list offers Orvel's types, not those of the driver before.
    TDataSet *row = f->GetDataSet();
    row->edit();
    auto chooseDriver = [&](const QString &driver) {
        f->ComboBoxSeznamDll->setCurrentText(driver);
        emit f->ComboBoxSeznamDll->activated(f->ComboBoxSeznamDll->currentIndex());
    };
    auto commTypes = [&] {
        QStringList items;
        for (int i = 0; i < f->DBLCB_C_CommType->count(); ++i)
            items << f->DBLCB_C_CommType->itemText(i);
        return items;
    };
    chooseDriver(QStringLiteral("Orvel"));
    EXPECT_EQ(row->fieldByName(QStringLiteral("Driver")).asString().trimmed(), QStringLiteral("Orvel"));
    EXPECT_TRUE(row->fieldByName(QStringLiteral("C_TerminalType")).isNull());
    EXPECT_EQ(row->fieldByName(QStringLiteral("C_CommType")).asString().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(commTypes(), QStringList{QStringLiteral("TCP/IP")});
    EXPECT_EQ(f->DBLCB_C_CommType->currentText(), QStringLiteral("TCP/IP"));
    EXPECT_EQ(f->PC_Komunikace->currentWidget()->objectName(), QStringLiteral("TS_TCPIP"));
    EXPECT_TRUE(f->findChild<QWidget *>(QStringLiteral("DBE_Port"))->isVisibleTo(f->PC_Komunikace));
    EXPECT_GT(f->DBCB_C_TerminalType->count(), 0);

    // Back to the test driver, the type still empty: its own offer, the
    // driver's own communication alone, is listed and taken.
    chooseDriver(QStringLiteral("TestDriver"));
    EXPECT_EQ(row->fieldByName(QStringLiteral("C_CommType")).asString().trimmed(), QStringLiteral("0"));
    EXPECT_EQ(commTypes(), QStringList{QStringLiteral("Driver")});
    EXPECT_EQ(f->PC_Komunikace->currentWidget()->objectName(), QStringLiteral("TS_Driver"));

    // Orvel with its type chosen keeps TCP/IP.
    chooseDriver(QStringLiteral("Orvel"));
    f->DBCB_C_TerminalType->setCurrentText(QStringLiteral("ORVEL_T"));
    emit f->DBCB_C_TerminalType->activated(f->DBCB_C_TerminalType->currentIndex());
    EXPECT_EQ(row->fieldByName(QStringLiteral("C_TerminalType")).asString().trimmed(), QStringLiteral("ORVEL_T"));
    EXPECT_EQ(row->fieldByName(QStringLiteral("C_CommType")).asString().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(f->DBLCB_C_CommType->currentText(), QStringLiteral("TCP/IP"));
    row->cancel();

    // A row shown, not edited, keeps the communication it holds.
    conn->execute(QStringLiteral("update Terminal set C_CommType = 2 where Kod = 'T1'"));
    row->refresh();
    f->UpdateControls();
    EXPECT_EQ(row->fieldByName(QStringLiteral("C_CommType")).asString().trimmed(), QStringLiteral("2"));
    EXPECT_EQ(row->state(), TDataSetState::Browse);
}

TEST_P(TerminalFormTest, TheParameterEditorChangesTheRowOnlyWhenConfirmed)
{
    addTerminal(QStringLiteral("T1"));
    conn->execute(QStringLiteral("update Terminal set Parametry = 'A=1' where Kod = 'T1'"));
    TForm_Terminal *f = openForm();
    TDataSet *row = f->GetDataSet();
    f->A_EditovatParametry->trigger();
    EXPECT_EQ(row->state(), TDataSetState::Edit);
    EXPECT_TRUE(row->fieldByName(QStringLiteral("Parametry")).asString().startsWith(QStringLiteral("A=1\r\nEdited=")));
    EXPECT_EQ(column(QStringLiteral("select Parametry from Terminal where Kod = 'T1'")), QStringList{"A=1"})
        << "not posted by the editor";
    row->cancel();

    // A cancelled editor leaves the row as it was; a row without a driver says so.
    row->edit();
    row->fieldByName(QStringLiteral("Parametry")).setAsString(QStringLiteral("Cancel"));
    row->post();
    f->A_EditovatParametry->trigger();
    EXPECT_EQ(row->fieldByName(QStringLiteral("Parametry")).asString(), QStringLiteral("Cancel"));
    EXPECT_EQ(row->state(), TDataSetState::Browse);
    row->edit();
    row->fieldByName(QStringLiteral("Driver")).clear();
    captured.texts.clear();
    f->A_EditovatParametry->trigger();
    EXPECT_EQ(captured.texts, QStringList{QStringLiteral("Aktuální terminál nemá nastavený driver!")});
    row->cancel();
}

// The Ombrel mailbox password in the parameters shows masked, stays through
// an edit of the other lines, and a new one typed there is stored scrambled;
// a row an older version stored in clear is read and masked too.
TEST_P(TerminalFormTest, TheDriversPasswordIsShownMaskedAndStoredScrambled)
{
    addTerminal(QStringLiteral("T1"));
    conn->execute(QStringLiteral("update Terminal set Parametry = :p where Kod = 'T1'"),
                  {QStringLiteral("POP3 server=pop.firma.cz\r\nPOP3 password=Tajné heslo")});
    TForm_Terminal *f = openForm();
    f->showPage(TForm_Terminal::pgParametry);
    auto *memo = f->findChild<QPlainTextEdit *>(QStringLiteral("DBM_Parametry"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("POP3 server=pop.firma.cz\nPOP3 password=********"));

    memo->setPlainText(QStringLiteral("POP3 server=pop2.firma.cz\nPOP3 password=********"));
    f->A_PostCurrentRecord->trigger();
    const QString kept = column(QStringLiteral("select Parametry from Terminal where Kod = 'T1'")).value(0);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("POP3 server=pop2.firma.cz\nPOP3 password="))) << kept.toStdString();
    EXPECT_FALSE(kept.contains(QStringLiteral("Tajné"))) << kept.toStdString();
    EXPECT_EQ(DriverParameterSecrets::opened(kept.section(u'=', 2)), QStringLiteral("Tajné heslo"));

    memo->setPlainText(QStringLiteral("POP3 password=nové"));
    f->A_PostCurrentRecord->trigger();
    const QString typed = column(QStringLiteral("select Parametry from Terminal where Kod = 'T1'")).value(0);
    EXPECT_FALSE(typed.contains(QStringLiteral("nové"))) << typed.toStdString();
    EXPECT_EQ(DriverParameterSecrets::opened(typed.section(u'=', 1)), QStringLiteral("nové"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("POP3 password=********"));
}

TEST_P(TerminalFormTest, TheConnectionTestSendsNoPasswordAndReportsAFailureFromTheFirstLine)
{
    addTerminal(QStringLiteral("T1"));
    const QString connection = QStringLiteral("Provider=Firebird;Data Source=x.fdb;User ID=sysdba;Password=tajne");
    conn->execute(QStringLiteral("update Terminal set Parametry = 'ConnectionTest=JOURNAL' where Kod = 'T1'"));
    openForm();
    const QStringList journal = runTerminalConnectionTest(*query, connection);
    const QString begin = journal.filter(QStringLiteral("beginCommunication")).value(0);
    EXPECT_TRUE(begin.startsWith(QStringLiteral("beginCommunication(8|"))) << journal.join(u'\n').toStdString();
    EXPECT_FALSE(begin.contains(QStringLiteral("tajne"))) << begin.toStdString();
    EXPECT_TRUE(begin.contains(QStringLiteral("x.fdb")));

    conn->execute(QStringLiteral("update Terminal set Parametry = 'Fail=beginCommunication' where Kod = 'T1'"));
    query->refresh();
    const QStringList failed = runTerminalConnectionTest(*query, connection);
    // The failure alone, from the window's first line.
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_FALSE(failed[0].isEmpty()) << failed.join(u'|').toStdString();
    EXPECT_TRUE(failed.join(u' ').contains(QStringLiteral("Simulovaná chyba operace beginCommunication")));

    // No driver: the test does not begin.
    conn->execute(QStringLiteral("update Terminal set Driver = null where Kod = 'T1'"));
    query->refresh();
    EXPECT_THROW(runTerminalConnectionTest(*query, connection), ETerminalFormError);
}

// Told while the driver waits, as the window tells it, the test leaves the
// window thread going on while a terminal slow to answer is waited for: here
// its timer makes the terminal answer.
TEST_P(TerminalFormTest, TheConnectionTestWaitsForTheTerminalWhileTheWindowsGoOn)
{
    addTerminal(QStringLiteral("T1"));
    const QString answered = files.filePath(QStringLiteral("answered"));
    conn->execute(QStringLiteral("update Terminal set Parametry = :p where Kod = 'T1'"),
                  {QStringLiteral("ConnectionTest=Spojení v pořádku\r\nWaitForFile=") + answered});
    openForm();
    QTimer::singleShot(100, [&] { QFile(answered).open(QIODevice::WriteOnly); });
    const QStringList result =
        runTerminalConnectionTest(*query, QStringLiteral("Provider=SQLite;Data Source=x.db"), defaultDriverFactory(),
                                  [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    EXPECT_EQ(result, QStringList{QStringLiteral("Spojení v pořádku")});
}

// Through a broker, the test waits for the broker's replies as long as the
// terminal's driver parameters say (RBTimeout), as a terminal task does.
TEST_P(TerminalFormTest, TheConnectionTestThroughABrokerKeepsToTheTerminalsTimeOut)
{
    kvorix::testkit::TTestBroker broker;
    broker.setFault(kvorix::testkit::TTestBroker::Fault::Stall, QStringLiteral("testOfConnection"));
    addTerminal(QStringLiteral("T1"));
    conn->execute(QStringLiteral("update Terminal set Parametry = 'RBTimeout=1', useRemoteBroker = 1, "
                                 "remoteBrokerHost = '127.0.0.1', remoteBrokerPort = :p, remoteBrokerLineCode = 'L1' "
                                 "where Kod = 'T1'"),
                  {broker.port()});
    openForm();
    QElapsedTimer clock;
    clock.start();
    const QStringList result = runTerminalConnectionTest(*query, QStringLiteral("Provider=SQLite;Data Source=x.db"));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(result.join(u' ').contains(QStringLiteral("neodpověděl v časovém limitu 1000 ms")))
        << result.join(u'|').toStdString();
}

// Pictures of the pages for a look (run under X with KVORIX_SHOTS_DIR set).
TEST_P(TerminalFormTest, PicturesOfThePages)
{
    const QString folder = qEnvironmentVariable("KVORIX_SHOTS_DIR");
    if (folder.isEmpty() || firebird())
        GTEST_SKIP() << "KVORIX_SHOTS_DIR names no folder";
    addTerminal(QStringLiteral("T1"), QStringLiteral("Orvel"), 5);
    conn->execute(QStringLiteral("update Terminal set C_TerminalType = 'ORVEL_T', C_CommType = 1, C_Host = '10.0.0.7', "
                                 "C_Port = 3001, MaskaCtecek = 3, Parametry = :p where Kod = 'T1'"),
                  {QStringLiteral("Comm timeout=500\r\nComm attempts=5")});
    TForm_Terminal *f = openForm();
    f->showPage(TForm_Terminal::pgOperace);
    selectRows(f->DBGridNepouziteOperace, {0, 1});
    captured.answer = TMsgButton::Yes;
    f->A_PridejOperaci->trigger();
    f->resize(900, 620);
    for (const auto &[page, name] : {std::pair{TForm_Terminal::pgTerminal, "terminal"},
                                     {TForm_Terminal::pgParametry, "parametry"},
                                     {TForm_Terminal::pgOperace, "operace"},
                                     {TForm_Terminal::pgSpinaniRele, "spinani"},
                                     {TForm_Terminal::pgCasyOperaci, "casy"}}) {
        f->showPage(page);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(f->grab().save(folder + QStringLiteral("/terminal-form-") + QLatin1String(name) + QStringLiteral(".png")));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TerminalFormTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
