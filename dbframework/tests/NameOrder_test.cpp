// Lists order texts the Czech way on both databases, by the one definition of
// the order (CzechOrderKey.h): SQLite by the collation after the text items
// of an ordering, Firebird by the Czech key of each text item, kept in a
// column beside the text where the table has one, else made in the
// statement (no collation of the server's). The rows come in the order of the
// program's comparison either way, and ranges compare as the order does.

#include "CzechOrderKey.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "DatabaseCollation.h"
#include "QtPrinters.h"
#include "RestructuringFixture.h"
#include "TDataSet.h"

#include <QRandomGenerator>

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

// Pairs of rows out of the Czech order (or its reverse), of all pairs.
int pairsOutOfOrder(const QStringList &listed, bool descending)
{
    int wrong = 0;
    for (qsizetype i = 0; i < listed.size(); ++i)
        for (qsizetype j = i + 1; j < listed.size(); ++j) {
            const int c = compareCzech(listed[i], listed[j]);
            wrong += descending ? c < 0 : c > 0;
        }
    return wrong;
}

QStringList sortedCzech(QStringList texts)
{
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return compareCzech(a, b) < 0; });
    return texts;
}

// Names where the orders of a collator and of a hand-made key used to part:
// every surname above in upper and lower case and stored decomposed, and
// names with ß, Ł, Æ, Ø, French and Polish letters, "_", "-", digits and
// spaces: 300 in all.
QStringList mixedNames()
{
    QStringList names;
    for (const QString &surname : kSurnames)
        names << surname << surname.toUpper() << surname.toLower()
              << surname.normalized(QString::NormalizationForm_D) + QStringLiteral(" Jan");
    const QStringList others{"Straße",  "Strasse", "STRASSE", "Straka",  "Łukasz",  "Lukasz",  "Lukas",   "ŁUKASZ",
                             "Æbersold", "Aebersold", "Øster", "Oster",  "Élise",   "Èlise",   "Elise",   "Ñañez",
                             "Nanez",   "Żak",     "Zak",     "Źrebiec", "Ścibor",  "Scibor",  "Ondra_2", "Ondra-2",
                             "Ondra2",  "Ondra 2", "Ondra",   "_Ondra",  "-Ondra",  "2Ondra",  "O'Neil",  "Oneil",
                             "Dvořáková", "DVOŘÁKOVÁ", "Ďáblová", "Müller", "Muller", "Mueller", "Őry", "Öry",
                             "Ory",     "Çelik",   "Celik",   "Čelik",   "Åberg",   "Aberg",   "Ämberg",  "Amberg"};
    names << others;
    for (const QString &other : others)
        if (names.size() < 300)
            names << other.normalized(QString::NormalizationForm_D) + QStringLiteral(" ml.");
    QRandomGenerator random(300);
    while (names.size() < 300)
        names << kSurnames[int(random.bounded(qsizetype(kSurnames.size())))] + QStringLiteral("_")
                     + QString::number(random.bounded(100));
    return names;
}

