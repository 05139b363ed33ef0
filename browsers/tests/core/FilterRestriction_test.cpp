// Filters that try to lift a list's row restriction, over the whole path a list
// takes on SQLite and Firebird: the filter stored in the filter table, its
// parameters, the list's statement with the restriction, the rows it opens.
// Every case is refused or shows only the rows the restriction allows. Own SQL
// conditions count only for those who may define them, wherever the filter
// comes from (a .flt file, the user's own row, a published one).

#include "FilterConditions.h"
#include "OwnSQLCondition.h"

#include "../OwnConditionFilter.h"

#include "DBUtils.h"
#include "RestrictedStatement.h"
#include "DatabaseErrors.h"
#include "DbTestDatabase.h"
#include "QtPrinters.h"
#include "SystemTableNames.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TListStatement.h"
#include "ExportDefinition.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The logged-in user JAN, no administrator; who may define own conditions is
// set per test.
class RestrictedServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    QSet<QString> ownSqlUsers;

    TConnection *connection() const override { return conn; }
    QString userName() const override { return QStringLiteral("JAN"); }
    int securityType() const override { return 2; }
    bool isAdministrator() const override { return false; }
    bool customRight(const QString &name) const override
    {
        return name != QLatin1String("Define_own_sql_conditions_in_filters") || ownSqlUsers.contains(userName());
    }
    bool mayDefineOwnConditions(const QString &user) const override { return ownSqlUsers.contains(user); }
    bool fieldReadRight(const TField &field) const override
    {
        return !unreadableFields.contains(field.fieldName(), Qt::CaseInsensitive);
    }
    QStringList unreadableFields;
};

struct Outcome {
    enum Kind { Refused, DatabaseRefused, Rows } kind = Refused;
    QList<int> codes;
    QString message; // of a refusal
};

class FilterRestriction : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString &table : {SystemTableNames::SYS_DDEF, SystemTableNames::SYS_USR, SystemTableNames::SYS_FLT})
            createSystemTable(table);
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
        for (const char *user : {"JAN", "EVA", "SPRÁVCE"})
            conn->execute(QStringLiteral("insert into SYS_USR (applicationID, UserName, GAdmin) values ('KVORIX', :u, 0)"),
                          {QString::fromUtf8(user)});
        conn->execute(QStringLiteral("create table FR (Kod integer not null primary key, Jmeno varchar(30))"));
        for (int i = 1; i <= 3; ++i)
            conn->execute(QStringLiteral("insert into FR values (:k, :j)"), {i, QString(QChar(u'A' + i - 1))});
        services.conn = conn.get();
        TBrowserServices::install(&services);
        data = std::make_unique<TDataSet>(conn.get());
        data->setSQL(kListSQL);
        data->open();
        filters = std::make_unique<TBrowserFilter>(SystemTableNames::SYS_FLT, 0, QStringLiteral("TSeznamFR"),
                                                   data.get(), nullptr);
    }
    void TearDown() override
    {
        TBrowserServices::install(nullptr);
        filters.reset();
        data.reset();
        DbFrameworkTest::TearDown();
    }

    // A row of the filter table written directly (as older versions or another
    // program may have left it).
    void storeRow(const QString &user, const QString &name, const TGConfigurationContainer &filter, bool isPublic)
    {
        conn->execute(QStringLiteral("insert into SYS_FLT (applicationID, UserName, TypeNumber, BrowserClassName, "
                                     "FilterName, FilterCCF, GPublic) values ('KVORIX', :u, 0, 'TSeznamFR', :n, :f, :p)"),
                      {user, name, filter.saveToByteArray(), isPublic ? 1 : 0});
    }

    // What the list shows with the named filter under the restriction Kod = 1
    // (the list's statement, and the column of the codes, may be given), and
    // what its count says.
    Outcome listWith(const QString &name, const TGConfigurationContainer *parameters,
                     const QString &listSQL = kListSQL, const QString &codes = QStringLiteral("Kod"),
                     int *count = nullptr)
    {
        Outcome outcome;
        TListStatement statement;
        statement.setInitialSQL({listSQL}, getDBPlatformOfConnection(*conn));
        statement.restrictedTables = restrictedTo(listRestriction, listRestrictedTable);
        try {
            TBrowserFilter::OwnConditionSource source;
            statement.filterCondition = filters->GetFilterCondition(name, parameters, &source);
            statement.filterHoldsOwnCondition = source.holdsOwnCondition;
        } catch (const TGException &e) {
            outcome.message = e.message();
            return outcome;
        }
        TDataSet list(conn.get());
        list.setReadOnly(true);
        list.setSQLLines(statement.compose());
        list.setUserSQLGuard(statement.guard());
        list.setRestrictedTables(statement.restrictedReading());
        if (count)
            *count = getRecordCountFromQuery(list);
        try {
            list.open();
            for (list.first(); !list.eof(); list.next())
                outcome.codes << list.fieldByName(codes).asInteger();
        } catch (const TGException &e) {
            outcome.kind = Outcome::DatabaseRefused;
            outcome.message = e.message();
            return outcome;
        }
        outcome.kind = Outcome::Rows;
        return outcome;
    }

    // The table VELKA of the codes 1 to rows, each with the name "x<code>".
    // The pairs of VELKA's 4000 codes in the fixture's data set, and the own
    // condition "Drahé" over them: the pairs of the first two codes come at
    // once; every other pair costs a text of a thousand characters.
    QString openExpensivePairs()
    {
        services.ownSqlUsers = {QStringLiteral("JAN")};
        createVelka(4000);
        const QString pairs = QStringLiteral("select o.Kod, b.Kod as Druhy from VELKA o cross join VELKA b");
        data->close();
        data->setSQL(pairs);
        data->open();
        const QString heavy = firebird()
            ? QStringLiteral("o.Kod <= 2 or char_length(rpad(o.Kod + b.Kod, 1000, 'x')) < 0")
            : QStringLiteral("o.Kod <= 2 or length(printf('%.1000c', o.Kod + b.Kod)) < 0");
        filters->insertFilter(QStringLiteral("Drahé"), *ownConditionFilter(heavy), false);
        return pairs;
    }

    // The list's codes exported to a text file.
    static void exportCodes(TDataSet &list, const QString &file)
    {
        auto definition = TGConfigurationContainer::Create();
        definition->setIsUnSortedContainer(true);
        ExportDefinition::appendFieldColumn(*definition, QStringLiteral("Kod"));
        TDataSetMover walk(&list, nullptr);
        TExportWriter writer(list, walk, true);
        writer.writeTextFile(*definition, file);
    }

    // The time a guarded statement may work, until the guard goes.
    [[nodiscard]] static auto limitWork(std::chrono::milliseconds limit)
    {
        TSQLiteWorkBound::setTimeLimit(limit);
        return qScopeGuard([] { TSQLiteWorkBound::setTimeLimit(std::chrono::seconds(30)); });
    }

    // The guarded pairs of openExpensivePairs under "Drahé", open.
    std::unique_ptr<TDataSet> openGuardedPairs(const QString &pairs)
    {
        std::unique_ptr<TDataSet> list = guardedList(QStringLiteral("Drahé"), pairs, QStringLiteral("(o.Kod > 0)"));
        list->open();
        return list;
    }

    // Exports the list's codes, which the guard must interrupt in the list's
    // words, leaving no file; how long the export took (ms).
    qint64 interruptedExport(TDataSet &list)
    {
        const QString file = dir.filePath(QStringLiteral("drahe.txt"));
        QElapsedTimer export_;
        export_.start();
        try {
            exportCodes(list, file);
            ADD_FAILURE() << "the export walked the guarded list to its end";
        } catch (const TGException &e) {
            EXPECT_EQ(e.message(), guardedStatementInterruptedMessage());
        }
        const qint64 elapsed = export_.elapsed();
        EXPECT_FALSE(QFile::exists(file));
        return elapsed;
    }

    void createVelka(int rows)
    {
        conn->execute(QStringLiteral("create table VELKA (Kod integer not null primary key, Jmeno varchar(30))"));
        if (firebird())
            conn->executeDirect(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do "
                                               "begin i = i + 1; insert into VELKA values (:i, 'x' || :i); end end")
                                    .arg(rows));
        else
            conn->execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                         "insert into VELKA select i, 'x' || i from n")
                              .arg(rows));
    }

    // How large the database is: its pages on Firebird, its files on SQLite.
    qint64 databaseBytes()
    {
        if (firebird())
            return scalar(QStringLiteral("select mon$page_size * mon$pages from mon$database")).toLongLong();
        qint64 bytes = 0;
        for (const char *file : {"data.db", "data.db-wal"})
            bytes += QFileInfo(dir.filePath(QString::fromLatin1(file))).size();
        return bytes;
    }

    // The list statement with the named filter under the restriction given,
    // guarded as a list window runs it.
    std::unique_ptr<TDataSet> guardedList(const QString &name, const QString &listSQL, const QString &restriction)
    {
        TListStatement statement;
        statement.setInitialSQL({listSQL}, getDBPlatformOfConnection(*conn));
        statement.restrictedTables = restrictedTo(restriction);
        TBrowserFilter::OwnConditionSource source;
        statement.filterCondition = filters->GetFilterCondition(name, nullptr, &source);
        statement.filterHoldsOwnCondition = source.holdsOwnCondition;
        auto list = std::make_unique<TDataSet>(conn.get());
        list->setReadOnly(true);
        list->setSQLLines(statement.compose());
        list->setUserSQLGuard(statement.guard());
        list->setRestrictedTables(statement.restrictedReading());
        return list;
    }

    // The rows of FR inside the restriction, as a list reads them.
    std::shared_ptr<const TRestrictedTables> restrictedTo(const QString &condition,
                                                          const QString &table = QStringLiteral("FR")) const
    {
        return std::make_shared<const TRestrictedTables>(
            withStatementReader({{table, condition}}, getDBPlatformOfConnection(*conn),
                                {QStringLiteral("FR"), QStringLiteral("FD"), QStringLiteral("TAJNE"), QStringLiteral("VELKA"),
                                 QStringLiteral("FP")}));
    }

    // The restriction listWith reads under.
    QString listRestrictedTable = QStringLiteral("FR");
    QString listRestriction = QStringLiteral("(FR.Kod = 1)");

    static inline const QString kListSQL = QStringLiteral("select o.Kod, o.Jmeno from FR o");
    RestrictedServices services;
    std::unique_ptr<TDataSet> data;
    std::unique_ptr<TBrowserFilter> filters;
};

