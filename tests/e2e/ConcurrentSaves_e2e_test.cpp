// Two users save the same rows at once: the program with its own data module
// and connection, and another computer on a connection of its own to the same
// database. For every table with a long text (a memo or a blob) that the
// windows edit, the second of two saves of one row, read before the first was
// stored, is refused in the system's words and the first stands; a row the
// other deleted is not made again by a save. A row another program wrote with
// its time in another form than this program writes it is saved and deleted,
// and a change of several rows refused for one of them leaves all as they were.
// A person is saved from either row of hers the list shows, whatever form her
// dates were written in, and the terminal form's Storno undoes only its own
// writes of the terminal's permitted operations.

#include "ProgramRun.h"

#include "TConnection.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TField.h"
#include "TLoggedSQL.h"
#include "TMainDataModule.h"
#include "TPersonStore.h"
#include "TTerminalFormLists.h"
#include "TerminalRowsSnapshot.h"

#include <QSet>

namespace {

QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TGException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class ConcurrentSaves : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(startOnTestDatabase());
        program = &module->connection();
        other = std::make_unique<TConnection>(program->connectionString());
        other->open();
        application = module->structure()->applicationID();
    }
    void TearDown() override
    {
        other.reset();
        stop();
        ProgramRun::TearDown();
    }
    // The row of the table that meets the condition, read.
    static std::unique_ptr<TDataSet> row(TConnection &connection, const QString &table, const QString &where)
    {
        auto ds = std::make_unique<TDataSet>(&connection);
        ds->setSQL(QStringLiteral("select * from %1 where %2").arg(table, where));
        ds->open();
        return ds;
    }
    int count(const QString &table, const QString &where)
    {
        return row(*other, table, where)->recordCount();
    }

    TConnection *program = nullptr;
    std::unique_ptr<TConnection> other;
    QString application;
};

// The rows a window edits, written as the program writes them, and their long
// texts; parents before the rows that refer to them.
struct TLongTextRow {
    const char *table;
    const char *columns;
    const char *values; // %1 is the application
    const char *where;
    QStringList longTexts;
};

