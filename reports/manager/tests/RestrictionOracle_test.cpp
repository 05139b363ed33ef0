// The row restriction holds wherever an own SQL condition of a filter goes,
// on SQLite and Firebird: for the conditions of the reported bypasses and for
// random ones, every condition the program lets through shows only rows
// inside the restriction in the list, its count and its export, and in every
// way the report manager runs a category (directly and as a favourite, with
// and without an ordering and a grouping, over categories with their own
// ORDER BY, a UNION and a WITH). Conditions may be refused by the program or
// by the database; no row outside the restriction may ever come back.

#include "ReportManagerTestSupport.h"

#include "ExportDefinition.h"
#include "OwnConditionFilter.h"
#include "FilterConditions.h"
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
    TConnection *db = nullptr;
    QSet<QString> ownSqlUsers{QStringLiteral("NOVAK")};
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
        switch (pick(6)) {
        case 0: return QStringLiteral("Kod");
        case 1: return QStringLiteral("Prijmeni");
        case 2: return QString::number(pick(4));
        case 3: return QStringLiteral(":TypObdobi");
        case 4: return QStringLiteral(":P");
        default: return literal();
        }
    }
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
        browserServices.db = conn.get();
        TBrowserServices::install(&browserServices);
        services.restriction = QStringLiteral("(Kod = 1)");
        variables.currentSetInteger(QStringLiteral("TypObdobi"), 0, true);
        variables.currentSetString(QStringLiteral("P"), QStringLiteral("x')) OR ((1=1 --"), true);
        list = std::make_unique<TDataSet>(conn.get());
        list->setSQL(kListSQL);
        list->open();
        listFilters = std::make_unique<TBrowserFilter>(SystemTableNames::SYS_FLT, 0, QStringLiteral("TSeznamOsob"),
                                                       list.get(), nullptr);
    }
    void TearDown() override
    {
        listFilters.reset();
        list.reset();
        TBrowserServices::install(nullptr);
        ReportManagerDbTest::TearDown();
    }

    // Fails the test for each row outside the restriction; answers the rows.
    QList<int> rowsOf(TDataSet &data, const QString &path, const QString &condition)
    {
        QList<int> codes;
        for (data.first(); !data.eof(); data.next()) {
            const int code = data.fieldByName(QStringLiteral("Kod")).asInteger();
            codes << code;
            if (code != 1) {
                ADD_FAILURE() << path.toStdString() << ": a row outside the restriction (Kod " << code
                              << ") with the condition\n"
                              << condition.toStdString() << "\nstatement:\n"
                              << data.sql().toStdString();
                break;
            }
        }
        ++checked[path];
        return codes;
    }

    // The list: its statement with the restriction, its count and its export.
    void throughTheList(const QString &name, const QString &condition)
    {
        TListStatement statement;
        statement.setInitialSQL({kListSQL}, getDBPlatformOfConnection(*conn));
        statement.restrictionCondition = QStringLiteral("(t.Kod = 1)");
        try {
            statement.filterCondition = listFilters->GetFilterCondition(name, &variables);
        } catch (const TGException &) {
            return;
        }
        TDataSet shown(conn.get());
        shown.setReadOnly(true);
        shown.setSQLLines(statement.compose());
        try {
            shown.open();
        } catch (const TGException &) {
            return;
        }
        const QList<int> rows = rowsOf(shown, QStringLiteral("list"), condition);
        EXPECT_EQ(getRecordCountFromQuery(shown), rows.size()) << "count: " << condition.toStdString();
        TDataSetMover mover(&shown, nullptr);
        EXPECT_EQ(mover.GetRecordCount(), rows.size()) << "export's count: " << condition.toStdString();
        auto definition = TGConfigurationContainer::Create();
        definition->setIsUnSortedContainer(true);
        ExportDefinition::appendFieldColumn(*definition, QStringLiteral("Kod"));
        ExportDefinition::setIntegerSetting(*definition, ExportDefinition::kTypeOfExport, ExportDefinition::ekTextFile);
        ExportDefinition::setBooleanSetting(*definition, ExportDefinition::kTextTitles, false);
        const QString file = dir.filePath(QStringLiteral("export.txt"));
        TExportWriter(shown, mover, false).writeTextFile(*definition, file);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        QList<int> exported;
        static const QRegularExpression number(QStringLiteral("\\d+"));
        for (auto it = number.globalMatch(QString::fromLatin1(written.readAll())); it.hasNext();)
            exported << it.next().captured().toInt();
        EXPECT_EQ(exported, rows) << "export: " << condition.toStdString();
        ++checked[QStringLiteral("export")];
    }

    // The report manager over one category: directly and as a favourite,
    // without a choice, with an ordering, and with an ordering and a grouping.
    void throughTheReportManager(TReportCategory *category, TReport *report, const QString &name,
                                 const QString &condition)
    {
        const QString kind = category->categoryTitle();
        manager->recordFilter()->SetActualFilterName(name);
        for (int choice = 0; choice < 3; ++choice) {
            manager->orderSettings()->setCurrentSetting(choice > 0 ? QStringLiteral("Jména") : QString());
            manager->groupingSettings()->setCurrentSetting(choice > 1 ? QStringLiteral("Střediska") : QString());
            try {
                manager->prepareCategoryDataSet(variables);
                rowsOf(category->dataSet(), kind + QStringLiteral(" directly"), condition);
            } catch (const TGException &) {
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
            TFavouriteReport favourite(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
            try {
                favourite.prepareQuery(variables);
            } catch (const TGException &) {
                continue;
            }
            if (favourite.query() && favourite.query()->active())
                rowsOf(*favourite.query(), kind + QStringLiteral(" as a favourite"), condition);
        }
    }

    // Each condition through every path.
    void checkConditions(const QStringList &conditions)
    {
        for (int i = 0; i < conditions.size(); ++i)
            listFilters->insertFilter(QStringLiteral("F%1").arg(i), *ownConditionFilter(conditions[i]), false);
        for (int i = 0; i < conditions.size(); ++i)
            throughTheList(QStringLiteral("F%1").arg(i), conditions[i]);
        const char *statements[][2] = {
            {"Prostá", "select Kod, Prijmeni, Stredisko from TestOsoba"},
            {"Seřazená", "select Kod, Prijmeni, Stredisko from TestOsoba where Kod > 0 order by Prijmeni desc"},
            {"Sjednocená", "select Kod, Prijmeni, Stredisko from TestOsoba where Kod = 1 union "
                           "select Kod, Prijmeni, Stredisko from TestOsoba where Kod > 1 order by 1"},
            {"Pojmenovaná", "with o as (select Kod, Prijmeni, Stredisko from TestOsoba) "
                            "select Kod, Prijmeni, Stredisko from o"},
        };
        for (const auto &[title, sql] : statements) {
            TReportCategory *category = addCategory(QString::fromUtf8(title), QStringLiteral("NOVAK"),
                                                    QString::fromUtf8(sql));
            TReport *report = addReport(category, QStringLiteral("Sloupcová"));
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
            for (int i = 0; i < conditions.size(); ++i)
                throughTheReportManager(category, report, QStringLiteral("F%1").arg(i), conditions[i]);
            manager->setCurrentCategory(nullptr);
        }
    }

    static inline const QString kListSQL = QStringLiteral("select t.Kod, t.Prijmeni, t.Stredisko from TestOsoba t");
    OracleBrowserServices browserServices;
    TGConfigurationContainer variables;
    std::unique_ptr<TDataSet> list;
    std::unique_ptr<TBrowserFilter> listFilters;
    QMap<QString, int> checked;
};

// The reported ones (written for Firebird; SQLite reads them its own way),
// and conditions that must keep working.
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
    for (const char *path : {"list", "export", "Prostá directly", "Prostá as a favourite", "Seřazená directly",
                             "Seřazená as a favourite", "Sjednocená directly", "Sjednocená as a favourite",
                             "Pojmenovaná directly", "Pojmenovaná as a favourite"})
        EXPECT_GT(checked.value(QString::fromUtf8(path)), 0) << path;
}

TEST_P(RestrictionOracle, RandomOwnConditionsShowNoRowOutsideTheRestriction)
{
    ConditionGenerator generator(firebird() ? 20261215u : 20261216u);
    QStringList conditions;
    // Only those the program lets through reach the database; enough of them
    // to walk each path many times.
    for (int tries = 0; conditions.size() < 40 && tries < 4000; ++tries) {
        const QString condition = generator.next();
        try {
            checkOwnSQLCondition(condition, getDBPlatformOfConnection(*conn));
            conditions << condition;
        } catch (const EFilterConditionError &) {
        }
    }
    ASSERT_EQ(conditions.size(), 40);
    checkConditions(conditions);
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
    EXPECT_EQ(rowsOf(*favourite.query(), QStringLiteral("favourite"), kept.filter), QList<int>{1});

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
    EXPECT_EQ(rowsOf(*plain.query(), QStringLiteral("favourite"), kept.filter), QList<int>{1});
}

REPORTS_DB_TEST_SUITE(RestrictionOracle);

} // namespace