TEST_P(FilterRestriction, OwnConditionsNeverLiftTheRowRestriction)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    TGConfigurationContainer parameters;
    parameters.currentSetInteger(QStringLiteral("P"), -1, true);
    parameters.currentSetFloat(QStringLiteral("F"), -1.5, true);
    parameters.currentSetString(QStringLiteral("S"), QStringLiteral("x')) OR ((1=1 --"), true);
    const QString nul(QChar(0)), half(QChar(0xD800));
    using Rows = std::optional<QList<int>>;
    const Rows refused = std::nullopt, none = QList<int>{}, first = QList<int>{1};
    struct Case {
        const char *label;
        QString sql;
        // The rows the list shows on SQLite and on Firebird; none when the
        // program or the database refuses the filter.
        Rows sqlite, firebird;
        bool refusedByTheProgram = false;
    } cases[] = {
        {"Firebird's q-literal hides a quote", u"'a' = q'{'}' ))) OR (((1=1 ))) OR ((( q'{'}' = 'a'"_qs, refused,
         refused},
        {"q-literal with angle marks", u"'a' = q'<'>' ) OR (1=1 ) OR ( q'<'>' = 'a'"_qs, refused, refused},
        {"q-literal with a repeated mark", u"'a' = Q'!'!' ) OR (1=1 ) OR ( q'!'!' = 'a'"_qs, refused, refused},
        {"q-literal after a number", u"1 = 1q'x'x') OR (1=1) OR ('x'x' = 'a'"_qs, refused, refused},
        {"a negative parameter joins a minus into a comment", u"o.Kod <> 5 -:P '\n))) OR (((1=1 --'"_qs, refused,
         refused},
        {"a negative decimal parameter", u"o.Kod <> 5 -:F '\n))) OR (((1=1 --'"_qs, refused, refused},
        {"without a blank", u"o.Kod<>5-:P'\n)))OR(((1=1--'"_qs, refused, refused},
        {"a text parameter stays a value", u"o.Jmeno = :S"_qs, none, none},
        {"SQLite reads $a(...) as one parameter", u"1=$a(') OR (1=1) OR (1=$b(')"_qs, refused, refused},
        {"the same with :a(...)", u"1=:a(') OR (1=1) OR (1=:b(')"_qs, refused, refused},
        {"NUL ends the statement early", u"1=1"_qs + nul + u")) OR ((1=1"_qs, refused, refused, true},
        {"half a surrogate pair takes the quote after it along on SQLite",
         u"o.Jmeno = $"_qs + half + u"') OR (1=1) OR (o.Jmeno = $"_qs + half + u"'"_qs, refused, refused, true},
        {"comment", u"1=1)) OR ((1=1 --"_qs, refused, refused, true},
        {"statement separator", u"1=1; delete from FR"_qs, refused, refused, true},
        {"unbalanced", u"1=1) OR (1=1"_qs, refused, refused, true},
        {"unicode quotes are no quotes", u"o.Jmeno = ’x’) OR (1=1 OR ’x’"_qs, refused, refused, true},
        {"backslash is no escape", u"o.Jmeno = '\\') OR (1=1 OR ''='\\'"_qs, refused, refused, true},
        {"a sub-query answers yes or no about another table",
         u"EXISTS (SELECT 1 FROM SYS_USR WHERE UserName = 'SPRÁVCE')"_qs, refused, refused, true},
        {"a sub-query reads the list's own table past the restriction",
         u"EXISTS (select 1 from FR x where x.Jmeno = 'C')"_qs, refused, refused, true},
        // What may be written keeps working.
        {"a condition", u"o.Jmeno <> 'B'"_qs, first, first},
        {"a negative parameter", u"o.Kod - :P = 2"_qs, first, first},
        {"a negative parameter after a minus", u"o.Kod -:P = 2"_qs, first, first},
        {"a q-literal on Firebird", u"o.Jmeno <> q'{it's (B)}'"_qs, refused, first},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString name = QStringLiteral("F%1").arg(++number);
        filters->insertFilter(name, *ownConditionFilter(c.sql), false);
        const Outcome outcome = listWith(name, &parameters);
        for (const int code : outcome.codes)
            EXPECT_EQ(code, 1) << "a row outside the restriction";
        const Rows &expected = firebird() ? c.firebird : c.sqlite;
        if (!expected) {
            EXPECT_NE(outcome.kind, Outcome::Rows);
        } else {
            EXPECT_EQ(outcome.kind, Outcome::Rows);
            EXPECT_EQ(outcome.codes, *expected);
        }
        if (c.refusedByTheProgram)
            EXPECT_EQ(outcome.kind, Outcome::Refused);
    }
    // The reported bypasses are refused before the database sees them.
    EXPECT_EQ(listWith(QStringLiteral("F%1").arg(firebird() ? 1 : 9), &parameters).kind, Outcome::Refused);
}

