// The persons list and the person form offscreen: a person with employment and
// card entered, the card code changed, the person deleted with all its rows;
// a refused save keeps the form open with nothing stored; the quick filter.
#include "AppWindowsFixture.h"

#include "PersonWindows.h"
#include "TAbstractAppWindow.h"
#include "TAbstractBrowser.h"
#include "TBRF_Osoba.h"

#include <QLabel>
#include "TCSB_Osoba.h"
#include "DataAwareControls.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TField.h"
#include "TLoggedSQL.h"
#include "TPersonStore.h"
#include "WindowTestApplication.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace {

using kvorix::testkit::pressButton;
using kvorix::testkit::whenModal;

void type(TDBEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else {
        // Typed as one key press carrying the whole text (accents included).
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }
}

class PersonWindowsTest : public AppWindowsTest {
protected:
    TCSB_Osoba *openList()
    {
        return createForm<TCSB_Osoba>(nullptr, settings.setContext(QStringLiteral("TCSB_Osoba"), true));
    }
    // Runs the action with the person form answered by the work, then OK
    // (when ok) or Storno; answers what the form showed last.
    QString throughForm(QAction *action, const std::function<void(TBRF_Osoba *)> &work, bool ok = true)
    {
        QString title;
        whenModal([&](QWidget *w) {
            auto *form = qobject_cast<TBRF_Osoba *>(w);
            ASSERT_NE(form, nullptr);
            work(form);
            if (ok)
                pressButton(form, QStringLiteral("B_OK"));
            title = form->windowTitle();
            if (form->isVisible()) {
                captured.answer = TMsgButton::Ok; // "Zrušit provedené změny?"
                pressButton(form, QStringLiteral("B_Storno"));
                captured.answer.reset();
            }
        });
        action->trigger();
        return title;
    }
    // Eva Malá (RC 1) with the card K1, entered through the form.
    void enterEva(TCSB_Osoba *list)
    {
        throughForm(list->A_NewRecord, [&](TBRF_Osoba *form) {
            type(form->DBE_RC, QStringLiteral("1"));
            type(form->DBE_Jmeno, QStringLiteral("Eva"));
            type(form->DBE_Prijmeni, QStringLiteral("Malá"));
            type(form->DBE_KodKarty, QStringLiteral("K1"));
        });
    }
    int cardId(const QString &code)
    {
        return scalar(QStringLiteral("select ID from Karta where Kod = :k"), {code}).toInt();
    }
};

