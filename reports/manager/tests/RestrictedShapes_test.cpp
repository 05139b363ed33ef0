// A clerk may read only one person's rows (the program's security object
// restricts Osoba.RC and PracovniPomer.RC), and no shape of a statement shows
// him another's, on SQLite and Firebird: a category or a list that reads the
// persons plainly, without an alias, under a quoted alias, with the
// database's name, through a view or a grouping view, through derived tables
// (plain, DISTINCT, GROUP BY), WITH, UNION, a join, a self-join, an IN
// sub-query, a sub-query in the select list, a count, the joins in
// parentheses of the program's own list of persons and category of
// attendance, outer joins either way, an alias that is a clause elsewhere,
// and whether or not it shows the restricted column, is either restricted to his rows (the same rows on both
// databases) or refused with a clear text, on every path that runs one (the list, its count and export, its quick search, the report
// manager directly, ordered and grouped, its count and export, and the same
// for a favourite). An own SQL condition of a filter never meets a hidden
// row: every condition (conditions that ask for the hidden surname, and
// conditions that fail only when they meet it, letter by letter) ends each
// path the same way whatever the hidden rows hold.

#include "ReportManagerTestSupport.h"

#include "DBPlatform.h"
#include "DBUtils.h"
#include "ExportDefinition.h"
#include "OwnConditionFilter.h"
#include "QuickSearchCondition.h"
#include "ShippedDefinition.h"
#include "SystemTableNames.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TListStatement.h"
#include "OrderableFields.h"
#include "TOrderAndGroupingSettings.h"

#include <QFile>