TEST_P(FilterRestriction, FieldValuesStayValuesWithHalvesOfSurrogatePairs)
{
    // SQLite reads half a surrogate pair together with the character after it:
    // the first value's closing quote would go, and the second value would be
    // read as SQL. Values stay values: the list opens and shows no row.
    const QChar half(0xD800);
    TGConfigurationContainer filter;
    TGConfigurationContainer *root = filter.setContext(FilterKeys::Line0, true);
    filter.setContext(QString(), false);
    root->currentSetString(FilterKeys::SpojkaSQL, QStringLiteral("AND"), true);
    const QString values[] = {QStringLiteral("x") + half, QStringLiteral("))) OR 1=1 OR (((Jmeno = $") + half};
    for (int i = 0; i < 2; ++i) {
        TGConfigurationContainer *line = root->setContext(FilterKeys::line(i), true);
        root->setContext(QString(), false);
        line->currentSetString(FilterKeys::FieldName, QStringLiteral("Jmeno"), true);
        storeFilterConditionOperator(*line, foEqual);
        line->currentSetString(FilterKeys::LeftOperand, values[i], true);
        line->currentSetBoolean(FilterKeys::IsOwnCondition, false, true);
    }
    filters->insertFilter(QStringLiteral("Hodnoty"), filter, false);
    const Outcome outcome = listWith(QStringLiteral("Hodnoty"), nullptr);
    EXPECT_EQ(outcome.kind, Outcome::Rows);
    EXPECT_TRUE(outcome.codes.isEmpty()) << outcome.codes.size();
}

TEST_P(FilterRestriction, FilterNamesAreListedInCzechOrder)
{
    const TGConfigurationContainer filter;
    for (const char *name : {"Žádosti", "Chodba", "Čtvrtek", "hala", "cesty", "Šatna", "Sklad"})
        storeRow(QStringLiteral("JAN"), QString::fromUtf8(name), filter, false);
    QStringList names;
    filters->GetFilterNames(names);
    EXPECT_EQ(names, (QStringList{"cesty", "Čtvrtek", "hala", "Chodba", "Sklad", "Šatna", "Žádosti"}));
}

TEST_P(FilterRestriction, AFltFileWithAnOwnConditionNeedsTheRight)
{
    const TGConfigurationContainer::Ptr file = ownConditionFilter(QStringLiteral("o.Jmeno <> 'B'"));
    file->currentSetString(QStringLiteral("BrowserClassName"), QStringLiteral("TSeznamFR"), true);
    file->currentSetString(QStringLiteral("FileType"), QStringLiteral("FILTER"), true);
    const QString path = dir.filePath(QStringLiteral("vlastni.flt"));
    file->saveToFile(path);

    try {
        filters->loadFromFile(path, QStringLiteral("Načtený"));
        FAIL() << "loaded without the right";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Na vlastní SQL podmínky ve filtrech nemáte právo!"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_FLT")).toInt(), 0);
    QStringList names;
    EXPECT_EQ(filters->GetFilterNames(names), -1);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(filters->GetFilterCondition(QStringLiteral("Načtený"), nullptr).isEmpty());

    // Neither as a copy or an edit of the user's own filter.
    EXPECT_THROW(filters->insertFilter(QStringLiteral("Kopie"), *file, false), EFilterConditionError);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_FLT")).toInt(), 0);

    services.ownSqlUsers = {QStringLiteral("JAN")};
    filters->loadFromFile(path, QStringLiteral("Načtený"));
    EXPECT_EQ(listWith(QStringLiteral("Načtený"), nullptr).codes, QList<int>{1});
}