const std::vector<TLongTextRow> &longTextRows()
{
    static const std::vector<TLongTextRow> rows = {
        {"Terminal", "Kod, Popis, KodUrceni", "'T1', 'Brána', 1", "Kod = 'T1'", {"Poznamka", "Parametry"}},
        {"Karta", "Kod, ID", "'K1', 1", "Kod = 'K1'", {"Sablona"}},
        {"SYS_USR", "applicationID, UserName", "%1, 'DRUHY'", "UserName = 'DRUHY'",
         {"DBRightsCCF", "MenuRightsCCF", "CustomRightsCCF", "RMRightsCCF", "Passwd", "UserSettingCCF", "GComment"}},
        {"SYS_GRP", "applicationID, GroupName", "%1, 'SKUPINA'", "GroupName = 'SKUPINA'",
         {"DBRightsCCF", "GComment"}},
        {"SYS_BVAR", "applicationID, Name", "%1, 'PROM'", "Name = 'PROM'", {"Val"}},
        {"SYS_BVAR_CONTEXT", "applicationID, GContext, Name", "%1, 'KONTEXT', 'PROM'", "Name = 'PROM'", {"Val"}},
        {"SYS_FLT", "applicationID, UserName, TypeNumber, BrowserClassName, FilterName",
         "%1, 'DRUHY', 0, 'TSeznam', 'Filtr'", "FilterName = 'Filtr'", {"FilterCCF"}},
        {"SYS_RPT", "applicationID, UserName, BrowserClassName, ReportName", "%1, 'DRUHY', 'TSeznam', 'Sestava'",
         "ReportName = 'Sestava'", {"ReportCCF"}},
        {"SYS_SCR", "applicationID, ScriptCategoryName, ScriptName", "%1, 'Kategorie', 'Skript'",
         "ScriptName = 'Skript'", {"ScriptCCF", "UserVarValuesCCF", "GComment"}},
        {"SYS_EXPT", "applicationID, UserName, BrowserClassName, ReportName", "%1, 'DRUHY', 'TSeznam', 'Export'",
         "ReportName = 'Export'", {"ReportCCF"}},
        {"SYS_RMRC", "applicationID, ManagerNumber, CategoryName", "%1, 1, 'KAT'", "CategoryName = 'KAT'",
         {"CategoryCCF"}},
        {"SYS_RMRE", "applicationID, ManagerNumber, CategoryName, ReportName", "%1, 1, 'KAT', 'SEST'",
         "ReportName = 'SEST'", {"ReportCCF"}},
        {"SYS_RMCC", "applicationID, UserName, ManagerNumber", "%1, 'DRUHY', 1", "UserName = 'DRUHY'",
         {"SettingsCCF"}},
        {"SYS_RMCS", "applicationID, UserName, ManagerNumber, CategoryName", "%1, 'DRUHY', 1, 'KAT'",
         "UserName = 'DRUHY'", {"SettingsCCF"}},
        {"SYS_RMCF", "applicationID, UserName, TypeNumber, BrowserClassName, FilterName",
         "%1, 'DRUHY', 1, 'KAT', 'Filtr'", "FilterName = 'Filtr'", {"FilterCCF"}},
        {"SYS_RMFL", "applicationID, UserName, ManagerNumber, ListName", "%1, 'DRUHY', 1, 'Seznam'",
         "ListName = 'Seznam'", {"SettingsCCF"}},
        {"SYS_RMFR", "applicationID, UserName, ManagerNumber, ListName, FavouriteReportName, CategoryName, ReportName",
         "%1, 'DRUHY', 1, 'Seznam', 'Obl', 'KAT', 'SEST'", "FavouriteReportName = 'Obl'", {"SettingsCCF"}},
    };
    return rows;
}

// Written by the program itself, never by a window: the definition of the
// structure, the logs and the spool of records read from a terminal.
const QSet<QString> kNotEditedInWindows = {QStringLiteral("SYS_DDEF"), QStringLiteral("SYS_LOG"),
                                           QStringLiteral("SYS_DB_LOG"), QStringLiteral("ZaznamyNepotvrzenychCteni")};

bool isLongText(TDBFieldKind kind)
{
    return kind == TDBFieldKind::Memo || kind == TDBFieldKind::FmtMemo || kind == TDBFieldKind::Blob
        || kind == TDBFieldKind::Graphic || kind == TDBFieldKind::ParadoxOle;
}

