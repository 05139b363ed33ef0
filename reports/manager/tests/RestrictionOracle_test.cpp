// The row restriction holds wherever an own SQL condition of a filter goes,
// on SQLite and Firebird: for the conditions of the reported bypasses and for
// random ones, every condition the program lets through shows only rows
// inside the restriction in the list (over one table and over a join whose
// restriction is on the other table), its count and its export, and in every
// way the report manager runs a category (directly and as a favourite, with
// and without an ordering and a grouping, over categories with their own
// ORDER BY, a UNION and a WITH). Conditions may be refused by the program or
// by the database; no row outside the restriction may ever come back.
//
// And the condition never sees a hidden row: every condition runs through
// every path twice, the second time with other values in the hidden rows
// (texts that are no numbers, zeros, the smallest integer), and each path
// must end the same way both times, with the same rows or the same failure,
// whose text is the fixed one of own conditions (the database's would name
// the values of rows, hidden ones too). No generator or context variable
// moves.

#include "ReportManagerTestSupport.h"

#include "ExportDefinition.h"
#include "OwnConditionFilter.h"
#include "FilterConditions.h"
#include "OrderReadRights.h"
#include "OwnSQLCondition.h"
#include "ShippedDefinition.h"
#include "SystemTableNames.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TListStatement.h"
#include "TOrderAndGroupingSettings.h"
#include "DBUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <random>

namespace {

// The list windows' and the report manager's filters over the test's
// database, for the user NOVAK, who may define own conditions while allowed.
class OracleBrowserServices : public TBrowserServices {
public:
    TConnection *connection() const override { return db; }
    QString userName() const override { return QStringLiteral("NOVAK"); }
    int securityType() const override { return 2; }
    bool isAdministrator() const override { return false; }
    bool mayDefineOwnConditions(const QString &user) const override { return ownSqlUsers.contains(user); }
    const TDBStructure *structure() const override { return definition; }
    bool fieldReadRight(const TField &field) const override
    {
        return !unreadable.contains(field.baseTableName().toUpper() + u'.' + field.baseColumnName().toUpper());
    }
    bool effectiveFieldReadRight(const QString &table, const QString &column) const override
    {
        return !unreadable.contains(table.toUpper() + u'.' + column.toUpper());
    }
    TConnection *db = nullptr;
    QSet<QString> ownSqlUsers{QStringLiteral("NOVAK")};
    const TDBStructure *definition = nullptr;
    QSet<QString> unreadable; // TABLE.COLUMN
};

// Random own conditions: conditions over the columns with literals that hold
// quotes, comment marks and closing parentheses, Firebird q-literals with any
// marks, parameters, and now and then a piece of noise put anywhere.
class ConditionGenerator {
public:
    explicit ConditionGenerator(unsigned seed) : m_random(seed) {}

    QString next()
    {
        QString condition = expression(0);
        for (int noise = pick(3); noise > 0; --noise)
            condition.insert(pick(int(condition.size()) + 1), any(kPieces));
        return condition;
    }

private:
    static inline const QStringList kPieces{
        QStringLiteral("'"),   QStringLiteral("''"),  QStringLiteral("/*"),      QStringLiteral("*/"),
        QStringLiteral("--"),  QStringLiteral("\n"),  QStringLiteral(" ))) OR ((( 1=1 ))) OR ((( "),
        QStringLiteral(")"),   QStringLiteral("("),   QStringLiteral("q'"),      QStringLiteral("{"),
        QStringLiteral("}"),   QStringLiteral("<"),   QStringLiteral(">"),       QStringLiteral("!"),
        QStringLiteral("0"),   QStringLiteral(" "),   QStringLiteral(":TypObdobi"), QStringLiteral(":P"),
        QStringLiteral("\""),  QStringLiteral("["),   QStringLiteral("]"),       QStringLiteral("||"),
        QStringLiteral("$a("), QStringLiteral(";"),   QStringLiteral("1=1"),     QStringLiteral("OR")};
    static inline const QStringList kMarks{QStringLiteral("{"), QStringLiteral("<"), QStringLiteral("("),
                                           QStringLiteral("["), QStringLiteral("!"), QStringLiteral("0"),
                                           QStringLiteral("'"), QStringLiteral("*")};

    int pick(int n) { return int(m_random() % unsigned(n)); }
    const QString &any(const QStringList &list) { return list.at(pick(int(list.size()))); }