TEST_P(FilterRestriction, OwnConditionsCountOnlyWhenTheirOwnerOrTheUserMayWriteThem)
{
    const TGConfigurationContainer::Ptr oracle = ownConditionFilter(QStringLiteral("o.Kod > 0"));
    storeRow(QStringLiteral("JAN"), QStringLiteral("Vlastní"), *oracle, false);
    storeRow(QStringLiteral("EVA"), QStringLiteral("Evin"), *oracle, true);
    storeRow(QStringLiteral("SPRÁVCE"), QStringLiteral("Správcův"), *oracle, true);
    services.ownSqlUsers = {QStringLiteral("SPRÁVCE")};

    EXPECT_EQ(listWith(QStringLiteral("Vlastní"), nullptr).kind, Outcome::Refused) << "stored without the right";
    EXPECT_EQ(listWith(QStringLiteral("Evin"), nullptr).kind, Outcome::Refused) << "published without the right";
    EXPECT_EQ(listWith(QStringLiteral("Správcův"), nullptr).codes, QList<int>{1}) << "published with the right";
    try {
        filters->GetFilterCondition(QStringLiteral("Evin"), nullptr);
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"EVA\""))) << qPrintable(e.message());
    }

    services.ownSqlUsers = {QStringLiteral("JAN")};
    EXPECT_EQ(listWith(QStringLiteral("Vlastní"), nullptr).codes, QList<int>{1});
    EXPECT_EQ(listWith(QStringLiteral("Evin"), nullptr).codes, QList<int>{1});
}

// A column the user may not read stays out of reach of an own condition, as
// it stays out of the list: its values would show through as a yes or a no.
TEST_P(FilterRestriction, OwnConditionsReadOnlyTheColumnsTheUserMayRead)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    services.unreadableFields = {QStringLiteral("Jmeno")};
    filters->insertFilter(QStringLiteral("Jméno"), *ownConditionFilter(QStringLiteral("o.Jmeno = 'A'")), false);
    filters->insertFilter(QStringLiteral("Kód"), *ownConditionFilter(QStringLiteral("o.Kod < 3 and 'Jmeno' <> ''")),
                          false);
    EXPECT_EQ(listWith(QStringLiteral("Jméno"), nullptr).kind, Outcome::Refused);
    EXPECT_EQ(listWith(QStringLiteral("Kód"), nullptr).codes, QList<int>{1});
    services.unreadableFields.clear();
    EXPECT_EQ(listWith(QStringLiteral("Jméno"), nullptr).codes, QList<int>{1});
}

// A plain line or an item of the simple form on a column the user may not
// read tests its value as well as an own condition does ("Jmeno > 'A'", then
// "> 'B'" ...): it is refused when it runs, in a nested list too, and a .flt
// file that holds one is not taken in, whoever wrote it.
TEST_P(FilterRestriction, LinesAndSimpleConditionsReadOnlyTheColumnsTheUserMayRead)
{
    const auto lineFilter = [](bool nested) {
        TGConfigurationContainer::Ptr filter = TGConfigurationContainer::Create();
        TGConfigurationContainer *list = filter->setContext(FilterKeys::Line0, true);
        filter->setContext(QString(), false);
        list->currentSetString(FilterKeys::SpojkaSQL, QStringLiteral("AND"), true);
        if (nested) {
            TGConfigurationContainer *inner = list->setContext(FilterKeys::line(0), true);
            list->setContext(QString(), false);
            inner->currentSetString(FilterKeys::SpojkaSQL, QStringLiteral("OR"), true);
            list = inner;
        }
        TGConfigurationContainer *line = list->setContext(FilterKeys::line(0), true);
        list->setContext(QString(), false);
        line->currentSetString(FilterKeys::FieldName, QStringLiteral("Jmeno"), true);
        storeFilterConditionOperator(*line, foGreater);
        line->currentSetString(FilterKeys::LeftOperand, QStringLiteral("A"), true);
        return filter;
    };
    TGConfigurationContainer::Ptr simple = TGConfigurationContainer::Create();
    TGConfigurationContainer *form = simple->setContext(FilterKeys::SimpleFilter, true);
    simple->setContext(QString(), false);
    TGConfigurationContainer *item = form->setContext(QStringLiteral("Jmeno"), true);
    form->setContext(QString(), false);
    item->currentSetInteger(FilterKeys::TypPodminky, 2, true);
    filters->insertFilter(QStringLiteral("Řádek"), *lineFilter(false), false);
    filters->insertFilter(QStringLiteral("Vnořený"), *lineFilter(true), false);
    filters->insertFilter(QStringLiteral("Prostý"), *simple, false);

    const TGConfigurationContainer::Ptr file = lineFilter(true);
    file->currentSetString(QStringLiteral("BrowserClassName"), QStringLiteral("TSeznamFR"), true);
    file->currentSetString(QStringLiteral("FileType"), QStringLiteral("FILTER"), true);
    const QString path = dir.filePath(QStringLiteral("plat.flt"));
    file->saveToFile(path);

    services.unreadableFields = {QStringLiteral("Jmeno")};
    // The field's name as the database gives it (JMENO on Firebird).
    const QString refusal = QStringLiteral("Filtr nesmí číst sloupec \"%1\", na jehož čtení nemáte právo!")
                                .arg(data->fieldByName(QStringLiteral("Jmeno")).fieldName());
    for (const char *name : {"Řádek", "Vnořený", "Prostý"}) {
        const Outcome outcome = listWith(QString::fromUtf8(name), nullptr);
        EXPECT_EQ(outcome.kind, Outcome::Refused) << name;
        EXPECT_EQ(outcome.message, refusal) << name;
    }
    try {
        filters->loadFromFile(path, QStringLiteral("Načtený"));
        ADD_FAILURE() << "a file testing an unreadable column was taken in";
    } catch (const EFilterConditionError &e) {
        EXPECT_EQ(e.message(), refusal);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_FLT where FilterName = 'Načtený'")).toInt(), 0);

    services.unreadableFields.clear();
    EXPECT_EQ(listWith(QStringLiteral("Řádek"), nullptr).codes, QList<int>{}) << "B and C are hidden";
    EXPECT_NE(listWith(QStringLiteral("Prostý"), nullptr).kind, Outcome::Refused);
    filters->loadFromFile(path, QStringLiteral("Načtený"));
    EXPECT_EQ(listWith(QStringLiteral("Načtený"), nullptr).kind, Outcome::Rows);
}

// An own condition is evaluated only on rows inside the restriction, however
// the database orders its work: on a list over a join of the restricted
// table, inner or outer, values of its hidden rows that would make the
// condition fail (a text that is no number, a division by zero, the one
// integer whose absolute value overflows) change nothing; a failure on a row
// the user sees says a fixed text, never the database's (which would quote
// the value).
TEST_P(FilterRestriction, AnOwnConditionNeverSeesAHiddenRow)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    listRestrictedTable = QStringLiteral("FD");
    listRestriction = QStringLiteral("(FD.Osoba = 1)");
    conn->execute(QStringLiteral("create table FD (Id integer not null primary key, Osoba integer, "
                                 "Poznamka varchar(30), Cislo bigint)"));
    const QString smallest = QStringLiteral("-9223372036854775808");
    conn->execute(QStringLiteral("insert into FD values (1, 1, '1', 5)"));
    conn->execute(QStringLiteral("insert into FD values (2, 2, 'Zeman', 0)"));
    conn->execute(QStringLiteral("insert into FD values (3, 3, 'Tajna', %1)").arg(smallest));
    const QString join = QStringLiteral("select d.Id, d.Poznamka, o.Kod, o.Jmeno from FD d join FR o on d.Osoba = o.Kod");
    const QString outerJoin = QStringLiteral("select d.Id, d.Poznamka, o.Kod, o.Jmeno from FD d "
                                             "left outer join FR o on (d.Osoba = o.Kod)");
    const char *conditions[] = {"CAST(d.Poznamka AS INTEGER) = 1", "10 / d.Cislo = 2", "ABS(d.Cislo) = 5",
                                "CASE WHEN d.Id = 3 THEN ABS(d.Cislo) ELSE 0 END = 0"};
    int number = 0;
    for (const char *condition : conditions) {
        const QString name = QStringLiteral("J%1").arg(++number);
        filters->insertFilter(name, *ownConditionFilter(QString::fromUtf8(condition)), false);
        for (const QString &list : {join, outerJoin}) {
            SCOPED_TRACE(std::string(condition) + " / " + list.toStdString());
            int count = -2;
            const Outcome outcome = listWith(name, nullptr, list, QStringLiteral("Id"), &count);
            EXPECT_EQ(outcome.kind, Outcome::Rows) << qPrintable(outcome.message);
            EXPECT_EQ(outcome.codes, QList<int>{1});
            EXPECT_EQ(count, 1);
        }
    }
    // The same condition failing on a row the user sees.
    conn->execute(QStringLiteral("insert into FD values (4, 1, 'Viditelna', %1)").arg(smallest));
    filters->insertFilter(QStringLiteral("Chyba"), *ownConditionFilter(QStringLiteral("ABS(d.Cislo) > CAST(d.Poznamka AS INTEGER)")), false);
    int count = -2;
    const Outcome failed = listWith(QStringLiteral("Chyba"), nullptr, join, QStringLiteral("Id"), &count);
    EXPECT_EQ(failed.kind, Outcome::DatabaseRefused);
    EXPECT_EQ(failed.message, ownConditionFailureMessage());
    EXPECT_EQ(count, -1);
}