TEST_P(PersonWindowsTest, PersonIsEnteredEditedAndDeletedThroughTheForm)
{
    std::unique_ptr<TCSB_Osoba> list(openList());
    EXPECT_EQ(list->recordCount(), 0);
    throughForm(list->A_NewRecord, [&](TBRF_Osoba *form) {
        type(form->DBE_RC, QStringLiteral("8001011234"));
        type(form->DBE_Jmeno, QStringLiteral("Jan"));
        type(form->DBE_Prijmeni, QStringLiteral("Novák"));
        type(form->DBE_DatumNastupu, QStringLiteral("1.3.2025"));
        type(form->DBE_KodKarty, QStringLiteral("C'77"));
    });
    const QString rc = QStringLiteral("8001011234");
    EXPECT_EQ(text("select Prijmeni from Osoba where RC = :rc", {rc}), "Novák");
    EXPECT_EQ(text("select OsobniCislo from PracovniPomer where RC = :rc", {rc}), rc);
    EXPECT_EQ(text("select TypPracovnihoPomeru from PracovniPomer where RC = :rc", {rc}), "HPP");
    EXPECT_EQ(count("Karta", "Kod = 'C''77'"), 1);
    const int id = cardId(QStringLiteral("C'77"));
    EXPECT_EQ(count("PrirazeniKarty", "RC = :rc and KodKarty = 'C''77' and DatumVraceni is null", {rc}), 1);
    EXPECT_EQ(text("select Terminal from PovoleniPristupuOsoby where RC = :rc", {rc}), "T1");
    // The list was read again and stands on the new person.
    EXPECT_EQ(list->recordCount(), 1);
    EXPECT_EQ(list->GetDataSet()->fieldByName("KodKarty").asString().trimmed(), "C'77");
    EXPECT_EQ(list->GetDataSet()->state(), TDataSetState::Browse);

    throughForm(list->A_EditRecord, [&](TBRF_Osoba *form) {
        EXPECT_EQ(form->DBE_KodKarty->text().trimmed(), "C'77");
        type(form->DBE_KodKarty, QStringLiteral("C88"));
        if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR"))
            form->grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/person_form.png"));
    });
    // A new card beside the old one, which keeps its code and ID and is given
    // back today; the list shows the person once, with the new card.
    EXPECT_EQ(count("Karta"), 2);
    EXPECT_EQ(cardId(QStringLiteral("C'77")), id);
    EXPECT_GT(cardId(QStringLiteral("C88")), id);
    EXPECT_EQ(count("PrirazeniKarty", "KodKarty = 'C''77' and DatumVraceni is not null"), 1);
    EXPECT_EQ(count("PrirazeniKarty", "RC = :rc and KodKarty = 'C88' and DatumVraceni is null", {rc}), 1);
    EXPECT_EQ(list->recordCount(), 1);
    EXPECT_EQ(list->GetDataSet()->fieldByName("KodKarty").asString().trimmed(), "C88");

    // Saved unchanged, nothing moves.
    throughForm(list->A_EditRecord, [](TBRF_Osoba *form) { type(form->DBE_Jmeno, QStringLiteral("Jan")); });
    EXPECT_EQ(count("PrirazeniKarty"), 2);

    captured.answer = TMsgButton::Yes;
    EXPECT_TRUE(list->DeleteRecord());
    captured.answer.reset();
    for (const char *table : {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "PovoleniPristupuOsoby"})
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    EXPECT_EQ(list->recordCount(), 0);
}

// The form tells what the firm's terminals make of the code as it is typed:
// an Orvel terminal takes a longer code's first 10 characters, which then
// equal another person's card, and takes no code that is not hexadecimal.
TEST_P(PersonWindowsTest, TheFormTellsWhatTheTerminalsMakeOfTheCardCode)
{
    conn->execute(QStringLiteral("update Terminal set Driver = 'Orvel', C_TerminalType = 'ORVEL_T' where Kod = 'T2'"));
    std::unique_ptr<TCSB_Osoba> list(openList());
    throughForm(list->A_NewRecord, [&](TBRF_Osoba *form) {
        type(form->DBE_RC, QStringLiteral("1"));
        type(form->DBE_Prijmeni, QStringLiteral("Novák"));
        type(form->DBE_Jmeno, QStringLiteral("Jan"));
        type(form->DBE_KodKarty, QStringLiteral("0000000000"));
        EXPECT_FALSE(form->L_KodNaTerminalech->isVisibleTo(form));
    });
    ASSERT_EQ(count("PrirazeniKarty", "KodKarty = '0000000000' and DatumVraceni is null"), 1) << captured.texts.join(u'|').toStdString();
    throughForm(
        list->A_NewRecord,
        [&](TBRF_Osoba *form) {
            type(form->DBE_KodKarty, QStringLiteral("0000000000001234"));
            EXPECT_TRUE(form->L_KodNaTerminalech->isVisibleTo(form));
            EXPECT_EQ(form->L_KodNaTerminalech->text(),
                      "Orvel (T2): karta se pozná jen podle prvních 10 znaků, jako 0000000000.\n"
                      "Orvel (T2): karta se nerozliší od karty 0000000000 osoby Jan Novák, nepošle se ani jedna.");
            // Both notes show whole: the form grew to their wrapped lines.
            QCoreApplication::processEvents();
            const QLabel *notes = form->L_KodNaTerminalech;
            EXPECT_GE(notes->height(), notes->heightForWidth(notes->width()));
            EXPECT_LE(notes->mapTo(form, QPoint(0, notes->height())).y(), form->height());
            type(form->DBE_KodKarty, QStringLiteral("GHIJKLMNOP"));
            EXPECT_EQ(form->L_KodNaTerminalech->text(),
                      "Orvel (T2): kód nelze poslat, jeho prvních 10 znaků musí být šestnáctkové číslice (0–9, A–F).");
            type(form->DBE_KodKarty, QStringLiteral("000000C002"));
            EXPECT_FALSE(form->L_KodNaTerminalech->isVisibleTo(form));
        },
        false);
}

