/*
 * Compares the SQL texts in C++ sources with the tables and columns of the shipped structure. Both
 * tests use the same two steps: stringLiterals takes the literals out of a source text, and
 * problems returns a message for each name the structure does not know. The first test runs them
 * over short samples with known results, the second over the program's source tree, where any
 * message is a failure.
 */
#include "ShippedDefinition.h"
#include "SqlColumnScanner.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(SqlColumns, ScannerFindsNamesTheDefinitionDoesNotKnow)
{
    const SqlColumnScanner scanner(shippedStructure());
    // An empty list means that nothing may be reported. An alias is resolved first, so O.Prijmen
    // is looked up in Osoba. The last sample holds what must be passed over: a comment, SQL
    // functions, a table of the database engine and a message that is no SQL.
    struct Case {
        const char *source;
        QStringList problems;
    } cases[] = {
        {R"X(q.setSQL("select PP.RC, O.Prijmeni from PracovniPomer PP, Osoba O where (O.RC = PP.RC)");)X", {}},
        {R"X(sql = "select O.Prijmen from Osoba O";)X", {"unknown column O.Prijmen"}},
        {R"X(sql = QStringLiteral("SELECT Osoba.*, PracovniPomer.DatumKonce FROM Osoba");)X",
         {"unknown column PracovniPomer.DatumKonce"}},
        {R"X(sql = "insert into PuvodniDochazka (DatumCasOperace,RC,Kdo) values (" + v + ")";)X",
         {"unknown column Kdo in an insert into PuvodniDochazka"}},
        {R"X(sql = "insert into " + SystemTableNames::SYS_LOG + " (applicationID,GTimeStamp,GDescription)";)X",
         {"unknown column GDescription in an insert into "}},
        {R"X(sql = "update PuvDochProMonitorovani SET DatumCasOperace = " + t + ", Pritomna = 1 where (rc = 'x')";)X",
         {"unknown column Pritomna in an update of PuvDochProMonitorovani"}},
        {R"X(sql = "select * from Osobaa where 1 = 1";)X", {"unknown table Osobaa"}},
        {R"X(// select X.nothing from Osoba X
            sql = "select extract(year from cast(d as date)) from StavZarizeni, RDB$DATABASE"; msg = "Soubor kvorix.sdf"; c = 'x';)X", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // The whole lists are compared, so an extra message fails as well as a missing one.
        EXPECT_EQ(scanner.problems(SqlColumnScanner::stringLiterals(QString::fromUtf8(c.source))), c.problems);
    }
}

// Every SQL text of the program names tables and columns of the definition.
TEST(SqlColumns, ProgramSourcesUseOnlyDefinedColumns)
{
    const SqlColumnScanner scanner(shippedStructure());
    const QString root = QStringLiteral(KVORIX_SOURCE_DIR);
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // Cuts the root and the slash after it: with the root "/src", "/src/gui/a.cpp" becomes
        // "gui/a.cpp". The root must therefore have no slash at its end.
        const QString relative = path.mid(root.size() + 1);
        // "build" has no slash, so folders such as "build-debug" are skipped too. Test folders
        // have to be left out because samples like those above contain wrong names on purpose.
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1String("testkit/"))
            || relative.startsWith(QLatin1String("tests/")) || relative.contains(QLatin1String("/tests/"))
            || relative.contains(QLatin1String("/bench/"))
            || relative.contains(QLatin1String("/fuzz/")) || relative.startsWith(QLatin1String("."))
            || relative.startsWith(QLatin1String("data/")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // Counts only the files that are really scanned, after the skipping.
        ++files;
        const QStringList problems = scanner.problems(SqlColumnScanner::stringLiterals(QString::fromUtf8(file.readAll())));
        EXPECT_TRUE(problems.isEmpty()) << relative.toStdString() << ": " << problems.join(u"; ").toStdString();
    }
    // With a wrong root the loop would find nothing and the test would pass without having checked
    // a file.
    EXPECT_GT(files, 0);
}

} // namespace