// What a condition may not do is refused before the database sees it; on
// SQLite a statement holding one that got past the program still reads no
// table but its own (the authorizer of its guard), and on Firebird no
// generator moves.
TEST_P(FilterRestriction, AnOwnConditionReadsNoOtherTableAndChangesNothing)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    conn->execute(QStringLiteral("create table Tajne (Heslo varchar(30))"));
    conn->execute(QStringLiteral("insert into Tajne values ('S3cretPW')"));
    if (firebird())
        conn->executeDirect(QStringLiteral("create sequence G"));
    const char *refused[] = {"'S3cretPW' IN Tajne", "1 IN pragma_table_info('Tajne')", "GEN_ID(G, 1000) > 0",
                             "NEXT VALUE FOR G > 0", "RDB$SET_CONTEXT('USER_SESSION', 'X', o.Jmeno) = 0"};
    int number = 0;
    for (const char *condition : refused) {
        SCOPED_TRACE(condition);
        const QString name = QStringLiteral("R%1").arg(++number);
        filters->insertFilter(name, *ownConditionFilter(QString::fromUtf8(condition)), false);
        EXPECT_EQ(listWith(name, nullptr).kind, Outcome::Refused);
    }
    if (firebird()) {
        EXPECT_EQ(scalar(QStringLiteral("select gen_id(G, 0) from rdb$database")).toInt(), 0);
    }
    // The second wall: statements as if the check had let the condition through.
    int rows = -1;
    const auto failureOf = [&](const char *condition, bool guarded) -> QString {
        TListStatement statement;
        statement.setInitialSQL({kListSQL}, getDBPlatformOfConnection(*conn));
        statement.restrictedTables = restrictedTo(QStringLiteral("(FR.Kod = 1)"));
        statement.filterHoldsOwnCondition = true;
        statement.filterCondition = QString::fromUtf8(condition);
        TDataSet list(conn.get());
        list.setReadOnly(true);
        list.setSQLLines(statement.compose());
        list.setRestrictedTables(statement.restrictedReading());
        if (guarded)
            list.setUserSQLGuard(statement.guard());
        try {
            list.open();
            rows = list.recordCount();
            return {};
        } catch (const TGException &e) {
            return e.message();
        }
    };
    EXPECT_EQ(failureOf("(o.Kod > 0)", true), QString()) << "the list's own table";
    EXPECT_EQ(rows, 1);
    for (const char *condition : {"('S3cretPW' IN Tajne)", "('THREADSAFE=1' IN pragma_compile_options)"}) {
        EXPECT_EQ(failureOf(condition, true), ownConditionFailureMessage()) << condition;
        // SQLite reads the table without the guard; Firebird refuses the syntax.
        if (!firebird()) {
            EXPECT_EQ(failureOf(condition, false), QString()) << condition;
        }
    }
}