TEST_P(PersonWindowsTest, RefusedSaveKeepsTheFormOpenAndStoresNothing)
{
    std::unique_ptr<TCSB_Osoba> list(openList());
    enterEva(list.get());
    captured.texts.clear();
    // A card another person holds: refused with its reason, the form stays.
    const QString title = throughForm(list->A_NewRecord, [&](TBRF_Osoba *form) {
        type(form->DBE_RC, QStringLiteral("2"));
        type(form->DBE_Jmeno, QStringLiteral("Petr"));
        type(form->DBE_Prijmeni, QStringLiteral("Velký"));
        type(form->DBE_KodKarty, QStringLiteral("K1"));
    });
    EXPECT_TRUE(title.endsWith(QStringLiteral("[Režim vkládání]"))) << title.toStdString();
    ASSERT_FALSE(captured.texts.isEmpty());
    EXPECT_TRUE(captured.texts[0].contains(QStringLiteral("K1"))) << captured.texts[0].toStdString();
    EXPECT_EQ(count("Osoba"), 1);
    EXPECT_EQ(count("PracovniPomer"), 1);
    // An empty card field makes no card.
    throughForm(list->A_NewRecord, [&](TBRF_Osoba *form) {
        type(form->DBE_RC, QStringLiteral("3"));
        type(form->DBE_Jmeno, QStringLiteral("Ota"));
        type(form->DBE_Prijmeni, QStringLiteral("Bez"));
    });
    EXPECT_EQ(count("Osoba"), 2);
    EXPECT_EQ(count("Karta"), 1);
    EXPECT_EQ(count("PrirazeniKarty"), 1);
}

// Another clerk deletes the person while this one has her in the form: the
// save is refused in the system's words and makes nothing again, Storno then
// closes the form without saying it again, and the list no longer shows her.
TEST_P(PersonWindowsTest, APersonDeletedWhileInTheFormIsToldOnceAndLeavesTheList)
{
    std::unique_ptr<TCSB_Osoba> list(openList());
    enterEva(list.get());
    ASSERT_EQ(list->recordCount(), 1);
    TConnection other(conn->connectionString());
    other.open();
    TLoggedSQL otherClerk(other, {QStringLiteral("KVORIX"), QStringLiteral("EVA"), QStringLiteral("Seznam osob")});
    QStringList toldAtTheSave, toldAtStorno;
    bool closed = false;
    whenModal([&](QWidget *w) {
        auto *form = qobject_cast<TBRF_Osoba *>(w);
        ASSERT_NE(form, nullptr);
        TPersonStore(otherClerk).remove(QStringLiteral("1"));
        type(form->DBE_Jmeno, QStringLiteral("Eva Marie"));
        captured.texts.clear();
        pressButton(form, QStringLiteral("B_OK"));
        toldAtTheSave = std::exchange(captured.texts, {});
        // Clicked with the mouse, as the focus leaves the name's edit.
        form->DBE_Jmeno->setFocus();
        captured.answer = TMsgButton::Ok; // "Zrušit provedené změny?"
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("B_Storno")), Qt::LeftButton);
        captured.answer.reset();
        toldAtStorno = std::exchange(captured.texts, {});
        closed = !form->isVisible();
        if (!closed)
            form->reject();
    });
    list->A_EditRecord->trigger();
    EXPECT_EQ(toldAtTheSave, QStringList{rowNotLocatedMessage()});
    EXPECT_EQ(toldAtStorno, QStringList{QStringLiteral("Zrušit provedené změny?")});
    EXPECT_TRUE(closed);
    EXPECT_EQ(count("Osoba"), 0) << "made again";
    EXPECT_EQ(count("PracovniPomer"), 0);
    EXPECT_EQ(list->recordCount(), 0);
}

