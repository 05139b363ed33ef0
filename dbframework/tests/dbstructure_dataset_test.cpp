/*
 * Tests how TDBStructure works together with live data sets: it traces a query's field back to its
 * table and column, and fills a record from the definition's defaults. The fixture creates the
 * real Osoba table and a matching definition in memory, and query() opens a data set on any SQL a
 * test needs. Tests set a field's origin by hand, so the outcome depends on the parsing of that
 * origin and of the query text, not on what a driver reports. Both backends run the same cases,
 * with allowances for how Firebird treats names.
 */
#include "DbTestDatabase.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

namespace {

class DBStructureDataSetTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The two placeholders take the column types that differ between the backends; the rest of
        // the statement is common to both.
        conn->execute(QStringLiteral("create table Osoba (RC varchar(15) not null primary key, Jmeno varchar(30), "
                                     "Plat %1, Nastup %2)")
                          .arg(firebird() ? QStringLiteral("double precision") : QStringLiteral("double"),
                               firebird() ? QStringLiteral("timestamp") : QStringLiteral("datetime")));
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno) values ('1', 'Eva')"));

        TGConfigurationContainer tables;
        TGConfigurationContainer *fields = tables.setContext(QStringLiteral("Osoba"), true)->setUnSortedContext(QStringLiteral("Fields"), true);
        // Adds one column to the definition. A null def or a false required leaves the item out
        // altogether, so the structure has to cope with its absence. Titles and defaults go
        // through fromUtf8 because they hold Czech letters.
        auto field = [&](const char *name, const char *type, const char *title, const char *def, bool required) {
            TGConfigurationContainer *f = fields->setContext(QString::fromLatin1(name), true);
            f->currentSetString(QStringLiteral("Type"), QString::fromLatin1(type), true);
            f->currentSetString(QStringLiteral("Title"), QString::fromUtf8(title), true);
            if (def)
                f->currentSetString(QStringLiteral("DefaultValue"), QString::fromUtf8(def), true);
            if (required)
                f->currentSetBoolean(QStringLiteral("Required"), true, true);
        };
        field("RC", "CHAR(15)", "Rodné číslo", nullptr, true);
        field("Jmeno", "CHAR(30)", "Jméno", "Nový", true);
        field("Plat", "FLOAT", "Plat", "1 000,5", false);
        field("Nastup", "DATE", "Nástup", "24.12.2008", false);
        tables.setContext(QString(), false);
        structure.setDefinition(tables);
    }

    // Replaces the data set held in data, so a pointer from an earlier call, and the fields
    // reached through it, are dead after the next one. The object name matters too: it is part of
    // an error message checked below.
    TDataSet *query(const QString &sql)
    {
        data = std::make_unique<TDataSet>(conn.get());
        data->setObjectName(QStringLiteral("Q_Osoba"));
        data->setSQL(sql);
        data->open();
        return data.get();
    }

    TDBStructure structure{nullptr, QStringLiteral("KVORIX")};
    std::unique_ptr<TDataSet> data;
};