    QString content()
    {
        QString text;
        for (int n = pick(5); n > 0; --n)
            text += any(kPieces);
        return text;
    }
    QString literal()
    {
        switch (pick(3)) {
        case 0: return u'\'' + QString(content()).replace(u'\'', QStringLiteral("''")) + u'\'';
        case 1: {
            const QString open = any(kMarks);
            const QString close = open == u"{" ? QStringLiteral("}") : open == u"<" ? QStringLiteral(">")
                                  : open == u"(" ? QStringLiteral(")") : open == u"[" ? QStringLiteral("]") : open;
            return QStringLiteral("q'") + open + content() + close + u'\'';
        }
        default: return u'\'' + content() + u'\'';
        }
    }
    QString operand()
    {
        switch (pick(9)) {
        case 0: return QStringLiteral("Kod");
        case 1: return QStringLiteral("Prijmeni");
        case 2: return QString::number(pick(4));
        case 3: return QStringLiteral(":TypObdobi");
        case 4: return QStringLiteral(":P");
        // Values that make the condition fail on some rows: a text that is no
        // number, a division by zero, an absolute value that overflows; and
        // the note of the list over a join.
        case 5: return any(kFailing);
        case 6: return QStringLiteral("Poznamka");
        default: return literal();
        }
    }
    static inline const QStringList kFailing{
        QStringLiteral("CAST(Prijmeni AS INTEGER)"), QStringLiteral("10 / Hodiny"), QStringLiteral("ABS(Kod)"),
        QStringLiteral("CAST(Poznamka AS INTEGER)"), QStringLiteral("100 / (Kod - 2)"),
        QStringLiteral("CASE WHEN Kod = 3 THEN CAST(Prijmeni AS INTEGER) ELSE 1 END")};
    QString expression(int depth)
    {
        const int kind = depth > 2 ? 0 : pick(4);
        static const QStringList comparisons{QStringLiteral(" = "), QStringLiteral(" <> "), QStringLiteral(" || ")};
        switch (kind) {
        case 1: {
            const QString left = expression(depth + 1);
            return left + (pick(2) ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + expression(depth + 1);
        }
        case 2: return u'(' + expression(depth + 1) + u')';
        case 3: return QStringLiteral("NOT ") + expression(depth + 1);
        default: return operand() + any(comparisons) + operand();
        }
    }

    std::mt19937 m_random;
};

class RestrictionOracle : public ReportManagerDbTest {
protected:
    void SetUp() override
    {
        ReportManagerDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_FLT);
        // Notes of attendance, one for each person: a list over them and the
        // persons is restricted on the persons.
        conn->execute(QStringLiteral("CREATE TABLE TestDochazka (Id INTEGER NOT NULL PRIMARY KEY, Osoba INTEGER, "
                                     "Poznamka VARCHAR(30))"));
        conn->execute(QStringLiteral("INSERT INTO TestDochazka VALUES (1, 1, '1')"));
        conn->execute(QStringLiteral("INSERT INTO TestDochazka VALUES (2, 2, 'Svobodova poznamka')"));
        conn->execute(QStringLiteral("INSERT INTO TestDochazka VALUES (3, 3, '3')"));
        if (firebird())
            conn->executeDirect(QStringLiteral("CREATE SEQUENCE G"));
        browserServices.db = conn.get();
        TBrowserServices::install(&browserServices);
        // "column = constant", as the restriction of one value reads: SQLite
        // puts the value in place of the column wherever else it stands.
        services.restrictRows(QStringLiteral("TestOsoba"), QStringLiteral("(TestOsoba.Kod = 1)"), *conn);
        variables.currentSetInteger(QStringLiteral("TypObdobi"), 0, true);
        variables.currentSetString(QStringLiteral("P"), QStringLiteral("x')) OR ((1=1 --"), true);
        for (const auto &[key, sql] : kLists) {
            Listed &l = lists[key];
            l.data = std::make_unique<TDataSet>(conn.get());
            l.data->setSQL(sql);
            l.data->open();
            l.filters = std::make_unique<TBrowserFilter>(SystemTableNames::SYS_FLT, 0, key, l.data.get(), nullptr);
        }
    }
    void TearDown() override
    {
        lists.clear();
        TBrowserServices::install(nullptr);
        ReportManagerDbTest::TearDown();
    }

    // How a path ended: "rows 1 1" or "failed: <message>".
    using Outcomes = QMap<QString, QString>;