class NameOrder : public RestructuringTest {
protected:
    void SetUp() override
    {
        RestructuringTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The customer's name keeps its Czech key beside it.
        TestDefinition definition = smallDefinition(EncodeDate(2026, 3, 1));
        definition.orderKeyField(QStringLiteral("Zakaznik"), QStringLiteral("JmenoKlic"), QStringLiteral("Jmeno"), 30);
        restructure(definition, QStringLiteral("v1.sdf"), 1, false);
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
        bool keyColumn; // Firebird orders by the column that keeps the key
    } cases[] = {
        {"select Jmeno, Narozen from Zakaznik where Id < 1000", "Jmeno, Narozen desc, Id", false, true},
        {"select z.Jmeno, z.Id from Zakaznik z where z.Id < 1000", "z.Jmeno desc", true, true},
        {"select z.Id, z.Jmeno as Nazev, z.Jmeno from Zakaznik z where z.Id < 1000", "Nazev", false, true},
        {"select z.Jmeno || '' as Cele, z.Jmeno from Zakaznik z where z.Id < 1000", "Cele desc", true, false},
        {"select * from Zakaznik where Id < 1000", "upper(Jmeno) desc", true, true},
        {"select distinct Jmeno from Zakaznik where Id < 1000", "UPPER(Jmeno)", false, false},
        {"select Jmeno, count(*) from Zakaznik where Id < 1000 group by Jmeno", "Jmeno", false, false},
        // A name in quotes with a blank, over a column or an expression, and a position.
        {"select z.Id, z.Jmeno as \"Celé jméno\", z.Jmeno from Zakaznik z where z.Id < 1000", "\"Celé jméno\"", false, true},
        {"select z.Jmeno || '' as \"Celé jméno\", z.Jmeno from Zakaznik z where z.Id < 1000", "\"Celé jméno\" desc", true,
         false},
        {"select z.Jmeno || '' as \"Celé jméno\", z.Jmeno from Zakaznik z where z.Id < 1000", "1", false, false},
        // A derived table's column: by its key where the derived table gives it too.
        {"select x.Jmeno, x.Narozen from (select Jmeno, Narozen from Zakaznik where Id < 1000) x", "x.Jmeno", false,
         false},
        {"select Jmeno from (select z.Jmeno from Zakaznik z where z.Id < 1000) as x", "Jmeno desc", true, false},
        {"select x.Jmeno from (select Jmeno, JmenoKlic from Zakaznik where Id < 1000) x", "x.Jmeno", false, true},
        {"select x.Jmeno from (select Jmeno, upper(Jmeno) as JmenoKlic from Zakaznik where Id < 1000) x", "x.Jmeno",
         false, false},
        {"select x.Jmeno from (select * from Zakaznik where Id < 1000) x", "x.Jmeno desc", true, true},
        {"select y.Jmeno from (select x.Jmeno from (select Jmeno, JmenoKlic from Zakaznik where Id < 1000) x) y",
         "y.Jmeno", false, false},
        {"with x as (select Jmeno from Zakaznik where Id < 1000) select x.Jmeno from x", "x.Jmeno", false, false},
        {"with v as (select Jmeno, JmenoKlic from Zakaznik where Id < 1000) select Jmeno from v", "Jmeno", false, true},
        // Columns a common table expression names itself: not its select's key.
        {"with x (Jmeno, Klic) as (select Jmeno, JmenoKlic from Zakaznik where Id < 1000) select x.Jmeno from x",
         "x.Jmeno", false, false},
        {"with x (JmenoKlic, Jmeno) as (select Jmeno, JmenoKlic from Zakaznik where Id < 1000) select Jmeno from x",
         "Jmeno desc", true, false},
        {"with recursive x as (select Jmeno, JmenoKlic from Zakaznik where Id < 1000) select Jmeno from x", "Jmeno",
         false, true},
        {"select z.Jmeno, x.Pocet from Zakaznik z join (select Id, count(*) as Pocet from Zakaznik group by Id) x "
         "on x.Id = z.Id where z.Id < 1000",
         "z.Jmeno", false, true},
    };
    for (const auto &c : cases) {
        TDataSet rows(conn.get());
        rows.setSQL(QString::fromUtf8(c.select));
        const QString order = collateNameOrder(QString::fromUtf8(c.order), rows);
        EXPECT_NE(order, QString::fromUtf8(c.order)) << c.order;
        if (firebird())
            EXPECT_EQ(order.contains(QLatin1String("JMENOKLIC"), Qt::CaseInsensitive), c.keyColumn) << order.toStdString();
        const QStringList names =
            listed(*conn, rows.sql() + QStringLiteral(" order by ") + order, QStringLiteral("Jmeno"));
        EXPECT_EQ(names.size(), kSurnames.size()) << c.select;
        EXPECT_EQ(pairsOutOfOrder(names, c.descending), 0) << c.select << " order by " << order.toStdString();
    }
    // A list orders by a column's origin: the column itself, or the position
    // of one its statement computes.
    for (const char *item : {"z.Jmeno as \"Celé jméno\"", "z.Jmeno || '' as \"Celé jméno\""}) {
        TDataSet rows(conn.get());
        rows.setSQL(QStringLiteral("select %1, z.Jmeno from Zakaznik z where z.Id < 1000").arg(QString::fromUtf8(item)));
        rows.describeFields();
        setQueryFieldsOrigin(rows, false);
        const QString origin = rows.fieldByName(QStringLiteral("Celé jméno")).origin();
        const QString order = collateNameOrder(origin, rows);
        const QStringList names = listed(*conn, rows.sql() + QStringLiteral(" order by ") + order, QStringLiteral("Jmeno"));
        EXPECT_EQ(names.size(), kSurnames.size()) << item;
        EXPECT_EQ(pairsOutOfOrder(names, false), 0) << item << " order by " << order.toStdString();
    }
    // The orderings the program writes itself (person boxes, script store,
    // rights pages, users and groups) by nameOrderItem, with the table or without.
    for (const QString &table : {QString(), QStringLiteral("Zakaznik")}) {
        const QStringList names = listed(*conn, QStringLiteral("select Jmeno from Zakaznik where Id < 1000 order by ")
                                                    + nameOrderItem(*conn, QStringLiteral("Jmeno"), table));
        EXPECT_EQ(names.size(), kSurnames.size());
        EXPECT_EQ(pairsOutOfOrder(names, false), 0);
    }
    // Firebird orders a union by the positions of its columns alone.
    TDataSet united(conn.get());
    united.setSQL(QStringLiteral("select Jmeno from Zakaznik where Id = 1 union select Jmeno from Zakaznik where Id > 1"));
    EXPECT_EQ(collateNameOrder(QStringLiteral("Jmeno"), united) == QStringLiteral("1"), firebird());
}