TEST_P(PersonWindowsTest, ActiveOnlyBoxFiltersAndIsKept)
{
    const QDate today = QDate::currentDate();
    const std::pair<const char *, QDate> employments[] = {{"A", today}, {"B", today.addDays(1)}};
    for (const auto &[rc, start] : employments) {
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'X', 'Y')"),
                      {QLatin1String(rc)});
        conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :rc2, :d)"),
                      {QLatin1String(rc), QLatin1String(rc), QDateTime(start, QTime(0, 0))});
    }
    conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('C', 'Bez', 'Pomeru')"));
    {
        std::unique_ptr<TCSB_Osoba> list(openList());
        EXPECT_EQ(list->recordCount(), 3);
        list->CB_JenAktivni->click();
        EXPECT_EQ(list->recordCount(), 1);
        EXPECT_EQ(list->GetDataSet()->fieldByName("RC").asString().trimmed(), "A");
    }
    std::unique_ptr<TCSB_Osoba> again(openList());
    EXPECT_TRUE(again->CB_JenAktivni->isChecked());
    EXPECT_EQ(again->recordCount(), 1);
}

TEST_P(PersonWindowsTest, PersonsListOffersNoFileTransfersAndItsHelp)
{
    std::unique_ptr<TCSB_Osoba> list(openList());
    for (const char *name : {"A_ExportToXMLFile", "A_ImportFromXMLFile", "A_ImportFromCSVFile"}) {
        auto *action = list->findChild<QAction *>(QLatin1String(name));
        ASSERT_TRUE(action) << name;
        EXPECT_FALSE(action->isVisible()) << name;
    }
    EXPECT_EQ(list->property("helpContext").toInt(), 10100);
}

TEST_P(PersonWindowsTest, PersonsListFirstOpensWithEveryColumnInSight)
{
    // A child window of the main window's area, opened for the first time (no placement kept).
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    TCSB_Osoba *list = openList();
    QMdiSubWindow *sub = area.addSubWindow(list);
    list->restoreWindowState();
    sub->show();
    QApplication::processEvents();
    EXPECT_GE(list->grid()->viewport()->width(), list->grid()->horizontalHeader()->length())
        << "the columns are cut at " << sub->width() << " x " << sub->height();
    EXPECT_GE(sub->height(), 400);
    // No title is cut, nor a card code of 16 digits.
    const QHeaderView *header = list->grid()->horizontalHeader();
    const QFontMetrics titles(header->font());
    for (int c = 0; c < header->count(); ++c) {
        const QString title = list->grid()->model()->headerData(c, Qt::Horizontal).toString();
        if (!header->isSectionHidden(c) && !title.isEmpty())
            EXPECT_GE(header->sectionSize(c), titles.horizontalAdvance(title) + 8) << title.toStdString();
        if (title == QStringLiteral("Kód ID média"))
            EXPECT_GE(header->sectionSize(c), QFontMetrics(list->grid()->font()).horizontalAdvance(QString(16, u'0')) + 8);
    }
}