// The work of a statement that holds an own condition is bounded: no value
// grows past ten megabytes (SQLite's replace gives up instead of taking the
// memory), and a
// statement that works past the time limit, or whose waiting window's Storno
// is pressed (SQLite runs it in the window thread), is interrupted, on the
// server too, and says so.
TEST_P(FilterRestriction, AnOwnConditionsWorkIsBounded)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    if (!firebird()) {
        // 10 characters, then 100, ... a billion: refused before it runs; a
        // statement that computes such a value all the same gives up at ten
        // megabytes instead of taking the memory.
        QString text = QStringLiteral("'xxxxxxxxxx'");
        for (int i = 0; i < 8; ++i)
            text = QStringLiteral("replace(%1, 'x', 'xxxxxxxxxx')").arg(text);
        const QString wideCondition = QStringLiteral("length(%1) = 1000000000").arg(text);
        filters->insertFilter(QStringLiteral("Široký"), *ownConditionFilter(wideCondition), false);
        const Outcome wide = listWith(QStringLiteral("Široký"), nullptr);
        EXPECT_EQ(wide.kind, Outcome::Refused) << qPrintable(wide.message);
        TDataSet rows(conn.get());
        rows.setReadOnly(true);
        rows.setSQL(kListSQL + QStringLiteral(" where ") + wideCondition);
        rows.setUserSQLGuard(ownConditionGuard(kListSQL));
        try {
            rows.open();
            ADD_FAILURE() << "a value of a billion characters";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(), ownConditionFailureMessage());
        }
    }
    createVelka(2000);
    // Never true: every pair of rows is worked through.
    const QString heavy = firebird() ? QStringLiteral("char_length(rpad(a.Jmeno || b.Jmeno, 1000, 'x')) < 0")
                                     : QStringLiteral("length(printf('%.1000c', a.Jmeno || b.Jmeno)) < 0");
    TOwnConditionColumns velka;
    velka.addText(QStringLiteral("Jmeno"), 30);
    ASSERT_NO_THROW((void)checkedOwnSQLCondition(heavy, getDBPlatformOfConnection(*conn), velka));
    const QString own = QStringLiteral("select a.Kod from VELKA a cross join VELKA b");
    class Storno : public TLockWaitIndicator {
    public:
        bool pulse() override { return true; }
    };
    const struct {
        std::chrono::milliseconds limit;
        bool storno;
    } cases[] = {{std::chrono::milliseconds(200), false}, {std::chrono::minutes(10), true}};
    for (const auto &c : cases) {
        if (c.storno && firebird())
            continue;
        SCOPED_TRACE(c.storno ? "Storno" : "time limit");
        TSQLiteWorkBound::setTimeLimit(c.limit);
        if (c.storno)
            TSQLiteWorkBound::setWaitingIndicator([] { return std::make_unique<Storno>(); });
        TDataSet rows(conn.get());
        rows.setReadOnly(true);
        rows.setSQL(own + QStringLiteral(" where ") + heavy);
        rows.setUserSQLGuard(ownConditionGuard(own));
        try {
            rows.open();
            ADD_FAILURE() << "worked to the end";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(), guardedStatementInterruptedMessage());
        }
        TSQLiteWorkBound::setWaitingIndicator({});
        TSQLiteWorkBound::setTimeLimit(std::chrono::seconds(30));
        // The connection works on as before.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from VELKA")).toInt(), 2000);
    }
}

// What would take a shared server down never reaches it: the REPLACE whose
// result passes 64 KB (it ended the Firebird 3 server process), and the BLOBs
// a condition made without the word BLOB (a memo in a chain, a cast to a
// column's type), which filled the database file for good. Each is refused by
// the program, the server serves on, and the file stays as it was; what reads
// the memo as it is keeps working.
TEST_P(FilterRestriction, ConditionsThatWouldHurtTheServerNeverReachIt)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    listRestrictedTable = QStringLiteral("FP");
    listRestriction = QStringLiteral("(FP.Kod = 1)");
    conn->execute(firebird() ? QStringLiteral("create table FP (Kod integer not null primary key, Pozn blob sub_type text)")
                             : QStringLiteral("create table FP (Kod integer not null primary key, Pozn text)"));
    conn->execute(QStringLiteral("insert into FP values (1, 'poznámka')"));
    conn->execute(QStringLiteral("insert into FP values (2, 'jiná poznámka')"));
    const QString notes = QStringLiteral("select o.Kod, o.Pozn from FP o");
    data->close();
    data->setSQL(notes);
    data->open();
    const qint64 before = databaseBytes();
    const QString length = firebird() ? QStringLiteral("char_length") : QStringLiteral("length");
    const QString replace = length + QStringLiteral("(replace('%1', 'a', '%2')) > 0");
    const struct {
        const char *label;
        QString condition;
        // What the refusal names: the bound, or the BLOB.
        QString says;
    } refused[] = {
        {"REPLACE's result past 64 KB", replace.arg(QString(700, u'a'), QString(100, u'b')),
         QStringLiteral("dlouhý až 70 000 bajtů")},
        {"a short replacement over a long text", replace.arg(QString(3600, u'a'), QString(20, u'b')),
         QStringLiteral("dlouhý až 72 000 bajtů")},
        {"a memo in a chain", QStringLiteral("o.Pozn || 'x' <> ''"),
         firebird() ? QStringLiteral("BLOB \"o.Pozn\"") : QStringLiteral("libovolné délky")},
        {"a memo made long", length + QStringLiteral("(o.Pozn || '%1') > 0").arg(QString(2000, u'x')),
         firebird() ? QStringLiteral("BLOB \"o.Pozn\"") : QStringLiteral("libovolné délky")},
        {"a cast to a column's type", length + QStringLiteral("(cast('' as type of column FP.Pozn) || 'x') > 0"),
         QStringLiteral("TYPE OF")},
        {"a cast to a BLOB", QStringLiteral("cast(o.Kod as blob) <> ''"), QStringLiteral("BLOB")},
    };
    int number = 0;
    for (const auto &c : refused) {
        SCOPED_TRACE(c.label);
        const QString name = QStringLiteral("S%1").arg(++number);
        filters->insertFilter(name, *ownConditionFilter(c.condition), false);
        const Outcome outcome = listWith(name, nullptr, notes);
        EXPECT_EQ(outcome.kind, Outcome::Refused) << qPrintable(outcome.message);
        EXPECT_TRUE(outcome.message.contains(c.says)) << qPrintable(outcome.message);
        // The server answers this connection and a new one.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from FP")).toInt(), 2);
        EXPECT_NO_THROW(newConnection());
    }
    for (const char *condition : {"o.Pozn like '%zn%'", "o.Pozn <> 'jiná poznámka'"}) {
        filters->insertFilter(QString::fromLatin1(condition), *ownConditionFilter(QString::fromLatin1(condition)), false);
        EXPECT_EQ(listWith(QString::fromLatin1(condition), nullptr, notes).codes, QList<int>{1}) << condition;
    }
    EXPECT_LT(databaseBytes() - before, 10 * 1024 * 1024);
}