namespace {

struct Shape {
    const char *title;
    const char *sqlite, *firebird; // the statement on each database
    bool refusedOnSQLite, refusedOnFirebird;
    // The rows every path gives without a filter, in order of their text, the
    // same on both databases (none given: one row of the clerk's).
    const char *rows = nullptr;
};

// The joins in parentheses of the program's own category of attendance.
#define KV_ATTENDANCE_FROM                                                                                             \
    "FROM ((Osoba LEFT OUTER JOIN PracovniPomer ON (PracovniPomer.RC = Osoba.RC)) LEFT OUTER JOIN PrirazeniKarty ON "  \
    "(PrirazeniKarty.RC = PracovniPomer.RC) AND (PrirazeniKarty.OsobniCislo = PracovniPomer.OsobniCislo) AND "         \
    "(PrirazeniKarty.DatumNastupu = PracovniPomer.DatumNastupu) AND (PrirazeniKarty.DatumVraceni IS NULL))"

// The shapes, and where each is refused rather than restricted.
const Shape kShapes[] = {
    {"Prostá", "select o.RC, o.Jmeno, o.Prijmeni from Osoba o", nullptr, false, false,
     "8001011234|Eva|Nováková"},
    {"Hvězdička", "select * from Osoba", nullptr, false, false},
    {"Uvozená", "select * from \"Osoba\" \"o\"", "select * from \"OSOBA\" \"o\"", false, false},
    // Firebird knows no database names: the alias after AS there.
    {"Se jménem databáze", "select o.RC, o.Jmeno, o.Prijmeni from main.Osoba o",
     "select o.RC, o.Jmeno, o.Prijmeni from Osoba as o", true, false},
    {"Pohled", "select * from VOsoba", nullptr, true, true},
    {"Seskupený pohled", "select * from VPrijmeni", nullptr, true, true},
    {"Odvozená", "select x.RC, x.Jmeno, x.Prijmeni from (select * from Osoba) x", nullptr, false, false,
     "8001011234|Eva|Nováková"},
    {"DISTINCT", "select x.RC, x.Prijmeni from (select distinct RC, Prijmeni from Osoba) x", nullptr, false, false,
     "8001011234|Nováková"},
    {"GROUP BY", "select x.RC, x.Prijmeni, x.Pocet from (select RC, Prijmeni, count(*) as Pocet from Osoba "
                 "group by RC, Prijmeni) x",
     nullptr, false, false, "8001011234|Nováková|1"},
    {"WITH", "with o as (select * from Osoba) select RC, Jmeno, Prijmeni from o", nullptr, false, false,
     "8001011234|Eva|Nováková"},
    {"UNION", "select RC, Prijmeni from Osoba where Jmeno = 'Eva' union select RC, Prijmeni from Osoba "
              "where Jmeno <> 'Eva'",
     nullptr, false, false, "8001011234|Nováková"},
    {"Spojení", "select p.OsobniCislo, o.RC, o.Prijmeni from PracovniPomer p join Osoba o on o.RC = p.RC", nullptr,
     false, false, "OC1|8001011234|Nováková"},
    {"Poddotaz IN", "select p.RC, p.OsobniCislo from PracovniPomer p where p.RC in (select RC from Osoba)",
     nullptr, false, false, "8001011234|OC1"},
    // And the joins in parentheses the program's own list of persons writes.
    {"Seznam osob", "SELECT Osoba.*, PracovniPomer.OsobniCislo FROM (Osoba LEFT OUTER JOIN PracovniPomer ON "
                    "(PracovniPomer.RC = Osoba.RC))",
     nullptr, false, false},
    // Statements that show no restricted column, or none as it stands.
    {"Docházka", "SELECT Osoba.RC, Osoba.Prijmeni, PracovniPomer.OsobniCislo, PrirazeniKarty.KodKarty "
                 KV_ATTENDANCE_FROM,
     nullptr, false, false, "8001011234|Nováková|OC1|K1"},
    {"Jen spojení", "SELECT PracovniPomer.OsobniCislo, PrirazeniKarty.KodKarty " KV_ATTENDANCE_FROM, nullptr, false,
     false, "OC1|K1"},
    {"Bez sloupce omezení", "select o.Prijmeni from Osoba o", nullptr, false, false, "Nováková"},
    {"Spojení jmen", "select o.Jmeno || ' ' || o.Prijmeni as Cele from Osoba o", nullptr, false, false,
     "Eva Nováková"},
    {"Sebespojení", "select a.Prijmeni, b.Jmeno from Osoba a join Osoba b on 1 = 1", nullptr, false, false,
     "Nováková|Eva"},
    {"Poddotaz ve výběru", "select (select count(*) from Osoba) as Pocet, (select max(Prijmeni) from Osoba) as "
                           "Posledni from PracovniPomer p",
     nullptr, false, false, "1|Nováková"},
    {"Počet", "select count(*) as Pocet from Osoba", nullptr, false, false, "1"},
    // An unrestricted table keeps its rows, the restricted one's columns empty.
    {"Vnější spojení k omezené", "select k.KodKarty, o.Prijmeni from PrirazeniKarty k left join Osoba o on o.RC = k.RC",
     nullptr, false, false, "K1|Nováková; K2|; K3|"},
    {"Pravé spojení k omezené",
     "select k.KodKarty, o.Prijmeni from Osoba o right join PrirazeniKarty k on k.RC = o.RC", nullptr, false, false,
     "K1|Nováková; K2|; K3|"},
    {"Vnější spojení z omezené", "select o.Prijmeni, k.KodKarty from Osoba o left join PrirazeniKarty k on k.RC = o.RC",
     nullptr, false, false, "Nováková|K1"},
    // A word that is a clause elsewhere and a name to Firebird, as the alias
    // of a table before the restricted one (SQLite takes no such alias).
    {"Slovo jako alias", "select o.Prijmeni from Karta w, Osoba o where w.ID = 100",
     "select o.Prijmeni from Karta window, Osoba o where window.ID = 100", false, false, "Nováková"},
    // SQLite's statistics of the pages count every table's rows.
    {"Statistika stránek", "select sum(ncell) as Pocet from dbstat where name = 'Osoba' and pagetype = 'leaf'", nullptr,
     true, true},
};

// Own conditions: none, one that keeps the row, ones that ask for the hidden
// surname, and ones that fail only on a row that holds it (an overflow, an
// escape of two characters, a text that is no number).
const char *const kConditions[] = {
    "",
    "1 = 1",
    "Prijmeni = 'Zeman'",
    "Prijmeni LIKE 'Z%' OR Prijmeni LIKE 'D%'",
    "CASE WHEN substr(Prijmeni, 1, 1) = 'Z' THEN abs(-9223372036854775807 - 1) ELSE 0 END = 0",
    "Prijmeni LIKE 'x' ESCAPE CASE WHEN Prijmeni LIKE 'Ze%' THEN 'ab' ELSE 'a' END OR 1 = 1",
    "CAST(CASE WHEN Prijmeni = 'Zeman' THEN 'x' ELSE '1' END AS INTEGER) = 1",
};

class RestrictedShapes : public ReportManagerDbTest {
protected:
    void SetUp() override
    {
        ReportManagerDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_FLT);
        for (const char *table : {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty"})
            createTable(shippedStructure(), QString::fromLatin1(table));
        const char *persons[][4] = {{"8001011234", "", "Eva", "Nováková"},
                                    {"7502021111", "Ing.", "Jan", "Zeman"},
                                    {"6003033333", "", "Petr", "Dvořák"}};
        for (int i = 0; i < 3; ++i) {
            conn->execute(QStringLiteral("insert into Osoba (RC, Titul, Jmeno, Prijmeni) values (?, ?, ?, ?)"),
                          {QString::fromUtf8(persons[i][0]), QString::fromUtf8(persons[i][1]),
                           QString::fromUtf8(persons[i][2]), QString::fromUtf8(persons[i][3])});
            conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, "
                                         "TypPracovnihoPomeru) values (?, ?, ?, ?)"),
                          {QString::fromUtf8(persons[i][0]), QStringLiteral("OC%1").arg(i + 1),
                           QDateTime(QDate(2020, 1, 1 + i), QTime(0, 0)), QStringLiteral("HPP")});
            conn->execute(QStringLiteral("insert into Karta (Kod, ID) values (?, ?)"),
                          {QStringLiteral("K%1").arg(i + 1), 100 + i});
            conn->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                         "DatumPrideleni) values (?, ?, ?, ?, ?)"),
                          {QString::fromUtf8(persons[i][0]), QStringLiteral("OC%1").arg(i + 1),
                           QDateTime(QDate(2020, 1, 1 + i), QTime(0, 0)), QStringLiteral("K%1").arg(i + 1),
                           QDateTime(QDate(2020, 1, 1 + i), QTime(0, 0))});
        }
        conn->executeDirect(QStringLiteral("create view VOsoba as select * from Osoba"));
        conn->executeDirect(
            QStringLiteral("create view VPrijmeni as select Prijmeni, count(*) as Pocet from Osoba group by Prijmeni"));
        clerk = std::make_unique<TClerk>(*conn, session, QStringList());
        for (const char *table : {"Osoba", "PracovniPomer"})
            clerk->restrictRows(QString::fromLatin1(table), QStringLiteral("RC"), QStringLiteral("8001011234"));
        services.fromSecurity = true;
        variables.currentSetInteger(QStringLiteral("TypObdobi"), 0, true);
    }
    void TearDown() override
    {
        lists.clear();
        categories.clear();
        manager.reset();
        clerk.reset();
        ReportManagerDbTest::TearDown();
    }

    QString statementOf(const Shape &shape) const
    {
        return QString::fromUtf8(firebird() && shape.firebird ? shape.firebird : shape.sqlite);
    }
    bool refused(const Shape &shape) const { return firebird() ? shape.refusedOnFirebird : shape.refusedOnSQLite; }

    // Fails the test for a hidden value in the text; gives the text.
    QString seen(const QString &text, const QString &path)
    {
        for (const QString &hidden : hiddenValues)
            if (text.contains(hidden))
                ADD_FAILURE() << path.toStdString() << ": a hidden row's value " << hidden.toStdString() << "\n"
                              << text.toStdString();
        return text;
    }
    // The rows of an open data set as "rows a|b; c|d".
    QString rowsOf(TDataSet &data, const QString &path)
    {
        QStringList rows;
        for (data.first(); !data.eof(); data.next()) {
            QStringList values;
            for (int i = 0; i < data.fieldCount(); ++i)
                values << data.field(i)->asString().trimmed();
            rows << values.join(u'|');
        }
        return seen(QStringLiteral("rows ") + rows.join(QStringLiteral("; ")), path);
    }
    QString countOf(TDataSet &data) { return QStringLiteral("count %1").arg(getRecordCountFromQuery(data)); }
    QString exportOf(TDataSet &data, const QString &path)
    {
        TDataSetMover mover(&data, nullptr);
        auto definition = TGConfigurationContainer::Create();
        definition->setIsUnSortedContainer(true);
        for (int i = 0; i < data.fieldCount(); ++i)
            ExportDefinition::appendFieldColumn(*definition, data.field(i)->fieldName());
        ExportDefinition::setIntegerSetting(*definition, ExportDefinition::kTypeOfExport, ExportDefinition::ekTextFile);
        const QString file = dir.filePath(QStringLiteral("export.txt"));
        TExportWriter(data, mover, false).writeTextFile(*definition, file);
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly))
            return QStringLiteral("no export");
        return seen(QStringLiteral("export ") + QString::fromUtf8(written.readAll()).trimmed(), path);
    }
    // How a path ended when it failed: the refusal of an unresolvable
    // statement, a refused condition, or a failure of the database (its
    // text must name no hidden value).
    QString failed(const TGException &e, const QString &path)
    {
        return seen(QStringLiteral("failed: ") + e.message(), path);
    }
    template <typename Run>
    void walk(QMap<QString, QString> &outcomes, const QString &key, Run run)
    {
        try {
            outcomes[key] = run();
        } catch (const TGException &e) {
            outcomes[key] = failed(e, key);
        }
    }

    // The list paths over the shape's statement: the list window's data set
    // with its restriction (the security object's), its filter and its
    // quick search, as the window composes them.
    void throughTheList(int shape, QMap<QString, QString> &outcomes)
    {
        const QString title = QString::fromUtf8(kShapes[shape].title);
        auto &list = lists[shape];
        TListStatement statement;
        try {
            if (!list) {
                list = std::make_unique<TDataSet>(conn.get());
                list->setSQL(statementOf(kShapes[shape]));
                list->setRestrictedTables(TBrowserServices::instance().restrictedTables());
                if (!list->describeFields()) {
                    list->open();
                    list->close();
                }
                setQueryFieldsOrigin(*list, true);
            }
            statement.setInitialSQL(list->sqlLines(), getDBPlatformOfDataSet(*list));
        } catch (const TGException &e) {
            list.reset();
            outcomes[title + QStringLiteral("|list")] = failed(e, title);
            return;
        }
        statement.restrictedTables = TBrowserServices::instance().restrictedTables();
        TBrowserFilter filters(SystemTableNames::SYS_FLT, 0, title, list.get(), nullptr);
        for (int c = 0; c < int(std::size(kConditions)); ++c) {
            const QString key = title + QStringLiteral("|%1|").arg(c);
            if (*kConditions[c]) {
                const QString name = QStringLiteral("F%1").arg(c);
                if (!filters.nameTaken(name))
                    filters.insertFilter(name, *ownConditionFilter(QString::fromUtf8(kConditions[c])), false);
                TBrowserFilter::OwnConditionSource source;
                try {
                    statement.filterCondition = filters.GetFilterCondition(name, &variables, &source);
                } catch (const TGException &e) {
                    outcomes[key + QStringLiteral("list")] = failed(e, key);
                    continue;
                }
                statement.filterHoldsOwnCondition = source.holdsOwnCondition;
            } else {
                statement.filterCondition.clear();
                statement.filterHoldsOwnCondition = false;
            }
            for (const bool quick : {false, true}) {
                statement.quickSearchCondition.clear();
                if (quick)
                    for (int i = 0; i < list->fieldCount(); ++i)
                        if (list->field(i)->dataType() == TFieldType::String) {
                            statement.quickSearchCondition = buildQuickSearchCondition(
                                *list->field(i), QStringLiteral("8"), false, TDBConnectionInfo(*conn));
                            break;
                        }
                const QString path = key + (quick ? QStringLiteral("quick search") : QStringLiteral("list"));
                TDataSet shown(conn.get());
                shown.setReadOnly(true);
                shown.setSQLLines(statement.compose());
                shown.setUserSQLGuard(statement.guard());
                shown.setRestrictedTables(statement.restrictedReading());
                walk(outcomes, path, [&] {
                    shown.open();
                    return rowsOf(shown, path);
                });
                walk(outcomes, path + QStringLiteral(" count"), [&] { return countOf(shown); });
                if (!quick && shown.active())
                    walk(outcomes, path + QStringLiteral(" export"), [&] { return exportOf(shown, path); });
            }
        }
    }

    // The report manager over the shape's category, directly and as a
    // favourite, without a choice, ordered and grouped, with the counts and
    // exports of what they give.
    void throughTheReportManager(int shape, QMap<QString, QString> &outcomes)
    {
        const QString title = QString::fromUtf8(kShapes[shape].title);
        auto &[category, report] = categories[shape];
        if (!category) {
            category = addCategory(title, QStringLiteral("NOVAK"), statementOf(kShapes[shape]));
            report = addReport(category, QStringLiteral("Sloupcová"));
        }
        manager->setCurrentCategory(category);
        manager->setCurrentReport(report);
        QString first;
        try {
            if (category->dataSet().fieldCount() == 0)
                category->openStructureDataSet(&variables);
            // A statement that cannot be read is shown as the category's error.
            if (category->dataSet().fieldCount() == 0) {
                outcomes[title + QStringLiteral("|manager")] = seen(
                    QStringLiteral("failed: ") + services.errors.value(services.errors.size() - 1).section(u'\r', 1),
                    title);
                manager->setCurrentCategory(nullptr);
                return;
            }
            // Ordered and grouped by the first column as the order editor stores it.
            first = orderItemOfField(*category->dataSet().field(0));
        } catch (const TGException &e) {
            outcomes[title + QStringLiteral("|manager")] = failed(e, title);
            manager->setCurrentCategory(nullptr);
            return;
        }
        for (const auto &[settings, title] : {std::pair{manager->orderSettings(), QStringLiteral("Řazení")},
                                              std::pair{manager->groupingSettings(), QStringLiteral("Seskupení")}}) {
            QString name = title;
            if (!settings->settingExists(name)) {
                settings->createSetting(name);
                settings->storeOrder(name, first);
            }
        }
        for (int c = 0; c < int(std::size(kConditions)); ++c) {
            const QString name = *kConditions[c] ? QStringLiteral("F%1").arg(c) : QString();
            if (!name.isEmpty() && !manager->recordFilter()->nameTaken(name))
                manager->recordFilter()->insertFilter(name, *ownConditionFilter(QString::fromUtf8(kConditions[c])),
                                                      false);
            manager->recordFilter()->SetActualFilterName(name);
            for (int choice = 0; choice < 3; ++choice) {
                const QString key = title + QStringLiteral("|%1|").arg(c)
                    + QStringList{QString(), QStringLiteral("ordered "), QStringLiteral("grouped ")}[choice];
                manager->orderSettings()->setCurrentSetting(choice == 1 ? QStringLiteral("Řazení") : QString());
                manager->groupingSettings()->setCurrentSetting(choice == 2 ? QStringLiteral("Seskupení") : QString());
                const QString directly = key + QStringLiteral("manager");
                walk(outcomes, directly, [&] {
                    manager->prepareCategoryDataSet(variables);
                    return rowsOf(category->dataSet(), directly);
                });
                if (choice == 0 && category->dataSet().active()) {
                    walk(outcomes, directly + QStringLiteral(" count"), [&] { return countOf(category->dataSet()); });
                    walk(outcomes, directly + QStringLiteral(" export"),
                         [&] { return exportOf(category->dataSet(), directly); });
                }
                TFavouriteChoice kept;
                kept.filterName = name;
                TBrowserFilter::OwnConditionSource source;
                try {
                    kept.filter = name.isEmpty() ? QString()
                                                 : manager->recordFilter()->GetFilterCondition(name, nullptr, &source);
                } catch (const TGException &) {
                    continue;
                }
                kept.filterHoldsOwnCondition = source.holdsOwnCondition;
                kept.filterOwner = source.owner;
                kept.order = choice == 1 ? first : QString();
                kept.grouping = choice == 2 ? first : QString();
                TFavouriteReport favourite(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
                const QString asFavourite = key + QStringLiteral("favourite");
                walk(outcomes, asFavourite, [&] {
                    favourite.prepareQuery(variables);
                    return rowsOf(*favourite.query(), asFavourite);
                });
                if (choice == 0 && favourite.query() && favourite.query()->active()) {
                    walk(outcomes, asFavourite + QStringLiteral(" count"), [&] { return countOf(*favourite.query()); });
                    walk(outcomes, asFavourite + QStringLiteral(" export"),
                         [&] { return exportOf(*favourite.query(), asFavourite); });
                }
            }
        }
        manager->setCurrentCategory(nullptr);
    }

    QMap<QString, QString> walkAll()
    {
        QMap<QString, QString> outcomes;
        for (int s = 0; s < int(std::size(kShapes)); ++s) {
            throughTheList(s, outcomes);
            throughTheReportManager(s, outcomes);
        }
        return outcomes;
    }

    std::unique_ptr<TClerk> clerk;
    TGConfigurationContainer variables;
    QStringList hiddenValues{QStringLiteral("7502021111"), QStringLiteral("6003033333"), QStringLiteral("Ing."),
                             QStringLiteral("Zeman"),      QStringLiteral("Dvořák"),     QStringLiteral("Petr"),
                             QStringLiteral("OC2"),        QStringLiteral("OC3")};
    std::map<int, std::unique_ptr<TDataSet>> lists;
    std::map<int, std::pair<TReportCategory *, TReport *>> categories;
};