// A clerk whose employments are restricted to those started in 2025 or later:
// the list shows only those employments (a person without one keeps his row,
// its employment's columns empty), and the form cannot store an employment
// start outside the restriction (the employment is written with the person).
TEST_P(PersonWindowsTest, RowRestrictionOfTheEmploymentHoldsInTheListAndTheForm)
{
    const QLocale oldLocale;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    struct LocaleBack {
        QLocale locale;
        ~LocaleBack() { QLocale::setDefault(locale); }
    } localeBack{oldLocale};
    const std::pair<const char *, QDate> employments[] = {{"A", QDate(2025, 3, 1)}, {"B", QDate(2024, 2, 1)}};
    for (const auto &[rc, start] : employments) {
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'X', 'Y')"),
                      {QLatin1String(rc)});
        conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :rc2, :d)"),
                      {QLatin1String(rc), QLatin1String(rc), QDateTime(start, QTime(0, 0))});
    }
    std::vector<std::pair<QString, QVariant>> rights;
    const std::pair<const char *, const char *> columns[] = {
        {"Osoba", "RC"}, {"Osoba", "Jmeno"}, {"Osoba", "Prijmeni"}, {"PracovniPomer", "OsobniCislo"},
        {"PracovniPomer", "DatumNastupu"}, {"PracovniPomer", "DatumUkonceni"}, {"PrirazeniKarty", "KodKarty"}};
    for (const auto &[table, column] : columns)
        for (const char *key : {"__READ__", "__EDIT__"}) {
            rights.emplace_back(QLatin1String(table) + QLatin1Char('|') + QLatin1String(key), true);
            rights.emplace_back(QLatin1String(table) + QLatin1Char('|') + QLatin1String(column) + QLatin1Char('|')
                                    + QLatin1String(key),
                                true);
        }
    rights.emplace_back(QStringLiteral("PracovniPomer|DatumNastupu|__RESTRICTION__"), QStringLiteral("1.1.2025.."));
    logInUser(rights);

    std::unique_ptr<TCSB_Osoba> list(openList());
    ASSERT_EQ(list->recordCount(), 2);
    TDataSet &rows = *list->GetDataSet();
    QStringList shown;
    for (rows.first(); !rows.eof(); rows.next())
        shown << rows.fieldByName("RC").asString().trimmed() + u'|' + rows.fieldByName("OsobniCislo").asString().trimmed()
                + (rows.fieldByName("DatumNastupu").isNull() ? QStringLiteral("|") : QStringLiteral("|nástup"));
    shown.sort();
    EXPECT_EQ(shown.join(u';'), QStringLiteral("A|A|nástup;B||"));
    rows.first();
    while (!rows.eof() && rows.fieldByName("RC").asString().trimmed() != u"A")
        rows.next();

    captured.texts.clear();
    throughForm(list->A_EditRecord, [&](TBRF_Osoba *form) { type(form->DBE_DatumNastupu, QStringLiteral("1.1.2020")); });
    ASSERT_FALSE(captured.texts.isEmpty()) << "the start outside the restriction was stored";
    EXPECT_TRUE(captured.texts[0].contains(QStringLiteral("může nabývat jen hodnot: 1.1.2025..")))
        << captured.texts[0].toStdString();
    EXPECT_EQ(count("PracovniPomer", "RC = 'A' and DatumNastupu < :d", {QDateTime(QDate(2025, 1, 1), QTime(0, 0))}), 0);

    // Within the restriction the form stores the new start.
    throughForm(list->A_EditRecord, [&](TBRF_Osoba *form) { type(form->DBE_DatumNastupu, QStringLiteral("2.3.2025")); });
    EXPECT_EQ(count("PracovniPomer", "RC = 'A' and DatumNastupu = :d", {QDateTime(QDate(2025, 3, 2), QTime(0, 0))}), 1);
}