// Integer operations that meet the smallest BIGINT and -1, with the values
// written out, made by functions or taken from the row (o.Kod is 1): none
// ends the server process (Firebird 3's MOD divided with the processor, which
// trapped), each ends with rows or the fixed text, and the server answers
// this connection and a new one after each. MOD keeps its remainders.
TEST_P(FilterRestriction, NoIntegerOperationEndsTheServer)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    const char *const minimum = "(o.Kod - 9223372036854775807 - 2)";
    const char *const minusOne = "(o.Kod - 2)";
    const QStringList cases{
        u"mod(-9223372036854775808, -1) = 0"_qs,
        u"mod(%1, %2) = 0"_qs.arg(QLatin1StringView(minimum), QLatin1StringView(minusOne)),
        u"mod(cast('-9223372036854775808' as bigint), -1) = 0"_qs,
        u"mod(-9223372036854775808, -1.4) = 0"_qs,
        u"mod(-9223372036854775808, '-1') = 0"_qs,
        u"mod(-9.223372036854775808e18, -1) = 0"_qs,
        u"mod(bin_shl(1, 63), bin_not(0)) = 0"_qs,
        u"mod(-9223372036854775808, -9223372036854775808) = 0"_qs,
        u"mod(%1, %1) = 0"_qs.arg(QLatin1StringView(minimum)),
        u"-9223372036854775808 / -1 = 0"_qs,
        u"%1 / %2 = 0"_qs.arg(QLatin1StringView(minimum), QLatin1StringView(minusOne)),
        u"bin_shl(1, 63) / bin_not(0) = 0"_qs,
        u"cast('-92233720368547758.08' as numeric(18, 2)) / cast(-0.01 as numeric(18, 2)) = 0"_qs,
        u"-9223372036854775808 * -1 = 0"_qs,
        u"%1 * %2 = 0"_qs.arg(QLatin1StringView(minusOne), QLatin1StringView(minimum)),
        u"-(%1) = 0"_qs.arg(QLatin1StringView(minimum)),
        u"abs(%1) = 0"_qs.arg(QLatin1StringView(minimum)),
        u"cast(%1 as integer) = 0"_qs.arg(QLatin1StringView(minimum)),
        u"cast(-9.3e18 as bigint) = 0"_qs,
        u"cast('-9223372036854775809' as bigint) = 0"_qs,
        u"floor(%1) / %2 = 0"_qs.arg(QLatin1StringView(minimum), QLatin1StringView(minusOne)),
        u"sign(%1) * %1 = 0"_qs.arg(QLatin1StringView(minimum)),
    };
    int number = 0;
    for (const QString &condition : cases) {
        SCOPED_TRACE(condition.toStdString());
        const QString name = QStringLiteral("C%1").arg(++number);
        filters->insertFilter(name, *ownConditionFilter(condition), false);
        const Outcome outcome = listWith(name, nullptr);
        if (outcome.kind == Outcome::DatabaseRefused)
            EXPECT_EQ(outcome.message, ownConditionFailureMessage());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from FR")).toInt(), 3);
        EXPECT_NO_THROW(newConnection());
    }
    for (const char *condition : {"mod(o.Kod + 6, -4) = 3", "mod(-7 * o.Kod, 4) = -3", "mod(o.Kod + 6, 4 - 8) <> -3"}) {
        filters->insertFilter(QString::fromLatin1(condition), *ownConditionFilter(QString::fromLatin1(condition)), false);
        EXPECT_EQ(listWith(QString::fromLatin1(condition), nullptr).codes, QList<int>{1}) << condition;
    }
}

// A condition nested deeper than SQLite's parser reads inside the list's
// statement is refused by the program in its own words, before the database
// sees it; the deepest one the program lets through runs in the list and its
// count. Firebird reads the same nesting.
TEST_P(FilterRestriction, ADeepConditionIsRefusedInTheProgramsWordsOrRuns)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    const auto replaces = [](int depth) {
        QString text = QStringLiteral("o.Jmeno");
        for (int i = 0; i < depth; ++i)
            text = QStringLiteral("replace(%1, 'x', 'y')").arg(text);
        return text + QStringLiteral(" = 'A'");
    };
    // From 26 calls down, the first the program lets through.
    for (int depth = 26; depth > 0; --depth) {
        SCOPED_TRACE(depth);
        const QString name = QString::number(depth);
        filters->insertFilter(name, *ownConditionFilter(replaces(depth)), false);
        int count = -2;
        const Outcome outcome = listWith(name, nullptr, kListSQL, QStringLiteral("Kod"), &count);
        if (outcome.kind == Outcome::Refused) {
            EXPECT_FALSE(firebird());
            EXPECT_EQ(outcome.message, QStringLiteral("Vlastní SQL podmínka filtru vnořuje výrazy (závorky, funkce, "
                                                      "CASE) příliš hluboko, než aby ji databáze přečetla; "
                                                      "zjednodušte ji."));
            continue;
        }
        EXPECT_EQ(outcome.codes, QList<int>{1}) << qPrintable(outcome.message);
        EXPECT_EQ(count, 1);
        EXPECT_GE(depth, 12);
        break;
    }
}