// Every order a list offers opens, whatever its select begins with or its
// item holds, and texts come the Czech way; a union is ordered by the
// positions of its columns on Firebird (by its texts' codes there).
TEST_P(NameOrder, OrdersOfEverySelectShapeOpen)
{
    const struct {
        const char *select, *order;
        bool firebirdOnly; // FIRST n is Firebird's
        bool czech;        // the rows in the Czech order (else only opened)
    } cases[] = {
        {"select distinct z.Jmeno as Nazev from Zakaznik z where z.Id < 1000", "Nazev", false, true},
        {"select distinct Jmeno from Zakaznik where Id < 1000", "Jmeno desc", false, true},
        {"select all Jmeno, Id from Zakaznik where Id < 1000", "Jmeno", false, true},
        {"select first 1000 Jmeno, Id from Zakaznik where Id < 1000", "Jmeno", true, true},
        {"select first (500 + 500) skip 0 distinct Jmeno from Zakaznik where Id < 1000", "Jmeno", true, true},
        {"select case when Id > 0 then Jmeno else '' end as Nazev, Id from Zakaznik where Id < 1000", "Nazev", false, true},
        {"select Jmeno, case when Id > 0 then Jmeno else '' end from Zakaznik where Id < 1000", "", true, true},
        {"select Jmeno, case when Id > 0 then Id end from Zakaznik where Id < 1000", "", false, false},
        {"select Jmeno, Id from Zakaznik where Id = 1 union select Jmeno, Id from Zakaznik where Id between 2 and 999",
         "Jmeno", false, false},
        {"select Jmeno, Id from Zakaznik where Id = 1 union all select Jmeno, Id from Zakaznik where Id between 2 and 999",
         "Id desc, Jmeno", false, false},
    };
    for (const auto &c : cases) {
        if (c.firebirdOnly && !firebird())
            continue;
        TDataSet rows(conn.get());
        rows.setSQL(QString::fromUtf8(c.select));
        rows.describeFields();
        // An empty order: the last column, by the name the database gives it.
        const QString asked = *c.order ? QString::fromUtf8(c.order) : rows.field(rows.fieldCount() - 1)->fieldName();
        const QString order = collateNameOrder(asked, rows);
        QStringList names;
        try {
            names = listed(*conn, rows.sql() + QStringLiteral(" order by ") + order);
        } catch (const TGException &e) {
            ADD_FAILURE() << c.select << " order by " << order.toStdString() << ": " << e.what();
            continue;
        }
        EXPECT_EQ(names.size(), kSurnames.size()) << c.select;
        if (c.czech)
            EXPECT_EQ(pairsOutOfOrder(names, QString::fromUtf8(c.order).contains(QLatin1String("desc"))), 0)
                << c.select << " order by " << order.toStdString();
    }
}