// The table behind a field is a table, never the alias the query gives it.
TEST_P(DBStructureDataSetTest, AliasOfTheFromClause)
{
    conn->execute(QStringLiteral("create table PracovniPomer (RC varchar(15), Pozice varchar(30))"));
    // One query with the field to look up in it, the origin to give that field, and the table and
    // column expected back.
    struct Case {
        const char *sql, *field, *origin, *table, *column;
    } cases[] = {
        {"select O.Jmeno from Osoba O", "Jmeno", "O.Jmeno", "Osoba", "Jmeno"},
        {"select O.Jmeno from Osoba AS O", "Jmeno", "O.Jmeno", "Osoba", "Jmeno"},
        {"select O.Jmeno, PP.Pozice from Osoba O\njoin PracovniPomer PP on (PP.RC = O.RC)", "Pozice", "PP.Pozice",
         "PracovniPomer", "Pozice"},
        {"select Jmeno from Osoba", "Jmeno", "Jmeno", "Osoba", "Jmeno"},
        {"select Jmeno from Osoba", "Jmeno", "Osoba.Jmeno", "Osoba", "Jmeno"},
        {"select X.Jmeno from Osoba X", "Jmeno", "Y.Jmeno", "Y", "Jmeno"}, // an alias the query lacks stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        TDataSet *q = query(QString::fromLatin1(c.sql));
        TField *field = q->findField(QString::fromLatin1(c.field));
        ASSERT_TRUE(field);
        field->setOrigin(QString::fromLatin1(c.origin));
        QString table, column;
        // For "O.Jmeno" over "from Osoba O" the prefix O is looked up in the from clause and gives
        // Osoba; PP is found behind the join in the same way. Without a prefix, the table of the
        // from clause is taken.
        structure.getTableAndFieldNameFromField(field, table, column);
        EXPECT_EQ(table, QString::fromLatin1(c.table));
        // A column taken from the field's name is as the database spells it.
        EXPECT_EQ(column.toUpper(), QString::fromLatin1(c.column).toUpper());
    }
    // Names in quotes and a table after its database's name are read as the
    // database reads them.
    const Case named[] = {
        {"select \"o\".Jmeno from \"Osoba\" \"o\"", "Jmeno", "\"o\".Jmeno", "Osoba", "Jmeno"},
        {"select \"o\".Jmeno from Osoba as \"o\"", "Jmeno", "\"o\".\"JMENO\"", "Osoba", "JMENO"},
        {"select o.Jmeno from main.Osoba o", "Jmeno", "o.Jmeno", "Osoba", "Jmeno"},
        {"select main.Osoba.Jmeno from main.Osoba", "Jmeno", "main.Osoba.Jmeno", "Osoba", "Jmeno"},
    };
    for (const Case &c : named) {
        if (firebird() && QByteArray(c.sql).contains("main."))
            continue; // Firebird knows no database names
        SCOPED_TRACE(c.sql);
        QString sql = QString::fromLatin1(c.sql);
        // Osoba was created without quotes, so Firebird stores it as OSOBA, and a quoted name must
        // match that exactly. SQLite ignores case even in quotes.
        if (firebird())
            sql.replace(QStringLiteral("\"Osoba\""), QStringLiteral("\"OSOBA\""));
        TField *field = query(sql)->findField(QString::fromLatin1(c.field));
        ASSERT_TRUE(field);
        field->setOrigin(QString::fromLatin1(c.origin));
        QString table, column;
        structure.getTableAndFieldNameFromField(field, table, column);
        // The table may be OSOBA because of the replacement above, hence the comparison without
        // case. The column comes from the origin and must keep its spelling, with its quotes
        // removed: "JMENO" in quotes gives JMENO.
        EXPECT_EQ(table.toUpper(), QString::fromLatin1(c.table).toUpper());
        EXPECT_EQ(column, QString::fromLatin1(c.column));
    }
    TDataSet *q = query(QStringLiteral("select O.Jmeno from Osoba O"));
    q->fieldByName(QStringLiteral("Jmeno")).setOrigin(QStringLiteral("O.Jmeno"));
    // Goes the whole way from alias to title: O.Jmeno becomes Osoba and Jmeno, whose definition
    // has the title "Jméno".
    EXPECT_EQ(structure.getFieldTitleOfField(q->findField(QStringLiteral("Jmeno"))), QStringLiteral("Jméno"));

    q = query(QStringLiteral("select * from Osoba"));
    // A single quote mark in the middle of a name cannot be split into table and column, so the
    // call has to throw.
    q->fieldByName(QStringLiteral("Jmeno")).setOrigin(QStringLiteral("Os\"oba.Jmeno"));
    QString table, column;
    try {
        structure.getTableAndFieldNameFromField(q->findField(QStringLiteral("Jmeno")), table, column);
        FAIL();
    } catch (const TGException &e) {
        // The message uses the field's name as the database spells it, which differs between
        // backends, so it is read from the field.
        const QString name = q->findField(QStringLiteral("Jmeno"))->fieldName();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Pole se jménem: \"%1\" v DateSetu : \"Q_Osoba\" má "
                                                          "chybně nastavenou vlastnost origin.\r\n")
                                               .arg(name)));
    }
    // A field built on its own, with no query behind it, must also end in an exception.
    TField lonely(nullptr, QStringLiteral("X"), TFieldType::String, TFieldKind::Data);
    EXPECT_THROW(structure.getTableAndFieldNameFromField(&lonely, table, column), TGException);
}

TEST_P(DBStructureDataSetTest, DefaultsInFixedFormats)
{
    TDataSet *q = query(QStringLiteral("select * from Osoba"));
    q->append();
    q->fieldByName(QStringLiteral("Jmeno")).setValue(QStringLiteral("Adam"));
    // With true, a field that already has a value is left alone: Adam stays, while the empty Plat
    // and Nastup are filled. "1 000,5" is read with a space between thousands and a decimal comma,
    // giving 1000.5, and "24.12.2008" as day, month, year.
    structure.setDefaultValuesToRecord(*q, true);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Jmeno")).asString(), QStringLiteral("Adam"));
    EXPECT_DOUBLE_EQ(q->fieldByName(QStringLiteral("Plat")).asFloat(), 1000.5);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Nastup")).asQDateTime().date(), QDate(2008, 12, 24));
    // With false the default replaces the value present, so Adam becomes Nový.
    structure.setDefaultValuesToRecord(*q, false);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Jmeno")).asString(), QStringLiteral("Nový"));
    q->cancel();

    // Here the default goes to the field as the definition's raw text, not converted to a date,
    // and no record needs to be in edit.
    structure.setFieldsRequiredAndDefaultExpression(*q);
    EXPECT_TRUE(q->fieldByName(QStringLiteral("Jmeno")).required());
    EXPECT_FALSE(q->fieldByName(QStringLiteral("Plat")).required());
    EXPECT_EQ(q->fieldByName(QStringLiteral("Nastup")).defaultExpression(), QStringLiteral("24.12.2008"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DBStructureDataSetTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
