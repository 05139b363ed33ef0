// Lists order texts the Czech way on SQLite: the collation goes after the
// text items of an ordering, and the rows come in the order of the program's
// name comparison. Firebird orders by its columns' own collation.

#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "DatabaseCollation.h"
#include "NameCollation.h"
#include "QtPrinters.h"
#include "RestructuringFixture.h"
#include "TDataSet.h"

#include <algorithm>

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
        {"upper(Prijmeni), Prijmeni || 'x', (Prijmeni)", "upper(Prijmeni), Prijmeni || 'x', (Prijmeni)"},
        {"Prijmeni collate UNICODE", "Prijmeni collate UNICODE"},
        {"1, Prijmeni /* a, b */ desc", "1, Prijmeni COLLATE CZECH /* a, b */ desc"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(collateSQLOrderItems(QString::fromUtf8(c.order), QStringLiteral(" COLLATE CZECH"), dbpSQLite, text),
                  QString::fromUtf8(c.collated))
            << c.order;
    EXPECT_EQ(collateSQLOrderItems(QStringLiteral("Prijmeni"), QString(), dbpSQLite, text), QStringLiteral("Prijmeni"));
}

class NameOrder : public RestructuringTest {};

TEST_P(NameOrder, SQLiteOrdersNamesTheCzechWayAndFirebirdByItsColumns)
{
    EXPECT_EQ(nameCollationClause(*conn), firebird() ? QString() : QStringLiteral(" COLLATE CZECH"));
    createSmallDatabase(EncodeDate(2026, 3, 1));
    ASSERT_FALSE(HasFatalFailure());
    const QStringList names{"Zeman",   "Čermák", "Řehoř", "Šimek",  "Žák",     "Chalupa", "Cibulka",
                            "Horák",   "Hájek",  "Čechová", "Zemanová", "Žižka", "adam",   "Adámek"};
    for (int i = 0; i < names.size(); ++i)
        conn->execute(QStringLiteral("insert into Zakaznik (Id, Jmeno, Narozen) values (:i, :j, :n)"),
                      {i + 1, names[i], QDateTime(QDate(2000, 1, 1).addDays(i), QTime(8, 0))});
    TDataSet rows(conn.get());
    rows.setReadOnly(true);
    rows.setSQL(QStringLiteral("select Id, Jmeno, Narozen from Zakaznik where Id < 1000"));
    const QString order = collateNameOrder(QStringLiteral("Jmeno, Narozen desc, Id"), rows);
    EXPECT_EQ(order, firebird() ? QStringLiteral("Jmeno, Narozen desc, Id")
                                : QStringLiteral("Jmeno COLLATE CZECH, Narozen desc, Id"));
    rows.setSQL(rows.sql() + QStringLiteral(" order by ") + order);
    rows.open();
    QStringList listed;
    for (rows.first(); !rows.eof(); rows.next())
        listed << rows.fieldByName(QStringLiteral("Jmeno")).asString().trimmed();
    const QStringList czech{"adam",  "Adámek", "Cibulka", "Čechová", "Čermák",   "Hájek", "Horák",
                            "Chalupa", "Řehoř", "Šimek",  "Zeman",   "Zemanová", "Žák",   "Žižka"};
    if (firebird())
        EXPECT_EQ(listed.size(), names.size());
    else
        EXPECT_EQ(listed, czech);
    // The program's own comparison of names gives the same order.
    QStringList compared = names;
    std::stable_sort(compared.begin(), compared.end(),
                     [](const QString &a, const QString &b) { return compareNames(a, b) < 0; });
    EXPECT_EQ(compared, czech);
}

INSTANTIATE_TEST_SUITE_P(Db, NameOrder, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

} // namespace