// The spellings of one text (composed or decomposed, with blanks at the end
// or without) come as one run, whatever other letter cases lie near: a group
// over them is one group.
TEST_P(NameOrder, SpellingsOfOneTextComeAsOneRun)
{
    const QStringList variants{"Novák", "Nova\u0301k", "Novák ", "NovÁk", "NOVÁK", "novák", "Nováková",
                               "Čech", "C\u030Cech", "Čech  ", "ČECH", "čech"};
    conn->beginTransaction();
    for (int i = 0; i < variants.size(); ++i)
        conn->execute(QStringLiteral("insert into Zakaznik (Id, Jmeno) values (:i, :t)"), {2000 + i, variants[i]});
    conn->commit();
    for (const char *select : {"select Id, Jmeno from Zakaznik", "select Id, Jmeno || '' as Cele from Zakaznik"}) {
        TDataSet rows(conn.get());
        rows.setSQL(QString::fromUtf8(select));
        const QString column = QString::fromUtf8(select).contains(QLatin1String("Cele")) ? QStringLiteral("Cele")
                                                                                           : QStringLiteral("Jmeno");
        const QString order = collateNameOrder(column, rows);
        QStringList runs;
        for (const QString &name : listed(*conn, rows.sql() + QStringLiteral(" order by ") + order, column)) {
            const QString form = czechComparedForm(name);
            if (runs.isEmpty() || runs.last() != form) {
                EXPECT_FALSE(runs.contains(form)) << select << ": " << form.toStdString() << " again after "
                                                  << runs.last().toStdString();
                runs << form;
            }
        }
        EXPECT_TRUE(runs.contains(QStringLiteral("Novák")) && runs.contains(QStringLiteral("ČECH"))) << select;
    }
}

// Punches equal in the name they are ordered by come in the order of their
// key (the person, then the time), on both databases, whatever order they
// were stored in.
TEST_P(NameOrder, RowsEqualInTheOrderComeInTheOrderOfTheirKey)
{
    conn->execute(QStringLiteral("create table Pruchod (Osoba integer not null, Cas timestamp not null, "
                                 "Smer char(1), primary key (Osoba, Cas))"));
    conn->beginTransaction();
    // Every departure first, then every arrival; Adam (2) after Ábel (1) by key.
    for (const char *direction : {"D", "A"})
        for (int person : {2, 1})
            for (int day = 1; day <= 3; ++day)
                conn->execute(QStringLiteral("insert into Pruchod values (:o, :c, :s)"),
                              {person, QDateTime(QDate(2026, 3, day), QTime(*direction == 'A' ? 8 : 16, 0)),
                               QString::fromLatin1(direction)});
    conn->execute(QStringLiteral("update Zakaznik set Jmeno = 'Novák' where Id in (1, 2)"));
    conn->commit();
    TDataSet rows(conn.get());
    rows.setSQL(QStringLiteral("select P.*, Z.Jmeno from Pruchod P join Zakaznik Z on Z.Id = P.Osoba"));
    const QString order = collateNameOrder(QStringLiteral("Z.Jmeno"), rows);
    const QStringList expected{"1A", "1D", "1A", "1D", "1A", "1D", "2A", "2D", "2A", "2D", "2A", "2D"};
    TDataSet listedRows(conn.get());
    listedRows.setSQL(rows.sql() + QStringLiteral(" order by ") + order);
    listedRows.open();
    QStringList got;
    for (listedRows.first(); !listedRows.eof(); listedRows.next())
        got << listedRows.fieldByName(QStringLiteral("Osoba")).asString()
                   + listedRows.fieldByName(QStringLiteral("Smer")).asString().trimmed();
    EXPECT_EQ(got, expected) << order.toStdString();
}