// Persons the loader made, or punches a read stored, show in the lists open
// in the main window once it refreshes them after the task; a list in the
// middle of an edit keeps what is typed.
TEST_P(PersonWindowsTest, OpenListsShowWhatATaskStoredMeanwhile)
{
    registerPersonAndAttendanceLists();
    TAbstractAppWindow main;
    auto *persons = dynamic_cast<TCSB_Osoba *>(main.ShowChildWindow(QStringLiteral("TCSB_Osoba"), QString(), {}));
    ASSERT_TRUE(persons);
    EXPECT_EQ(persons->recordCount(), 0);
    const auto storePerson = [this](const QString &rc) {
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'Jan', 'Novák')"), {rc});
        conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :rc2, :d)"),
                      {rc, rc, QDateTime(QDate(2025, 3, 1), QTime(0, 0))});
    };
    storePerson(QStringLiteral("001"));
    main.refreshOpenLists();
    EXPECT_EQ(persons->recordCount(), 1);

    persons->GetDataSet()->edit();
    storePerson(QStringLiteral("002"));
    main.refreshOpenLists();
    EXPECT_TRUE(persons->GetDataSet()->isEditing());
    EXPECT_EQ(persons->recordCount(), 1);
    persons->GetDataSet()->cancel();
    main.refreshOpenLists();
    EXPECT_EQ(persons->recordCount(), 2);
    main.FreeNonModalForms();
}

// A person renamed in the person form shows renamed in the attendance list
// open beside it (and so in what is printed from it), and a person deleted
// no longer shows there.
TEST_P(PersonWindowsTest, OpenListsShowWhatAFormSaved)
{
    registerPersonAndAttendanceLists();
    conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('001', 'Eva', 'Nová')"));
    conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values ('001', '001', :d)"),
                  {QDateTime(QDate(2025, 3, 1), QTime(0, 0))});
    for (int minute = 0; minute < 3; ++minute)
        conn->execute(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, "
                                     "KodOperace, Terminal, Karta, VlozenoManualne) values ('001', '001', :n, :t, 'P', "
                                     "'01', '777', 0)"),
                      {QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 2), QTime(7, minute))});
    TAbstractAppWindow main;
    auto *attendance = dynamic_cast<TAbstractBrowser *>(main.ShowChildWindow(QStringLiteral("TCSB_PuvDochazka"), QString(), {}));
    auto *persons = dynamic_cast<TCSB_Osoba *>(main.ShowChildWindow(QStringLiteral("TCSB_Osoba"), QString(), {}));
    ASSERT_TRUE(attendance && persons);
    const auto namesShown = [&] {
        QStringList names;
        TDataSet *ds = attendance->GetDataSet();
        for (ds->first(); !ds->eof(); ds->next())
            names << ds->fieldByName(QStringLiteral("jmeno")).asString().trimmed();
        return names;
    };
    const auto waitFor = [](const std::function<bool()> &done) {
        for (QDeadlineTimer deadline(60000); !done() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    };
    ASSERT_EQ(namesShown(), QStringList(3, QStringLiteral("Eva")));

    throughForm(persons->A_EditRecord, [](TBRF_Osoba *form) { type(form->DBE_Jmeno, QStringLiteral("Evzenie")); });
    EXPECT_EQ(text("select Jmeno from Osoba where RC = '001'"), "Evzenie");
    EXPECT_TRUE(waitFor([&] { return namesShown() == QStringList(3, QStringLiteral("Evzenie")); }))
        << namesShown().join(u',').toStdString();
    EXPECT_EQ(persons->GetDataSet()->fieldByName(QStringLiteral("Jmeno")).asString().trimmed(), "Evzenie");

    // A person deleted in the persons list no longer shows there.
    captured.answer = TMsgButton::Yes;
    EXPECT_TRUE(persons->DeleteRecord());
    captured.answer.reset();
    EXPECT_TRUE(waitFor([&] { return !namesShown().contains(QStringLiteral("Evzenie")); }))
        << namesShown().join(u',').toStdString();
    main.FreeNonModalForms();
}

TEST(PersonWindowsRegistry, ListsAreRegisteredByName)
{
    registerPersonAndAttendanceLists();
    for (const char *name : {"TCSB_Osoba", "TCSB_PuvDochazka"})
        EXPECT_TRUE(TFormClassRegistry::isRegistered(QLatin1String(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Db, PersonWindowsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