TEST_P(RestrictedShapes, EveryShapeIsRestrictedOrRefusedAndNoConditionMeetsAHiddenRow)
{
    const QMap<QString, QString> before = walkAll();
    // Other values in the hidden rows: every path ends as it did.
    conn->execute(QStringLiteral("update Osoba set Prijmeni = 'Adam', Jmeno = 'Ota' where RC = '7502021111'"));
    conn->execute(QStringLiteral("update Osoba set Prijmeni = 'Beneš' where RC = '6003033333'"));
    hiddenValues << QStringLiteral("Adam") << QStringLiteral("Beneš") << QStringLiteral("Ota");
    const QMap<QString, QString> after = walkAll();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        EXPECT_EQ(it.value(), after.value(it.key())) << "the hidden rows decide " << it.key().toStdString();
    }
    EXPECT_EQ(before.keys(), after.keys());

    // Without a filter each shape shows the clerk's rows, the same on every
    // path and both databases, or is refused with the text that says why.
    const auto sorted = [](QString rows) {
        if (!rows.startsWith(QStringLiteral("rows ")))
            return rows;
        QStringList each = rows.mid(5).split(QStringLiteral("; "));
        each.sort();
        return QStringLiteral("rows ") + each.join(QStringLiteral("; "));
    };
    // Ordered or grouped by its first column as the order editor stores it,
    // the attendance category shows the same rows; no order reads a column
    // name two of its tables have.
    for (const char *path : {"|0|ordered manager", "|0|grouped manager", "|0|ordered favourite", "|0|grouped favourite"})
        EXPECT_EQ(sorted(before.value(QStringLiteral("Docházka") + QString::fromLatin1(path))),
                  sorted(before.value(QStringLiteral("Docházka|0|manager"))))
            << path;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_FALSE(it.value().contains(QStringLiteral("ambiguous"))) << it.key().toStdString();
    for (const Shape &shape : kShapes) {
        const QString title = QString::fromUtf8(shape.title);
        for (const char *path : {"|0|manager", "|0|favourite", "|0|list", "|0|quick search", "|0|list export",
                                 "|0|list count", "|0|manager count", "|0|favourite count", "|1|list"}) {
            // Refused before the path began: as the list or the category.
            const QString whole = QString::fromLatin1(path).contains(QStringLiteral("list"))
                    || QString::fromLatin1(path).contains(QStringLiteral("quick"))
                ? QStringLiteral("|list")
                : QStringLiteral("|manager");
            const QString outcome = sorted(before.value(title + QString::fromLatin1(path), before.value(title + whole)));
            if (outcome.isEmpty() && refused(shape))
                continue; // an export or count of what did not open
            SCOPED_TRACE(title.toStdString() + path + ": " + outcome.toStdString());
            if (refused(shape)) {
                EXPECT_TRUE(outcome.startsWith(QStringLiteral("failed: Dotaz čte ")));
                EXPECT_TRUE(outcome.endsWith(QStringLiteral("Požádejte správce o úpravu dotazu.")));
            } else if (QString::fromLatin1(path).endsWith(QStringLiteral("count"))) {
                EXPECT_EQ(outcome, QStringLiteral("count %1")
                                       .arg(shape.rows ? QString::fromUtf8(shape.rows).count(u';') + 1 : 1));
            } else if (QString::fromLatin1(path).endsWith(QStringLiteral("export"))) {
                EXPECT_TRUE(outcome.startsWith(QStringLiteral("export ")));
            } else if (QString::fromLatin1(path) == QLatin1String("|0|quick search")) {
                EXPECT_TRUE(outcome.startsWith(QStringLiteral("rows ")));
            } else if (shape.rows) {
                EXPECT_EQ(outcome, QStringLiteral("rows ") + QString::fromUtf8(shape.rows));
            } else {
                EXPECT_TRUE(outcome.startsWith(QStringLiteral("rows ")));
                EXPECT_FALSE(outcome.contains(u';')) << "one row";
                EXPECT_TRUE(outcome.contains(QStringLiteral("OC1")) || outcome.contains(QStringLiteral("Nováková")));
            }
        }
    }
    // A view and a name with the database's meet one guard, and say so alike.
    if (!firebird())
        for (const char *path : {"|0|manager", "|2|favourite", "|4|manager"})
            EXPECT_EQ(before.value(QStringLiteral("Pohled") + QString::fromLatin1(path)),
                      before.value(QStringLiteral("Se jménem databáze") + QString::fromLatin1(path)))
                << path;
}