// Texts of the letters, accents, pairs and other characters where the rules
// of the key meet, up to 12 characters.
QStringList mixedTexts(int count)
{
    const QStringList pieces{"a", "A", "c", "C", "h", "CH", "č", "Č", "ř", "S", "š", "Ž", "á", "Ä", "ë", "ö",
                             "Ü", "ů", "ý", "ĺ", "Ľ", "ŕ", "ł", "ß", "æ", "Œ", "ø", "đ", "ñ", "Å", "ç", "è",
                             "ő", "ż", " ", "-", "_", "0", "'", "ж", "µ", "ÿ", "\u0301", "\u030C", "\u0308",
                             "\u0327", "\u0306", "\U0001F600"};
    QRandomGenerator random(20261224);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int length = 1 + int(random.bounded(6));
        for (int k = 0; k < length; ++k)
            text += pieces[int(random.bounded(qsizetype(pieces.size())))];
        texts << text;
    }
    return texts;
}

TEST_P(NameOrder, TheDatabaseMakesAndKeepsTheProgramsKey)
{
    if (!firebird())
        GTEST_SKIP() << "SQLite orders by the program's own comparison";
    QStringList texts = kSurnames + mixedNames() + mixedTexts(400);
    texts << QStringLiteral("Novák Jan ") << QStringLiteral("  -1 ch CH cH Ch") << QStringLiteral("äôöüĺľŕ ÄÔÖÜĹĽŔ")
          << QStringLiteral("O'Neil");
    conn->beginTransaction();
    for (int i = 0; i < texts.size(); ++i)
        conn->execute(QStringLiteral("insert into Zakaznik (Id, Jmeno) values (:i, :t)"), {2000 + i, texts[i]});
    conn->commit();
    // The key of the statement, of the statement cast to the key's length,
    // and the one the table keeps.
    const auto expectKeys = [&](const char *when) {
        TDataSet rows(conn.get());
        rows.setReadOnly(true);
        rows.setSQL(QStringLiteral("select Jmeno, %1, %2, JmenoKlic from Zakaznik where Id >= 2000")
                        .arg(czechOrderKeySQL(QStringLiteral("Jmeno")), czechOrderKeySQL(QStringLiteral("Jmeno"), 30)));
        rows.open();
        int compared = 0;
        for (rows.first(); !rows.eof(); rows.next(), ++compared) {
            const QString key = czechOrderKey(rows.field(0)->asString());
            for (int f = 1; f <= 3; ++f)
                ASSERT_EQ(rows.field(f)->asString(), key) << when << ": " << rows.field(0)->asString().toStdString();
        }
        EXPECT_EQ(compared, texts.size());
    };
    expectKeys("inserted");
    conn->execute(QStringLiteral("update Zakaznik set Jmeno = upper(Jmeno) where Id >= 2000"));
    expectKeys("updated");
    EXPECT_EQ(storedNameKeyColumn(*conn, QStringLiteral("Zakaznik"), QStringLiteral("jmeno")), QStringLiteral("JMENOKLIC"));
    EXPECT_EQ(storedNameKeyColumn(*conn, QStringLiteral("Objednavka"), QStringLiteral("Popis")), QString());
}

TEST_P(NameOrder, MixedNamesComeInOneOrderOnBothDatabases)
{
    const QStringList names = mixedNames();
    ASSERT_EQ(names.size(), 300);
    conn->beginTransaction();
    conn->execute(QStringLiteral("delete from Zakaznik"));
    for (int i = 0; i < names.size(); ++i)
        conn->execute(QStringLiteral("insert into Zakaznik (Id, Jmeno) values (:i, :t)"), {i, names[i]});
    conn->commit();
    const QStringList expected = sortedCzech(names);
    // The key beside the text (or the collation), and the key made in the statement.
    for (const char *select : {"select Id, Jmeno from Zakaznik", "select Id, Jmeno || '' as Cele from Zakaznik"}) {
        TDataSet rows(conn.get());
        rows.setSQL(QString::fromUtf8(select));
        const QString column = QString::fromUtf8(select).contains(QLatin1String("Cele")) ? QStringLiteral("Cele")
                                                                                           : QStringLiteral("Jmeno");
        const QString order = collateNameOrder(column, rows);
        EXPECT_EQ(listed(*conn, rows.sql() + QStringLiteral(" order by ") + order, column), expected) << select;
    }
}