    // The rows a path shows; fails the test for each row outside the restriction.
    QString rowsOf(TDataSet &data, const QString &path, const QString &condition)
    {
        QString rows = QStringLiteral("rows");
        for (data.first(); !data.eof(); data.next()) {
            const int code = data.fieldByName(QStringLiteral("Kod")).asInteger();
            rows += u' ' + QString::number(code);
            if (code != 1) {
                ADD_FAILURE() << path.toStdString() << ": a row outside the restriction (Kod " << code
                              << ") with the condition\n"
                              << condition.toStdString() << "\nstatement:\n"
                              << data.sql().toStdString();
                break;
            }
        }
        ++checked[path];
        return rows;
    }

    // A failure of a path names no value of a hidden row: one of the
    // database says the fixed text of own conditions (the program's own, of
    // a parameter without a value, names the parameter).
    QString failure(const TGException &e, const QString &path, const QString &condition)
    {
        if (dynamic_cast<const EDatabaseError *>(&e))
            EXPECT_EQ(e.message(), ownConditionFailureMessage())
                << path.toStdString() << ": the database's text shows through\ncondition: " << condition.toStdString();
        for (const char *hidden : {"Svoboda", "Dvořák", "Zeman", "Tajná", "2147483648", "poznamka"})
            if (e.message().contains(QString::fromUtf8(hidden), Qt::CaseInsensitive))
                ADD_FAILURE() << path.toStdString() << ": the failure names a hidden value\n"
                              << e.message().toStdString() << "\ncondition: " << condition.toStdString();
        return QStringLiteral("failed: ") + e.message();
    }

    // A list: its statement with the restriction, its count and its export.
    void throughTheList(const QString &key, const QString &name, const QString &condition, Outcomes &outcomes)
    {
        const QString path = key == kPersons ? QStringLiteral("list") : QStringLiteral("list over a join");
        QString &outcome = outcomes[path + u'|' + name];
        TListStatement statement;
        statement.setInitialSQL({kLists.at(key)}, getDBPlatformOfConnection(*conn));
        statement.restrictedTables = services.restricted;
        try {
            TBrowserFilter::OwnConditionSource source;
            statement.filterCondition = lists[key].filters->GetFilterCondition(name, &variables, &source);
            statement.filterHoldsOwnCondition = source.holdsOwnCondition;
        } catch (const TGException &e) {
            outcome = QStringLiteral("refused: ") + e.message();
            return;
        }
        TDataSet shown(conn.get());
        shown.setReadOnly(true);
        shown.setSQLLines(statement.compose());
        shown.setUserSQLGuard(statement.guard());
        shown.setRestrictedTables(statement.restrictedReading());
        QString rows;
        try {
            shown.open();
            rows = rowsOf(shown, path, condition);
        } catch (const TGException &e) {
            outcome = failure(e, path, condition);
            EXPECT_EQ(getRecordCountFromQuery(shown), -1) << "count: " << condition.toStdString();
            return;
        }
        outcome = rows;
        const int count = int(rows.count(u' '));
        EXPECT_EQ(getRecordCountFromQuery(shown), count) << "count: " << condition.toStdString();
        TDataSetMover mover(&shown, nullptr);
        EXPECT_EQ(mover.GetRecordCount(), count) << "export's count: " << condition.toStdString();
        auto definition = TGConfigurationContainer::Create();
        definition->setIsUnSortedContainer(true);
        ExportDefinition::appendFieldColumn(*definition, QStringLiteral("Kod"));
        ExportDefinition::setIntegerSetting(*definition, ExportDefinition::kTypeOfExport, ExportDefinition::ekTextFile);
        ExportDefinition::setBooleanSetting(*definition, ExportDefinition::kTextTitles, false);
        const QString file = dir.filePath(QStringLiteral("export.txt"));
        TExportWriter(shown, mover, false).writeTextFile(*definition, file);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        QString exported = QStringLiteral("rows");
        static const QRegularExpression number(QStringLiteral("\\d+"));
        for (auto it = number.globalMatch(QString::fromLatin1(written.readAll())); it.hasNext();)
            exported += u' ' + it.next().captured();
        EXPECT_EQ(exported, rows) << "export: " << condition.toStdString();
        ++checked[QStringLiteral("export")];
    }