TEST_P(ConcurrentSaves, TheSecondOfTwoSavesOfARowIsRefusedInEveryTableWithALongText)
{
    // Every such table of the structure has its case.
    const TDBStructure &structure = *module->structure();
    QSet<QString> withLongTexts, covered;
    for (int t = 0; t < structure.getCountOfTables(); ++t) {
        QString table, title;
        int number = 0;
        bool system = false;
        structure.getTableByIndex(t, table, title, number, system);
        for (int f = 0; f < structure.getCountOfFields(table); ++f) {
            QString name, fieldTitle;
            TDBFieldKind kind = TDBFieldKind::Unknown;
            int size = 0;
            bool required = false, primary = false;
            structure.getFieldByIndex(table, f, name, fieldTitle, kind, size, required, primary);
            if (isLongText(kind))
                withLongTexts << table;
        }
    }
    for (const TLongTextRow &r : longTextRows())
        covered << QLatin1String(r.table);
    EXPECT_EQ(withLongTexts, covered + kNotEditedInWindows);

    for (const TLongTextRow &r : longTextRows()) {
        const QString table = QLatin1String(r.table), where = QLatin1String(r.where);
        QString values = QLatin1String(r.values);
        values.replace(QStringLiteral("%1"), u'\'' + application + u'\'');
        other->execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, QLatin1String(r.columns), values));
        for (const QString &column : r.longTexts) {
            SCOPED_TRACE((table + u'.' + column).toStdString());
            const TDBFieldKind kind = structure.getFieldType(table, column);
            const bool text = kind == TDBFieldKind::Memo || kind == TDBFieldKind::FmtMemo;
            const auto value = [text](const QString &what) {
                const QString long_ = QString(5000, u'ř') + what;
                return text ? QVariant(long_) : QVariant(long_.toUtf8());
            };
            // This program reads the row; the other one saves its change first.
            std::unique_ptr<TDataSet> ours = row(*program, table, where);
            std::unique_ptr<TDataSet> theirs = row(*other, table, where);
            theirs->edit();
            theirs->fieldByName(column).setValue(value(QStringLiteral("jejich")));
            theirs->post();
            ours->edit();
            ours->fieldByName(column).setValue(value(QStringLiteral("naše")));
            EXPECT_EQ(messageOf([&] { ours->post(); }), rowNotLocatedMessage());
            ours->cancel();
            EXPECT_EQ(row(*other, table, where)->fieldByName(column).value(), value(QStringLiteral("jejich")))
                << "the first save stands";
            // Read again, the change is saved.
            ours->refresh();
            ours->edit();
            ours->fieldByName(column).setValue(value(QStringLiteral("naše")));
            EXPECT_EQ(messageOf([&] { ours->post(); }), QStringLiteral("<no error>"));
        }
    }

    // Deleted by the other while this program has it open: a save does not
    // make it again. The rows that refer to others go first.
    for (auto r = longTextRows().rbegin(); r != longTextRows().rend(); ++r) {
        const QString table = QLatin1String(r->table), where = QLatin1String(r->where);
        SCOPED_TRACE(table.toStdString());
        std::unique_ptr<TDataSet> ours = row(*program, table, where);
        ASSERT_FALSE(ours->isEmpty());
        other->execute(QStringLiteral("delete from %1 where %2").arg(table, where));
        ours->edit();
        ours->fieldByName(r->longTexts.first()).clear();
        EXPECT_EQ(messageOf([&] { ours->post(); }), rowNotLocatedMessage());
        ours->cancel();
        EXPECT_EQ(count(table, where), 0);
    }
}