// "H".."I" holds the names from H to I as Czech puts them: Chalupa, not Ibl;
// bounds compare without letter case.
TEST_P(NameOrder, RangesCompareTheCzechWay)
{
    const QStringList values{"H", "I", "ch", "Chalupa", "novák", "NOVÁK", "Dvořáková", "Straße", "Łukasz", "Z"};
    const char *const ops[] = {"<", "<=", ">", ">="};
    const QStringList names = mixedNames();
    conn->beginTransaction();
    conn->execute(QStringLiteral("delete from Zakaznik"));
    for (int i = 0; i < names.size(); ++i)
        conn->execute(QStringLiteral("insert into Zakaznik (Id, Jmeno) values (:i, :t)"), {i, names[i]});
    conn->commit();
    const TNameComparisonPlatform platform = nameComparisonPlatform(*conn);
    const QString keyColumn = storedNameKeyColumn(*conn, QStringLiteral("Zakaznik"), QStringLiteral("Jmeno"));
    EXPECT_EQ(keyColumn.isEmpty(), !firebird());
    for (const QString &value : values)
        for (const char *op : ops) {
            QStringList expected;
            for (const QString &name : names) {
                const int c = compareCzechIgnoringCase(name, value);
                const QString o = QLatin1String(op);
                if ((o == u"<" && c < 0) || (o == u"<=" && c <= 0) || (o == u">" && c > 0) || (o == u">=" && c >= 0))
                    expected << name;
            }
            expected = sortedCzech(expected);
            for (const QString &key : {QString(), keyColumn}) {
                const QString condition = nameComparison(platform, QStringLiteral("Jmeno"), QLatin1String(op), value, key, 30);
                ASSERT_FALSE(condition.isEmpty());
                const QStringList got = sortedCzech(
                    listed(*conn, QStringLiteral("select Jmeno from Zakaznik where ") + condition, QStringLiteral("Jmeno")));
                EXPECT_EQ(got, expected) << "Jmeno " << op << ' ' << value.toStdString() << (key.isEmpty() ? "" : " (key column)");
            }
        }
    // A bound on a derived table's column compares by the key it gives, else by the key made.
    for (const char *select : {"select x.Jmeno from (select Jmeno from Zakaznik) x",
                               "select x.Jmeno from (select Jmeno, JmenoKlic from Zakaznik) x"}) {
        const QString condition =
            textOrderComparison(conn.get(), firebird() ? dbpInterBase : dbpSQLite, QStringLiteral("x.Jmeno"),
                                QStringLiteral(">="), QStringLiteral("Ch"), QStringLiteral("Zakaznik"), 30,
                                {QString::fromUtf8(select)});
        if (firebird())
            EXPECT_EQ(condition.contains(QLatin1String("JMENOKLIC"), Qt::CaseInsensitive),
                      QByteArray(select).contains("JmenoKlic"))
                << condition.toStdString();
        QStringList got;
        try {
            got = listed(*conn, QString::fromUtf8(select) + QStringLiteral(" where ") + condition, QStringLiteral("Jmeno"));
        } catch (const TGException &e) {
            ADD_FAILURE() << select << " where " << condition.toStdString() << ": " << e.what();
        }
        QStringList expected;
        for (const QString &name : names)
            if (compareCzechIgnoringCase(name, QStringLiteral("Ch")) >= 0)
                expected << name;
        EXPECT_EQ(sortedCzech(got), sortedCzech(expected)) << select;
    }
    const QString from = nameComparison(platform, QStringLiteral("Jmeno"), QStringLiteral(">="), QStringLiteral("H"));
    const QString to = nameComparison(platform, QStringLiteral("Jmeno"), QStringLiteral("<="), QStringLiteral("I"));
    const QStringList between =
        listed(*conn, QStringLiteral("select Jmeno from Zakaznik where %1 and %2").arg(from, to), QStringLiteral("Jmeno"));
    EXPECT_TRUE(between.contains(QStringLiteral("Chalupa")));
    EXPECT_TRUE(between.contains(QStringLiteral("Hájek")));
    EXPECT_FALSE(between.contains(QStringLiteral("Íra")));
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