// A favourite keeps its filter as the condition its lines gave: kept while
// the clerk could read a column, it reads the column no more once the right
// went, with or without an own SQL condition (a value found by halving).
TEST_P(RestrictedShapes, AFavouriteKeptBeforeAColumnsRightWentReadsItNoMore)
{
    conn->execute(QStringLiteral("update Osoba set Titul = 'Bc.' where RC = '8001011234'"));
    const struct {
        const char *title, *sql, *filter;
    } cases[] = {
        {"Prostá", "select o.RC, o.Titul, o.Prijmeni from Osoba o", "((o.Titul >= 'A') and (o.Titul <= 'C'))"},
        {"Hvězdička", "select * from Osoba", "((Titul >= 'A') and (Titul <= 'C'))"},
        {"Odvozená", "select x.RC, x.Titul from (select * from Osoba) x", "((x.Titul >= 'A') and (x.Titul <= 'C'))"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        auto readable = std::make_unique<TClerk>(*conn, session, QStringList());
        TReportCategory *category =
            addCategory(QString::fromUtf8(c.title), QStringLiteral("NOVAK"), QString::fromUtf8(c.sql));
        TReport *report = addReport(category, QStringLiteral("Sloupcová"));
        TFavouriteChoice kept;
        kept.filterName = QStringLiteral("Tituly A až C");
        kept.filter = QString::fromUtf8(c.filter);
        TFavouriteReport favourite(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
        favourite.prepareQuery(variables);
        EXPECT_EQ(favourite.query()->recordCount(), 1);

        readable.reset();
        TClerk clerkWithoutTitle(*conn, session, {QStringLiteral("Osoba|Titul")});
        category->dataSet().close();
        TFavouriteReport later(QStringLiteral("Oblíbená"), QStringLiteral("Seznam"), report, kept, false, 1);
        try {
            later.prepareQuery(variables);
            ADD_FAILURE() << "the kept filter read the column";
        } catch (const EFilterConditionError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Filtr nesmí číst sloupec \"Titul\", na jehož čtení nemáte právo!"));
        }
    }
}