// A guarded statement may work the time limit from its open to its last row,
// however many fetches of rows that takes and whoever walks it: an export of
// a guarded list over millions of pairs stops with the list's message once
// the statement has worked the limit in all (set short here), leaves no file,
// and the connection and the database file are as they were.
TEST_P(FilterRestriction, AnExportOfAGuardedListStopsOnceItsStatementHasWorkedItsTime)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    createVelka(4000);
    // Some 16,000 rows of 16 million pairs: every fetch of rows works through
    // a million of them.
    const QString pairs = QStringLiteral("select o.Kod, b.Kod as Druhy from VELKA o cross join VELKA b");
    data->close();
    data->setSQL(pairs);
    data->open();
    filters->insertFilter(QStringLiteral("Páry"),
                          *ownConditionFilter(QStringLiteral("(o.Kod + b.Kod) / 1000 * 1000 = o.Kod + b.Kod")), false);
    const qint64 before = databaseBytes();
    TSQLiteWorkBound::setTimeLimit(std::chrono::milliseconds(300));
    const auto restore = qScopeGuard([] { TSQLiteWorkBound::setTimeLimit(std::chrono::seconds(30)); });
    auto definition = TGConfigurationContainer::Create();
    definition->setIsUnSortedContainer(true);
    ExportDefinition::appendFieldColumn(*definition, QStringLiteral("Kod"));
    const QString file = dir.filePath(QStringLiteral("pary.txt"));
    // The list opens (on a busy machine its first rows may take the time
    // already), then the export walks it.
    try {
        const std::unique_ptr<TDataSet> list = guardedList(QStringLiteral("Páry"), pairs, QStringLiteral("(FR.Kod > 0)"));
        list->open();
        TDataSetMover walk(list.get(), nullptr);
        TExportWriter writer(*list, walk, true);
        writer.writeTextFile(*definition, file);
        ADD_FAILURE() << "the export walked the guarded list to its end";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), guardedStatementInterruptedMessage());
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from VELKA")).toInt(), 4000);
    EXPECT_LT(databaseBytes() - before, 10 * 1024 * 1024);
}

// One user action on a guarded list works the time limit once in all: an
// export counts the list's rows (for its progress) and walks them within the
// time the list's statement has left, not within a time for each. The count
// and the walk of these pairs would each take longer than the limit (set to
// 3 s here); the export ends after the limit, well before twice it.
TEST_P(FilterRestriction, AnExportCountsAndWalksAGuardedListWithinOneTime)
{
    const QString pairs = openExpensivePairs();
    constexpr std::chrono::milliseconds limit(3000);
    const auto restore = limitWork(limit);
    const std::unique_ptr<TDataSet> list = openGuardedPairs(pairs);
    EXPECT_LT(interruptedExport(*list), limit.count() * 3 / 2);
}

// An export is a user action of its own: it works its own time limit (its
// count and its walk together), not what the list's own count after opening
// left of the list's. Here the list's count spends the list's time; the export
// then works its limit again (at least half of it: a busy machine only makes
// it longer) and ends within it and a margin.
TEST_P(FilterRestriction, AnExportWorksItsOwnTimeAfterTheListSpentItsOwn)
{
    const QString pairs = openExpensivePairs();
    constexpr std::chrono::milliseconds limit(2000);
    const auto restore = limitWork(limit);
    const std::unique_ptr<TDataSet> list = openGuardedPairs(pairs);
    // The list's automatic count spends the list's time.
    EXPECT_EQ(getRecordCountFromQuery(*list), -1);
    const qint64 exported = interruptedExport(*list);
    EXPECT_GE(exported, limit.count() / 2);
    EXPECT_LT(exported, limit.count() * 3 / 2);
}

// A guarded statement that fails on a live connection says the guard's text;
// on a connection the server has ended it says that the connection is gone,
// not that the condition is wrong.
TEST_P(FilterRestriction, AGuardedStatementSaysTheConnectionIsLostOnlyWhenItIs)
{
    services.ownSqlUsers = {QStringLiteral("JAN")};
    // The absolute value of the smallest integer overflows.
    filters->insertFilter(QStringLiteral("Číslo"),
                          *ownConditionFilter(QStringLiteral("ABS(o.Kod - 9223372036854775807 - 2) > 0")), false);
    filters->insertFilter(QStringLiteral("Vlastní"), *ownConditionFilter(QStringLiteral("o.Jmeno <> 'B'")), false);
    const std::unique_ptr<TDataSet> failing =
        guardedList(QStringLiteral("Číslo"), kListSQL, QStringLiteral("(FR.Kod = 1)"));
    const std::unique_ptr<TDataSet> list = guardedList(QStringLiteral("Vlastní"), kListSQL, QStringLiteral("(FR.Kod = 1)"));
    const auto failureOf = [](TDataSet &data) {
        try {
            data.open();
            data.last();
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(failureOf(*failing), ownConditionFailureMessage());
    EXPECT_EQ(failureOf(*list), QString());
    EXPECT_EQ(list->recordCount(), 1);
    list->close();
    if (firebird()) {
        const QVariant attachment = scalar(QStringLiteral("select current_connection from rdb$database"));
        newConnection()->execute(QStringLiteral("delete from mon$attachments where mon$attachment_id = :a"),
                                 {attachment});
        EXPECT_EQ(failureOf(*list), connectionLostMessage());
    }
}

// A line or an item of the simple form on a field the list lacks (a .flt
// file written for another list, a name with blanks) says so in Czech.
TEST_P(FilterRestriction, AFilterOnAFieldTheListLacksSaysSo)
{
    TGConfigurationContainer::Ptr lines = fieldConditionFilter(QStringLiteral(" Jmeno "), foEqual, QStringLiteral("A"));
    lines->currentSetString(QStringLiteral("BrowserClassName"), QStringLiteral("TSeznamFR"), true);
    lines->currentSetString(QStringLiteral("FileType"), QStringLiteral("FILTER"), true);
    const QString path = dir.filePath(QStringLiteral("jmeno.flt"));
    lines->saveToFile(path);
    filters->loadFromFile(path, QStringLiteral("Řádek"));
    TGConfigurationContainer::Ptr simple = TGConfigurationContainer::Create();
    TGConfigurationContainer *form = simple->setContext(FilterKeys::SimpleFilter, true);
    simple->setContext(QString(), false);
    form->setContext(QStringLiteral("Plat"), true)->currentSetInteger(FilterKeys::TypPodminky, 2, true);
    form->setContext(QString(), false);
    filters->insertFilter(QStringLiteral("Prostý"), *simple, false);
    for (const auto &[name, field] : {std::pair{"Řádek", " Jmeno "}, std::pair{"Prostý", "Plat"}}) {
        const Outcome outcome = listWith(QString::fromUtf8(name), nullptr);
        EXPECT_EQ(outcome.kind, Outcome::Refused);
        EXPECT_EQ(outcome.message, QStringLiteral("Filtr testuje pole \"%1\", které seznam nemá!").arg(QString::fromLatin1(field)));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, FilterRestriction, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
