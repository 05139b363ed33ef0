// Lists order texts the Czech way on both databases: SQLite by the collation
// after the text items of an ordering, Firebird by the Czech key of each text
// item (no collation of the server's). The rows come in the order of the
// program's name comparison either way.

#include "CzechOrderKey.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "DatabaseCollation.h"
#include "NameCollation.h"
#include "QtPrinters.h"
#include "RestructuringFixture.h"
#include "TDataSet.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

TEST(NameOrder, TheCollationGoesAfterTextItemsOnly)
{
    const auto text = [](const QString &name) {
        return name.endsWith(QLatin1String("Prijmeni"), Qt::CaseInsensitive) || name == u"\"Jmeno\"";
    };
    const struct {
        const char *order, *collated;
    } cases[] = {
        {"Prijmeni", "Prijmeni COLLATE CZECH"},
        {"O.Prijmeni desc, Kod", "O.Prijmeni COLLATE CZECH desc, Kod"},
        {"prijmeni ASC NULLS LAST,\"Jmeno\"", "prijmeni COLLATE CZECH ASC NULLS LAST,\"Jmeno\" COLLATE CZECH"},
        {"Kod, Datum desc", "Kod, Datum desc"},
        {"upper(Prijmeni), UPPER ( o.Prijmeni ) desc, upper(Kod)",
         "upper(Prijmeni) COLLATE CZECH, UPPER ( o.Prijmeni ) COLLATE CZECH desc, upper(Kod)"},
        {"lower(Prijmeni), Prijmeni || 'x', (Prijmeni), upper(Prijmeni || 'x')",
         "lower(Prijmeni), Prijmeni || 'x', (Prijmeni), upper(Prijmeni || 'x')"},
        {"Prijmeni collate UNICODE", "Prijmeni collate UNICODE"},
        {"1, Prijmeni /* a, b */ desc", "1, Prijmeni COLLATE CZECH /* a, b */ desc"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(collateSQLOrderItems(QString::fromUtf8(c.order), QStringLiteral(" COLLATE CZECH"), dbpSQLite, text),
                  QString::fromUtf8(c.collated))
            << c.order;
    EXPECT_EQ(collateSQLOrderItems(QStringLiteral("Prijmeni"), QString(), dbpSQLite, text), QStringLiteral("Prijmeni"));
    // An item may be replaced whole, its direction kept after it.
    EXPECT_EQ(collateSQLOrderItems(QStringLiteral("upper(o.Prijmeni) desc nulls last, Kod"), dbpInterBase,
                                   [](const QString &name, const QString &) {
                                       return name == u"o.Prijmeni" ? QStringLiteral("K(o.Prijmeni)") : QString();
                                   }),
              QStringLiteral("K(o.Prijmeni) desc nulls last, Kod"));
}

// Surnames with every Czech letter that has an accent, in both cases, "ch"
// at the start and inside, and names that differ in an accent alone.
const QStringList kSurnames{
    "adam",     "Ábel",      "Adámek",  "Bárta",  "Cibulka", "Cihlář",    "Čech",     "čejka",
    "Čermák",   "Dvořák",    "Ďurica",  "Éder",   "Havel",   "Hájek",     "Horák",    "Hrubý",
    "Chalupa",  "chládek",   "Chmelař", "Íra",    "Jelínek", "Kadeřábek", "Kříž",     "Kučera",
    "Kůrka",    "Kurka",     "Marek",   "Mareš",  "Navrátil", "Němec",    "Novák",    "Nováková",
    "Ňachal",   "Ónodi",     "Pokorný", "Procházka", "rada", "Řehoř",     "Říha",     "Růžička",
    "Svoboda",  "Šimek",     "šindelář", "Šťastný", "Tichý", "Ťoupalík",  "Úlehla",   "Urban",
    "Vávra",    "Vavra",     "Zeman",   "Zemanová", "Žák",   "žabka",     "Žižka",    "Rýdl"};

// Pairs of rows out of the order of names (or its reverse), of all pairs.
int pairsOutOfOrder(const QStringList &listed, bool descending)
{
    int wrong = 0;
    for (qsizetype i = 0; i < listed.size(); ++i)
        for (qsizetype j = i + 1; j < listed.size(); ++j) {
            const int c = compareNames(listed[i], listed[j]);
            wrong += descending ? c < 0 : c > 0;
        }
    return wrong;
}

class NameOrder : public RestructuringTest {
protected:
    void SetUp() override
    {
        RestructuringTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSmallDatabase(EncodeDate(2026, 3, 1));
        ASSERT_FALSE(HasFatalFailure());
        conn->beginTransaction();
        for (int i = 0; i < kSurnames.size(); ++i)
            conn->execute(QStringLiteral("insert into Zakaznik (Id, Jmeno, Narozen) values (:i, :j, :n)"),
                          {i + 1, kSurnames[i], QDateTime(QDate(2000, 1, 1).addDays(i), QTime(8, 0))});
        conn->commit();
    }

    // A column of the statement's rows (the first by default), trimmed.
    QStringList listed(TConnection &connection, const QString &sql, const QString &column = QString())
    {
        TDataSet rows(&connection);
        rows.setReadOnly(true);
        rows.setSQL(sql);
        rows.open();
        QStringList names;
        for (rows.first(); !rows.eof(); rows.next())
            names << (column.isEmpty() ? rows.field(0) : &rows.fieldByName(column))->asString().trimmed();
        return names;
    }
};

TEST_P(NameOrder, EveryComposedOrderingListsNamesTheCzechWay)
{
    const struct {
        const char *select, *order;
        bool descending;
    } cases[] = {
        {"select Jmeno, Narozen from Zakaznik where Id < 1000", "Jmeno, Narozen desc, Id", false},
        {"select z.Jmeno, z.Id from Zakaznik z where z.Id < 1000", "z.Jmeno desc", true},
        {"select z.Id, z.Jmeno as Nazev, z.Jmeno from Zakaznik z where z.Id < 1000", "Nazev", false},
        {"select z.Jmeno || '' as Cele, z.Jmeno from Zakaznik z where z.Id < 1000", "Cele desc", true},
        {"select * from Zakaznik where Id < 1000", "upper(Jmeno) desc", true},
        {"select distinct Jmeno from Zakaznik where Id < 1000", "UPPER(Jmeno)", false},
        {"select Jmeno, count(*) from Zakaznik where Id < 1000 group by Jmeno", "Jmeno", false},
    };
    for (const auto &c : cases) {
        TDataSet rows(conn.get());
        rows.setSQL(QString::fromUtf8(c.select));
        const QString order = collateNameOrder(QString::fromUtf8(c.order), rows);
        EXPECT_NE(order, QString::fromUtf8(c.order)) << c.order;
        const QStringList names =
            listed(*conn, rows.sql() + QStringLiteral(" order by ") + order, QStringLiteral("Jmeno"));
        EXPECT_EQ(names.size(), kSurnames.size()) << c.select;
        EXPECT_EQ(pairsOutOfOrder(names, c.descending), 0) << c.select << " order by " << order.toStdString();
    }
    // The orderings the program writes itself (person boxes, script store,
    // rights pages, users and groups) by nameOrderItem.
    const QStringList names = listed(*conn, QStringLiteral("select Jmeno from Zakaznik where Id < 1000 order by ")
                                                + nameOrderItem(*conn, QStringLiteral("Jmeno")));
    EXPECT_EQ(names.size(), kSurnames.size());
    EXPECT_EQ(pairsOutOfOrder(names, false), 0);
    // Only Firebird's union stays in the order of its columns: it orders by them alone.
    TDataSet united(conn.get());
    united.setSQL(QStringLiteral("select Jmeno from Zakaznik where Id = 1 union select Jmeno from Zakaznik where Id > 1"));
    EXPECT_EQ(collateNameOrder(QStringLiteral("Jmeno"), united) == QStringLiteral("Jmeno"), firebird());
}

TEST_P(NameOrder, TheDatabaseMakesTheProgramsKey)
{
    if (!firebird())
        GTEST_SKIP() << "SQLite orders by the program's own comparison";
    conn->execute(QStringLiteral("create table CzechKeys (Id integer, T varchar(40))"));
    QStringList texts = kSurnames;
    texts << QStringLiteral("Novák Jan ") << QStringLiteral("  -1 ch CH cH Ch") << QStringLiteral("äôöüĺľŕ ÄÔÖÜĹĽŔ")
          << QStringLiteral("O'Neil");
    conn->beginTransaction();
    for (int i = 0; i < texts.size(); ++i)
        conn->execute(QStringLiteral("insert into CzechKeys (Id, T) values (:i, :t)"), {i, texts[i]});
    conn->commit();
    TDataSet rows(conn.get());
    rows.setReadOnly(true);
    rows.setSQL(QStringLiteral("select T, ") + czechOrderKeySQL(QStringLiteral("T")) + QStringLiteral(" from CzechKeys"));
    rows.open();
    int compared = 0;
    for (rows.first(); !rows.eof(); rows.next(), ++compared)
        EXPECT_EQ(rows.field(1)->asString(), czechOrderKey(rows.field(0)->asString()))
            << rows.field(0)->asString().toStdString();
    EXPECT_EQ(compared, texts.size());
}

// Attachments come and go while others read ordered lists: what brought the
// server down with an ICU collation. Every read gets the whole list in order,
// and the server still answers at the end.
TEST_P(NameOrder, ParallelOrderedReadsKeepTheServerUp)
{
    if (!firebird())
        GTEST_SKIP() << "the server's soak";
    const QString sql = QStringLiteral("select Jmeno from Zakaznik where Id < 1000 order by ")
                        + nameOrderItem(*conn, QStringLiteral("Jmeno"));
    std::atomic<int> reads{0}, wrong{0}, failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int round = 0; round < 15; ++round) {
                try {
                    TConnection own(connectionString);
                    own.open();
                    for (int i = 0; i < 3; ++i) {
                        const QStringList names = listed(own, sql);
                        if (names.size() != kSurnames.size() || pairsOutOfOrder(names, false) != 0)
                            ++wrong;
                        ++reads;
                    }
                    own.close();
                } catch (const TGException &) {
                    ++failures;
                }
            }
        });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(reads.load(), 4 * 15 * 3);
    EXPECT_EQ(listed(*newConnection(), sql).size(), kSurnames.size());
}

INSTANTIATE_TEST_SUITE_P(Db, NameOrder, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

} // namespace