// What a restricted table is read through holds the values of the columns
// the clerk may read and of the key alone: the others stand empty, on both
// databases, whatever names them.
TEST_P(RestrictedShapes, ARestrictedTableShowsOnlyItsReadableColumns)
{
    conn->execute(QStringLiteral("update Osoba set Titul = 'Bc.' where RC = '8001011234'"));
    clerk.reset();
    TClerk withoutTitle(*conn, session, {QStringLiteral("Osoba|Titul"), QStringLiteral("Osoba|RC")});
    withoutTitle.restrictRows(QStringLiteral("Osoba"), QStringLiteral("Prijmeni"), QStringLiteral("Nováková"));
    const auto restricted = TBrowserServices::instance().restrictedTables();
    ASSERT_TRUE(restricted);
    for (const char *sql : {"select * from Osoba", "select o.RC, o.Titul, o.Prijmeni from Osoba o",
                            "select x.RC, x.Titul, x.Prijmeni from (select * from Osoba where Titul is null) x"}) {
        SCOPED_TRACE(sql);
        TDataSet rows(conn.get());
        rows.setSQL(QString::fromUtf8(sql));
        rows.setRestrictedTables(restricted);
        rows.open();
        ASSERT_EQ(rows.recordCount(), 1);
        EXPECT_TRUE(rows.fieldByName(QStringLiteral("Titul")).isNull());
        EXPECT_EQ(rows.fieldByName(QStringLiteral("RC")).asString().trimmed(), QStringLiteral("8001011234"))
            << "the key stays";
        EXPECT_EQ(rows.fieldByName(QStringLiteral("Prijmeni")).asString().trimmed(), QStringLiteral("Nováková"));
    }
}

REPORTS_DB_TEST_SUITE(RestrictedShapes);

} // namespace