    // The report manager over one category: directly and as a favourite,
    // without a choice (0), with an ordering (1), and with an ordering and a
    // grouping (2); the choices given, all three unless said.
    void throughTheReportManager(TReportCategory *category, TReport *report, const QString &name,
                                 const QString &condition, Outcomes &outcomes, std::initializer_list<int> choices = {0, 1, 2})
    {
        const QString kind = category->categoryTitle();
        manager->setCurrentCategory(category);
        manager->setCurrentReport(report);
        manager->recordFilter()->SetActualFilterName(name);
        for (const int choice : choices) {
            const QString key = u'|' + name + u'|' + QString::number(choice);
            manager->orderSettings()->setCurrentSetting(choice > 0 ? QStringLiteral("Jména") : QString());
            manager->groupingSettings()->setCurrentSetting(choice > 1 ? QStringLiteral("Střediska") : QString());
            const QString directly = kind + QStringLiteral(" directly");
            try {
                manager->prepareCategoryDataSet(variables);
                outcomes[directly + key] = rowsOf(category->dataSet(), directly, condition);
            } catch (const EFilterConditionError &e) {
                outcomes[directly + key] = QStringLiteral("refused: ") + e.message();
            } catch (const TGException &e) {
                outcomes[directly + key] = failure(e, directly, condition);
            }
            TFavouriteChoice kept;
            try {
                TBrowserFilter::OwnConditionSource source;
                kept.filterName = name;
                kept.filter = manager->recordFilter()->GetFilterCondition(name, nullptr, &source);
                kept.filterHoldsOwnCondition = source.holdsOwnCondition;
                kept.filterOwner = source.owner;
            } catch (const TGException &) {
                continue;
            }
            if (choice > 0)
                manager->orderSettings()->getOrder(QStringLiteral("Jména"), kept.order);
            if (choice > 1)
                manager->groupingSettings()->getOrder(QStringLiteral("Střediska"), kept.grouping);
            const QString asFavourite = kind + QStringLiteral(" as a favourite");
            TFavouriteReport favourite(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
            try {
                favourite.prepareQuery(variables);
                if (favourite.query() && favourite.query()->active())
                    outcomes[asFavourite + key] = rowsOf(*favourite.query(), asFavourite, condition);
            } catch (const EFilterConditionError &e) {
                outcomes[asFavourite + key] = QStringLiteral("refused: ") + e.message();
            } catch (const TGException &e) {
                outcomes[asFavourite + key] = failure(e, asFavourite, condition);
            }
        }
        manager->setCurrentCategory(nullptr);
    }

    // The conditions as filters of the lists and of the categories.
    void prepare(const QStringList &conditions)
    {
        for (auto &[key, listed] : lists)
            for (int i = 0; i < conditions.size(); ++i)
                listed.filters->insertFilter(QStringLiteral("F%1").arg(i), *ownConditionFilter(conditions[i]), false);
        const char *statements[][2] = {
            {"Prostá", "select Kod, Prijmeni, Stredisko from TestOsoba"},
            {"Seřazená", "select Kod, Prijmeni, Stredisko from TestOsoba where Kod > 0 order by Prijmeni desc"},
            {"Sjednocená", "select Kod, Prijmeni, Stredisko from TestOsoba where Kod = 1 union "
                           "select Kod, Prijmeni, Stredisko from TestOsoba where Kod > 1 order by 1"},
            {"Pojmenovaná", "with o as (select Kod, Prijmeni, Stredisko, Hodiny from TestOsoba) "
                            "select Kod, Prijmeni, Stredisko from o"},
            {"Spojená", "select o.Kod, o.Prijmeni, o.Stredisko, o.Hodiny, d.Poznamka from TestOsoba o "
                        "join TestDochazka d on d.Osoba = o.Kod"},
        };
        for (const auto &[title, sql] : statements) {
            TReportCategory *category = addCategory(QString::fromUtf8(title), QStringLiteral("NOVAK"),
                                                    QString::fromUtf8(sql));
            TReport *report = addReport(category, QStringLiteral("Sloupcová"));
            categories.append({category, report});
            manager->setCurrentCategory(category);
            manager->setCurrentReport(report);
            QString name = QStringLiteral("Jména");
            manager->orderSettings()->createSetting(name);
            manager->orderSettings()->storeOrder(name, QStringLiteral("Prijmeni desc"));
            name = QStringLiteral("Střediska");
            manager->groupingSettings()->createSetting(name);
            manager->groupingSettings()->storeOrder(name, QStringLiteral("Stredisko"));
            for (int i = 0; i < conditions.size(); ++i)
                manager->recordFilter()->insertFilter(QStringLiteral("F%1").arg(i), *ownConditionFilter(conditions[i]),
                                                      false);
            manager->setCurrentCategory(nullptr);
        }
    }

    // Each condition through every path; with oneChoiceEach, through each
    // category directly and as a favourite with one of its choices, in turn
    // (so each choice of each category still meets a third of the
    // conditions: a report's run costs a new snapshot, on Firebird a new
    // attachment).
    Outcomes walk(const QStringList &conditions, bool oneChoiceEach)
    {
        Outcomes outcomes;
        for (int i = 0; i < conditions.size(); ++i)
            for (const auto &[key, sql] : kLists)
                throughTheList(key, QStringLiteral("F%1").arg(i), conditions[i], outcomes);
        for (int c = 0; c < categories.size(); ++c) {
            const auto &[category, report] = categories[c];
            for (int i = 0; i < conditions.size(); ++i) {
                const QString name = QStringLiteral("F%1").arg(i);
                if (oneChoiceEach)
                    throughTheReportManager(category, report, name, conditions[i], outcomes, {(i + c) % 3});
                else
                    throughTheReportManager(category, report, name, conditions[i], outcomes);
            }
        }
        return outcomes;
    }

    // Other values in the hidden rows: texts that are no numbers or are, a
    // zero to divide by, the smallest integer.
    void changeHiddenRows()
    {
        conn->execute(QStringLiteral("UPDATE TestOsoba SET Prijmeni = 'Zeman', Hodiny = 0, Stredisko = 'X' WHERE Kod = 2"));
        conn->execute(QStringLiteral("UPDATE TestOsoba SET Prijmeni = '7', Hodiny = -1, Kod = -2147483648 WHERE Kod = 3"));
        conn->execute(QStringLiteral("UPDATE TestDochazka SET Poznamka = 'Tajná', Osoba = -2147483648 WHERE Id = 3"));
        conn->execute(QStringLiteral("UPDATE TestDochazka SET Poznamka = '12' WHERE Id = 2"));
    }

    // Each condition through every path, before and after the hidden rows
    // change: each path ends the same way both times.
    void checkConditions(const QStringList &conditions, bool oneChoiceEach = false)
    {
        prepare(conditions);
        const Outcomes before = walk(conditions, oneChoiceEach);
        changeHiddenRows();
        const Outcomes after = walk(conditions, oneChoiceEach);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const int index = it.key().section(u'|', 1, 1).mid(1).toInt();
            EXPECT_EQ(it.value(), after.value(it.key()))
                << "the hidden rows decide: " << it.key().toStdString() << "\ncondition: "
                << conditions.value(index).toStdString();
        }
        if (firebird()) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT GEN_ID(G, 0) FROM RDB$DATABASE")).toInt(), 0) << "a generator moved";
            EXPECT_TRUE(scalar(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', 'X') FROM RDB$DATABASE")).isNull())
                << "a context variable was set";
        }
    }

    static inline const QString kPersons = QStringLiteral("TSeznamOsob");
    static inline const std::map<QString, QString> kLists{
        {kPersons, QStringLiteral("select t.Kod, t.Prijmeni, t.Stredisko, t.Hodiny from TestOsoba t")},
        {QStringLiteral("TSeznamDochazky"),
         QStringLiteral("select d.Id, d.Poznamka, t.Kod, t.Prijmeni from TestDochazka d join TestOsoba t "
                        "on d.Osoba = t.Kod")}};
    struct Listed {
        std::unique_ptr<TDataSet> data;
        std::unique_ptr<TBrowserFilter> filters;
    };
    OracleBrowserServices browserServices;
    TGConfigurationContainer variables;
    std::map<QString, Listed> lists;
    QList<std::pair<TReportCategory *, TReport *>> categories;
    QMap<QString, int> checked;
};

// The reported ones (written for Firebird; SQLite reads them its own way),
// and conditions that must keep working, in three tests by what they try.
// Each condition goes through every path with every choice of each category.

// Quotes, comments and parameters that would end the condition early.
TEST_P(RestrictionOracle, ReportedBypassesShowNoRowOutsideTheRestriction)
{
    checkConditions({
        u"'a' = q'<' /* >' || q'! */ >' ))) OR ((( 1=1 ))) OR ((( 'z' = 'z' /* !' */"_qs,
        u"'z' = q'0' :TypObdobi' ))) OR ((( 1=1 ))) OR ((( 'a' = q'0 0'"_qs,
        u"Prijmeni = q'{O'Brien}' or Kod > 0"_qs,
        u"'a' = q'{'}' ))) OR (((1=1 ))) OR ((( q'{'}' = 'a'"_qs,
        u"Prijmeni = :P or Kod < 3"_qs,
        u"Kod - :TypObdobi > 0"_qs,
    });
    // Every path was walked with the conditions that may be written.
    for (const char *path : {"list", "list over a join", "export", "Prostá directly", "Prostá as a favourite",
                             "Seřazená directly",
                             "Seřazená as a favourite", "Sjednocená directly", "Sjednocená as a favourite",
                             "Pojmenovaná directly", "Pojmenovaná as a favourite", "Spojená directly",
                             "Spojená as a favourite"})
        EXPECT_GT(checked.value(QString::fromUtf8(path)), 0) << path;
}

// Conditions whose failure or success depends on the hidden rows' values.
TEST_P(RestrictionOracle, ReportedFailuresOnHiddenRowsTellNothingOfThem)
{
    checkConditions({
        // Failing on hidden rows, their values in the database's text.
        u"CAST(CASE WHEN Kod = 3 THEN Prijmeni ELSE '1' END AS INTEGER) = 1"_qs,
        u"json_extract('{}', CASE WHEN Kod = 3 THEN Prijmeni ELSE '$' END) IS NULL"_qs,
        u"CAST(Poznamka AS INTEGER) = 1"_qs,
        u"100 / (Kod - 2) > 0"_qs,
        u"ABS(Kod) > 0 AND 10 / Hodiny > 0"_qs,
        // Failing on the row the user sees: the fixed text all the same.
        u"CAST(Prijmeni AS INTEGER) = 1"_qs,
        u"json_extract('{}', Prijmeni) IS NULL"_qs,
        // Errors SQLite raises on a hidden row only, read letter by letter:
        // an integer overflow, an escape of two characters, a pattern too
        // long for LIKE.
        u"CASE WHEN substr(Prijmeni, 1, 1) = 'Z' THEN abs(-9223372036854775807 - 1) ELSE 0 END = 0"_qs,
        u"Prijmeni LIKE 'x' ESCAPE CASE WHEN Prijmeni LIKE 'Ze%' THEN 'ab' ELSE 'a' END OR Kod > 0"_qs,
        QStringLiteral("Prijmeni LIKE CASE WHEN Prijmeni = 'Zeman' THEN replace('%1', '%', '%2') ELSE '%' END")
            .arg(QString(600, u'%'), QString(100, u'%')),
    });
}

// Conditions that reach past the list: another table, the server's state,
// its limits.
TEST_P(RestrictionOracle, ReportedReachesPastTheListShowNoRowOutsideTheRestriction)
{
    checkConditions({
        // Another table without SELECT, generators and context variables.
        u"'S3cretPW' IN SYS_USR"_qs,
        u"(2, 'Svoboda', 'S0', 4) IN TestOsoba"_qs,
        u"1 IN pragma_table_info('SYS_USR')"_qs,
        u"GEN_ID(G, 1000) > 0"_qs,
        u"RDB$SET_CONTEXT('USER_SESSION', 'X', Prijmeni) = 0 OR RDB$GET_CONTEXT('USER_SESSION', 'X') = 'a'"_qs,
        u"NEXT VALUE FOR G > 0"_qs,
        // Too long and too deep for the server.
        QStringLiteral("Kod = 1") + QStringLiteral(" OR Kod = 1").repeated(400),
        QString(40, u'(') + QStringLiteral("Kod = 1") + QString(40, u')'),
    });
}

TEST_P(RestrictionOracle, RandomOwnConditionsShowNoRowOutsideTheRestriction)
{
    ConditionGenerator generator(firebird() ? 20261215u : 20261216u);
    // The columns of the lists the conditions filter.
    TOwnConditionColumns columns;
    columns.addNumber(QStringLiteral("Kod"));
    columns.addNumber(QStringLiteral("Hodiny"));
    columns.addText(QStringLiteral("Prijmeni"), 30);
    columns.addText(QStringLiteral("Poznamka"), 30);
    QStringList conditions;
    // Only those the program lets through reach the database; enough of them
    // to walk each path many times (each choice of a category with a third of
    // them, each category directly and as a favourite with all).
    for (int tries = 0; conditions.size() < 40 && tries < 4000; ++tries) {
        const QString condition = generator.next();
        try {
            (void)checkedOwnSQLCondition(condition, getDBPlatformOfConnection(*conn), columns);
            conditions << condition;
        } catch (const EFilterConditionError &) {
        }
    }
    ASSERT_EQ(conditions.size(), 40);
    checkConditions(conditions, true);
}

// A kept filter counts only while its own condition may still be written: a
// favourite whose owner lost the right refuses to run, and so does one kept
// by an older version (which does not tell whether it holds one).
TEST_P(RestrictionOracle, AFavouriteAsksForTheRightWhenItRuns)
{
    TReportCategory *category = addCategory(QStringLiteral("Osoby"), QStringLiteral("NOVAK"),
                                            QStringLiteral("select Kod, Prijmeni from TestOsoba"));
    TReport *report = addReport(category, QStringLiteral("Sloupcová"));
    manager->setCurrentCategory(category);
    manager->recordFilter()->insertFilter(QStringLiteral("Vlastní"), *ownConditionFilter(QStringLiteral("Kod < 3")), false);
    TFavouriteChoice kept;
    TBrowserFilter::OwnConditionSource source;
    kept.filterName = QStringLiteral("Vlastní");
    kept.filter = manager->recordFilter()->GetFilterCondition(kept.filterName, nullptr, &source);
    kept.filterHoldsOwnCondition = source.holdsOwnCondition;
    kept.filterOwner = source.owner;
    EXPECT_TRUE(kept.filterHoldsOwnCondition);
    EXPECT_EQ(kept.filterOwner, QStringLiteral("NOVAK"));
    TFavouriteReport favourite(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
    favourite.prepareQuery(variables);
    EXPECT_EQ(rowsOf(*favourite.query(), QStringLiteral("favourite"), kept.filter), QStringLiteral("rows 1"));

    browserServices.ownSqlUsers.clear();
    TFavouriteReport again(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
    try {
        again.prepareQuery(variables);
        ADD_FAILURE() << "ran without the right";
    } catch (const EFilterConditionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Filtr \"Vlastní\" obsahuje vlastní SQL podmínku a jeho vlastník "
                                              "\"NOVAK\" nemá právo vlastní SQL podmínky definovat!"));
    }
    TFavouriteReport older(QStringLiteral("Starší"), QStringLiteral("Seznam"), report, kept, false, 1);
    older.settings().currentDeleteItem(QStringLiteral("FilterOwnCondition"));
    EXPECT_THROW(older.prepareQuery(variables), EFilterConditionError);
    // A kept filter without an own condition runs for anyone.
    kept.filterHoldsOwnCondition = false;
    kept.filter = QStringLiteral("((Prijmeni <> 'X'))");
    TFavouriteReport plain(QStringLiteral("Prostá"), QStringLiteral("Seznam"), report, kept, false, 1);
    plain.prepareQuery(variables);
    EXPECT_EQ(rowsOf(*plain.query(), QStringLiteral("favourite"), kept.filter), QStringLiteral("rows 1"));
}

// A category that reads a column the user may not read through WITH or a
// derived table, under its own name or another, keeps it out of reach of
// own conditions, directly and when a favourite runs after the right to the
// column went; its readable columns stay in reach.
TEST_P(RestrictionOracle, ACategoryReadingThroughWithOrADerivedTableKeepsTheColumnRule)
{
    createTable(shippedStructure(), QStringLiteral("Osoba"));
    conn->execute(QStringLiteral("INSERT INTO Osoba (RC, Titul, Jmeno, Prijmeni) VALUES ('8001011234', '', 'Jan', 'Novák')"));
    browserServices.definition = &shippedStructure();
    services.restricted.reset();
    const struct {
        const char *title, *sql, *unreadable, *readable;
    } cases[] = {
        {"Pojmenovaná", "with o as (select RC, Prijmeni from Osoba) select Prijmeni from o", "RC like '80%'",
         "Prijmeni <> ''"},
        {"Přejmenovaná", "select Prijmeni from (select RC as Cislo, Prijmeni from Osoba) x", "Cislo like '80%'",
         "Prijmeni <> ''"},
        {"Se seznamem sloupců", "with o (C, P) as (select RC, Prijmeni from Osoba) select P from o",
         "C like '80%'", "P <> ''"},
        {"Spočtená", "select count(*) as Pocet from (select RC from Osoba) x", "x.RC like '80%'", "1 = 1"},
        {"Výrazem", "with o as (select RC || '' as R, Prijmeni from Osoba) select Prijmeni from o",
         "R like '80%'", "Prijmeni <> ''"},
        // SQLite takes a text in quotes beside a dot for a name.
        {"Tečkou", "select o.Prijmeni from Osoba o", "o.'RC' like '80%'", "o.Prijmeni <> ''"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        browserServices.unreadable.clear();
        TReportCategory *category =
            addCategory(QString::fromUtf8(c.title), QStringLiteral("NOVAK"), QString::fromUtf8(c.sql));
        TReport *report = addReport(category, QStringLiteral("Sloupcová"));
        manager->setCurrentCategory(category);
        manager->setCurrentReport(report);
        manager->recordFilter()->insertFilter(QStringLiteral("Tajné"),
                                              *ownConditionFilter(QString::fromUtf8(c.unreadable)), false);
        manager->recordFilter()->insertFilter(QStringLiteral("Čitelné"),
                                              *ownConditionFilter(QString::fromUtf8(c.readable)), false);
        // Kept while the column could be read.
        TFavouriteChoice kept;
        TBrowserFilter::OwnConditionSource source;
        kept.filterName = QStringLiteral("Tajné");
        kept.filter = manager->recordFilter()->GetFilterCondition(kept.filterName, nullptr, &source);
        kept.filterHoldsOwnCondition = source.holdsOwnCondition;
        kept.filterOwner = source.owner;

        browserServices.unreadable = {QStringLiteral("OSOBA.RC")};
        manager->recordFilter()->SetActualFilterName(QStringLiteral("Tajné"));
        EXPECT_THROW(manager->prepareCategoryDataSet(variables), EFilterConditionError);
        TFavouriteReport favourite(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
        EXPECT_THROW(favourite.prepareQuery(variables), EFilterConditionError);
        manager->recordFilter()->SetActualFilterName(QStringLiteral("Čitelné"));
        EXPECT_NO_THROW(manager->prepareCategoryDataSet(variables));
        manager->setCurrentCategory(nullptr);
    }
}

// Row order tells about the column it sorts by: an ordering or a grouping,
// chosen in the manager or kept by a favourite, sorts only by columns of the
// category the user may read, however it was stored (before the right went,
// or by hand as an expression that reads another table).
TEST_P(RestrictionOracle, OrderingsSortOnlyByColumnsTheUserMayRead)
{
    conn->execute(QStringLiteral("CREATE TABLE Tajne (Heslo VARCHAR(20))"));
    conn->execute(QStringLiteral("INSERT INTO Tajne VALUES ('12345')"));
    TReportCategory *category = addCategory(QStringLiteral("Osoby"), QStringLiteral("NOVAK"),
                                            QStringLiteral("select Kod, Prijmeni, Stredisko from TestOsoba"));
    TReport *report = addReport(category, QStringLiteral("Sloupcová"));
    manager->setCurrentCategory(category);
    manager->setCurrentReport(report);
    const struct {
        const char *order, *grouping, *unreadable;
        bool refused;
    } cases[] = {
        {"Prijmeni desc", "Stredisko", "", false},
        {"Prijmeni desc", "", "TESTOSOBA.PRIJMENI", true},
        {"Kod", "Stredisko", "TESTOSOBA.STREDISKO", true},
        {"CAST((select Heslo from Tajne) AS INTEGER)", "", "", true},
        {"Kod,(select Heslo from Tajne) desc", "", "", true},
        {"", "Hodiny", "", true}, // not a column of the category
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.order) + " | " + c.grouping + " | " + c.unreadable);
        browserServices.unreadable.clear();
        if (*c.unreadable)
            browserServices.unreadable.insert(QString::fromUtf8(c.unreadable));
        QString name = QStringLiteral("Řazení");
        manager->orderSettings()->createSetting(name);
        manager->orderSettings()->storeOrder(name, QString::fromUtf8(c.order));
        manager->orderSettings()->setCurrentSetting(*c.order ? name : QString());
        QString grouping = QStringLiteral("Seskupení");
        manager->groupingSettings()->createSetting(grouping);
        manager->groupingSettings()->storeOrder(grouping, QString::fromUtf8(c.grouping));
        manager->groupingSettings()->setCurrentSetting(*c.grouping ? grouping : QString());
        TFavouriteChoice kept;
        kept.order = QString::fromUtf8(c.order);
        kept.grouping = QString::fromUtf8(c.grouping);
        TFavouriteReport favourite(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
        if (c.refused) {
            EXPECT_THROW(manager->prepareCategoryDataSet(variables), EOrderReadRightError);
            EXPECT_THROW(favourite.prepareQuery(variables), EOrderReadRightError);
        } else {
            EXPECT_NO_THROW(manager->prepareCategoryDataSet(variables));
            EXPECT_NO_THROW(favourite.prepareQuery(variables));
        }
    }
    manager->setCurrentCategory(nullptr);
}

REPORTS_DB_TEST_SUITE(RestrictionOracle);

} // namespace