// An employment another program wrote, its start (a key) in another form than
// this program writes it, is saved and deleted through the program's data set.
TEST_P(ConcurrentSaves, ARowWithATimeWrittenInAnotherFormIsSavedAndDeleted)
{
    const QString start = firebird() ? QStringLiteral("'2025-03-01 08:00:00.0004'") : QStringLiteral("'2025-03-01 08:00:00'");
    other->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('R1', 'Eva', 'Malá')"));
    other->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values ('R1', 'R1', %1)")
                       .arg(start));
    std::unique_ptr<TDataSet> employment = row(*program, QStringLiteral("PracovniPomer"), QStringLiteral("RC = 'R1'"));
    employment->edit();
    employment->fieldByName(QStringLiteral("DatumUkonceni")).setValue(QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    EXPECT_EQ(messageOf([&] { employment->post(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(count(QStringLiteral("PracovniPomer"), QStringLiteral("DatumUkonceni is not null")), 1);
    EXPECT_EQ(messageOf([&] { employment->deleteRecord(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(count(QStringLiteral("PracovniPomer"), QStringLiteral("1 = 1")), 0);
}

// A card given back and a new one given, the save of a person whose
// employment the other computer changed meanwhile, is refused whole.
TEST_P(ConcurrentSaves, AChangeOfSeveralRowsIsRefusedWhole)
{
    TLoggedSQL sql(*program, {application, QStringLiteral("tester"), QStringLiteral("Seznam osob")});
    TPersonStore store(sql);
    TPersonEntry novak;
    novak.rc = QStringLiteral("R2");
    novak.jmeno = QStringLiteral("Jan");
    novak.prijmeni = QStringLiteral("Novák");
    novak.datumNastupu = QDate(2025, 3, 1);
    novak.kodKarty = QStringLiteral("111");
    store.save(novak, QString(), QDate(2025, 3, 1));
    TPersonEntry read = store.load(QStringLiteral("R2"), QDate(2025, 3, 10));
    other->execute(QStringLiteral("update PracovniPomer set DatumUkonceni = :d where RC = 'R2'"),
                   {QDateTime(QDate(2025, 5, 31), QTime(0, 0))});
    read.kodKarty = QStringLiteral("222");
    EXPECT_EQ(messageOf([&] { store.save(read, QStringLiteral("R2"), QDate(2025, 3, 10)); }), rowNotLocatedMessage());
    EXPECT_EQ(count(QStringLiteral("PrirazeniKarty"), QStringLiteral("KodKarty = '111' and DatumVraceni is null")), 1)
        << "the card not given back";
    EXPECT_EQ(count(QStringLiteral("PrirazeniKarty"), QStringLiteral("KodKarty = '222'")), 0);
    EXPECT_EQ(count(QStringLiteral("Karta"), QStringLiteral("Kod = '222'")), 0);
}

// The entry the person form makes of a row of the persons list: the row shows
// the person once for each card open on her employment.
TPersonEntry entryOfRow(TPersonStore &store, const QString &rc, const QString &card)
{
    TPersonEntry entry = store.load(rc, QDate(2026, 3, 1));
    entry.kodKarty = entry.loadedKodKarty = card;
    return entry;
}

TEST_P(ConcurrentSaves, APersonWithTwoOpenCardsIsSavedFromEitherRow)
{
    TLoggedSQL sql(*program, {application, QStringLiteral("tester"), QStringLiteral("Seznam osob")});
    TPersonStore store(sql);
    TPersonEntry eva;
    eva.rc = QStringLiteral("R4");
    eva.jmeno = QStringLiteral("Eva");
    eva.prijmeni = QStringLiteral("Malá");
    eva.datumNastupu = QDate(2026, 1, 1);
    eva.kodKarty = QStringLiteral("111");
    store.save(eva, QString(), QDate(2026, 1, 1));
    // Another program gives her a second card a month later, without
    // returning the first.
    other->execute(QStringLiteral("insert into Karta (Kod, ID, Kod2, OznaceniMedia) values ('222', 99, '222', '222')"));
    other->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni, "
                                  "Primarni) select RC, OsobniCislo, DatumNastupu, '222', :d, 0 "
                                  "from PracovniPomer where RC = 'R4'"),
                   {QDateTime(QDate(2026, 2, 1), QTime(0, 0))});
    const auto secondCardAsGiven = [this] {
        return count(QStringLiteral("PrirazeniKarty"),
                     QStringLiteral("KodKarty = '222' and DatumPrideleni = '2026-02-01 00:00:00.000'"))
            == 1
            && count(QStringLiteral("Karta"), QStringLiteral("Kod = '222' and DatumPorizeni is null")) == 1;
    };
    const auto open = [this](const char *card) {
        return count(QStringLiteral("PrirazeniKarty"),
                     QStringLiteral("RC = 'R4' and KodKarty = '%1' and DatumVraceni is null").arg(QLatin1String(card)));
    };

    // From the second row: a new name.
    TPersonEntry second = entryOfRow(store, QStringLiteral("R4"), QStringLiteral("222"));
    second.jmeno = QStringLiteral("Eva Marie");
    EXPECT_EQ(messageOf([&] { store.save(second, QStringLiteral("R4"), QDate(2026, 3, 1)); }), QStringLiteral("<no error>"));
    EXPECT_EQ(count(QStringLiteral("Osoba"), QStringLiteral("Jmeno = 'Eva Marie'")), 1);
    EXPECT_EQ(open("111") + open("222"), 2);
    EXPECT_TRUE(secondCardAsGiven()) << "a save that changes no card leaves the card's history as it was";
    // From the first row: its card changed; the other card stays hers.
    TPersonEntry first = entryOfRow(store, QStringLiteral("R4"), QStringLiteral("111"));
    first.kodKarty = QStringLiteral("333");
    EXPECT_EQ(messageOf([&] { store.save(first, QStringLiteral("R4"), QDate(2026, 3, 1)); }), QStringLiteral("<no error>"));
    EXPECT_EQ(open("111"), 0);
    EXPECT_EQ(open("222"), 1);
    EXPECT_EQ(open("333"), 1);
    EXPECT_TRUE(secondCardAsGiven());
    // A row whose card was given back meanwhile is refused.
    EXPECT_EQ(messageOf([&] { store.save(first, QStringLiteral("R4"), QDate(2026, 3, 1)); }), rowNotLocatedMessage());
}

// Starts another program wrote in forms this program does not write: Firebird's
// ten-thousandths, SQLite's ISO text with an offset, a unix time and Julian
// days (a midnight and a whole day, its noon). The person
// is read, changed in her name, her end and her card, each saved.
TEST_P(ConcurrentSaves, APersonWhoseStartAnotherProgramWroteIsSaved)
{
    const QStringList starts = firebird()
        ? QStringList{QStringLiteral("'2026-01-01 00:00:00.0004'")}
        : QStringList{QStringLiteral("'2026-02-01T00:00:00+01:00'"), QStringLiteral("1769904000"),
                      QStringLiteral("2461072.5"), QStringLiteral("2461073")};
    TLoggedSQL sql(*program, {application, QStringLiteral("tester"), QStringLiteral("Seznam osob")});
    TPersonStore store(sql);
    int n = 0;
    for (const QString &start : starts) {
        SCOPED_TRACE(start.toStdString());
        const QString rc = QStringLiteral("S%1").arg(++n);
        const QString ofHer = QStringLiteral("RC = '%1'").arg(rc);
        other->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('%1', 'Jana', 'Nová')").arg(rc));
        other->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, TypPracovnihoPomeru) "
                                      "values ('%1', '%1', %2, 'HPP')")
                           .arg(rc, start));
        // The persons list reads her.
        std::unique_ptr<TDataSet> listed = row(*program, QStringLiteral("PracovniPomer"), ofHer);
        ASSERT_FALSE(listed->fieldByName(QStringLiteral("DatumNastupu")).isNull());

        TPersonEntry entry = store.load(rc, QDate(2026, 3, 1));
        entry.jmeno = QStringLiteral("Jana Marie");
        EXPECT_EQ(messageOf([&] { store.save(entry, rc, QDate(2026, 3, 1)); }), QStringLiteral("<no error>"));
        EXPECT_EQ(count(QStringLiteral("Osoba"), ofHer + QStringLiteral(" and Jmeno = 'Jana Marie'")), 1);

        entry = store.load(rc, QDate(2026, 3, 1));
        entry.datumUkonceni = QDate(2026, 12, 31);
        EXPECT_EQ(messageOf([&] { store.save(entry, rc, QDate(2026, 3, 1)); }), QStringLiteral("<no error>"));
        EXPECT_EQ(count(QStringLiteral("PracovniPomer"), ofHer + QStringLiteral(" and DatumUkonceni is not null")), 1);

        entry = store.load(rc, QDate(2026, 3, 1));
        entry.kodKarty = QStringLiteral("K%1").arg(n);
        EXPECT_EQ(messageOf([&] { store.save(entry, rc, QDate(2026, 3, 1)); }), QStringLiteral("<no error>"));
        // The card's assignment holds the start exactly as the employment does.
        EXPECT_EQ(row(*other, QStringLiteral("PrirazeniKarty PK join PracovniPomer PP on (PK.RC = PP.RC) and "
                                             "(PK.OsobniCislo = PP.OsobniCislo) and (PK.DatumNastupu = PP.DatumNastupu)"),
                      QStringLiteral("PK.") + ofHer + QStringLiteral(" and PK.DatumVraceni is null"))
                      ->recordCount(),
                  1);
        EXPECT_EQ(store.load(rc, QDate(2026, 3, 1)).kodKarty, QStringLiteral("K%1").arg(n));
        EXPECT_EQ(count(QStringLiteral("PracovniPomer"), ofHer), 1) << "the employment is the one another program wrote";
    }
}

// The terminal form of this program and another's, each on its own
// connection, add permitted operations; each form's Storno undoes only what
// that form wrote and what is still as it wrote it.
TEST_P(ConcurrentSaves, TheTerminalFormsStornoUndoesOnlyItsOwnOperations)
{
    other->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni) values ('T1', 'Brána', 1)"));
    // Two of the operations the database has.
    QStringList codes;
    for (auto ds = row(*other, QStringLiteral("OperaceDochazky"), QStringLiteral("1 = 1")); !ds->eof() && codes.size() < 2;
         ds->next())
        codes << ds->fieldByName(QStringLiteral("Kod")).asString().trimmed();
    ASSERT_EQ(codes.size(), 2);
    const QString P = codes[0], O = codes[1];
    TLoggedSQL ours(*program, {application, QStringLiteral("tester"), QStringLiteral("Terminál")});
    TLoggedSQL theirs(*other, {application, QStringLiteral("druhy"), QStringLiteral("Terminál")});
    const auto add = [](TLoggedSQL &sql, TTerminalOwnWrites &writes, const QStringList &operations) {
        const TTerminalRowsSnapshot before = TTerminalRowsSnapshot::take(sql, QStringLiteral("T1"));
        TTerminalFormLists(sql, QStringLiteral("T1"), [](const QString &) {}).addOperations(operations);
        writes.note(before, TTerminalRowsSnapshot::take(sql, QStringLiteral("T1")));
    };
    const auto operations = [this](const QString &op) {
        return count(QStringLiteral("PovolenaOperaceTerminalu"), QStringLiteral("Terminal = 'T1' and Operace = '%1'").arg(op));
    };

    // This form adds all, the other one the first, this one the first again, then Storno.
    TTerminalOwnWrites ourWrites, theirWrites;
    add(ours, ourWrites, {P, O});
    add(theirs, theirWrites, {P});
    add(ours, ourWrites, {P});
    EXPECT_EQ(operations(P), 3);
    EXPECT_TRUE(ourWrites.undo(ours, QStringLiteral("T1")).isEmpty());
    EXPECT_EQ(operations(P), 1) << "the other's stays";
    EXPECT_EQ(operations(O), 0);
    // The other's Storno then removes its own.
    EXPECT_TRUE(theirWrites.undo(theirs, QStringLiteral("T1")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("PovolenaOperaceTerminalu"), QStringLiteral("Terminal = 'T1'")), 0);

    // The other order: the other's Storno first leaves this form's rows; a
    // row of this form's the other changed meanwhile stays, and is told.
    ourWrites = {};
    theirWrites = {};
    add(ours, ourWrites, {P});
    add(theirs, theirWrites, {O});
    EXPECT_TRUE(theirWrites.undo(theirs, QStringLiteral("T1")).isEmpty());
    EXPECT_EQ(operations(O), 0);
    EXPECT_EQ(operations(P), 1);
    add(ours, ourWrites, {O});
    other->execute(QStringLiteral("update PovolenaOperaceTerminalu set OteviratZamek = 1 where Operace = :o"), {O});
    const QStringList stays = ourWrites.undo(ours, QStringLiteral("T1"));
    ASSERT_EQ(stays.size(), 1);
    EXPECT_TRUE(stays.first().contains(QStringLiteral("Operace = ") + O, Qt::CaseInsensitive)) << stays.first().toStdString();
    EXPECT_EQ(operations(P), 0);
    EXPECT_EQ(operations(O), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, ConcurrentSaves, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
