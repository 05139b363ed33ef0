// Text import: the field-list language, rows made by serial numbers and
// "$CNT", and a file that fails on a line leaving nothing in the table, also
// when a row breaks the user's field rights, row restriction or scripts.

#include "TTextImport.h"

#include "AnsiCodePage.h"
#include "CzechFormats.h"
#include "DbTestDatabase.h"
#include "ExportDefinition.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Item = TTextImportItem;

// Checks the parser by itself, without a table: each piece between semicolons becomes one item
// holding its form, a field name and an extra text. The extra text is the constant, the source
// field of a copy or the default of a read field.
TEST(TextImportFieldList, ItemsByTheirForms)
{
    // The items stand in the order of the pieces, since an import pairs values with items by
    // position. An empty piece is a Skip and must stay in the list, or every later value would
    // move one field to the left.
    const QList<Item> expected = {
        {Item::Read, QStringLiteral("Kod"), {}},
        {Item::Skip, {}, {}},
        {Item::Count, {}, {}},
        {Item::Serial, QStringLiteral("Cislo"), {}},
        {Item::Constant, QStringLiteral("Stav"), QStringLiteral("1")},
        {Item::Constant, QStringLiteral("Stav"), QStringLiteral("2")},
        {Item::Copy, QStringLiteral("Popis"), QStringLiteral("Nazev")},
        {Item::Read, QStringLiteral("Popis"), QStringLiteral("neuvedeno")},
        {Item::Read, QStringLiteral("Pole="), {}},
    };
    // The list ends with a semicolon, yet nine items are expected and no tenth Skip. One or two
    // equals signs give the same kind of item, while "Pole=" with nothing behind the sign is read
    // as a field whose name includes the sign. "$cnt" is accepted in small letters too.
    EXPECT_EQ(parseImportFieldList(QStringLiteral("Kod;;$cnt;#Cislo;Stav=1;Stav==2;Popis<Nazev;Popis/neuvedeno;Pole=;")),
              expected);
}

// Puts the user's rights and the row restriction under the control of a test. The object registers
// itself for its own lifetime and withdraws in the destructor, so that no later test reaches a
// destroyed object.
class ImportServices : public TBrowserServices {
public:
    ImportServices() { install(this); }
    ~ImportServices() override { install(nullptr); }
    // Refuses the one field named in noEdit. Letter case is ignored because Firebird reports
    // column names in capitals, so "Popis" must also match "POPIS".
    bool fieldEditRight(const TField &field) const override
    {
        return field.fieldName().compare(noEdit, Qt::CaseInsensitive) != 0;
    }
    // Refuses by throwing, which is how the import learns of it: Kod 100 still passes, 101 does
    // not.
    void checkRecordRestrictions(TDataSet &dataSet) const override
    {
        if (dataSet.fieldByName(QStringLiteral("Kod")).asInteger() > 100)
            throw TGException(QStringLiteral("Záznam je mimo omezení."));
    }
    // While this is not set it matches no field name, so tests that leave it alone may write all
    // columns.
    QString noEdit;
};

// Stands in for the scripts of a list: it notes each event code and can refuse a row from within
// BEFORE_POST.
class Events : public TBrowserScriptEvents {
public:
    void fireEvent(const QString &code, TDataSet *dataSet) override
    {
        // The code is noted before the possible throw, so an event that refuses its row is
        // recorded as well.
        fired << code;
        if (code == QLatin1String("BEFORE_POST") && dataSet->fieldByName(QStringLiteral("Nazev")).asString() == u"veto")
            throw TGException(QStringLiteral("Skript odmítl záznam."));
    }
    QStringList fired;
};

// Gives each test a fresh Imp table together with the services and the script events. The services
// are a member, so they are registered before SetUp runs and until the fixture is destroyed.
class TextImport : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the next statement would use a connection that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The order of the columns counts: rows() selects all of them, so an expected text reads
        // Kod|Nazev|Stav|Popis.
        conn->execute(QStringLiteral("create table Imp (Kod integer not null primary key, Nazev varchar(20), "
                                     "Stav integer, Popis varchar(20))"));
    }
    // Writes the text as the import file and returns its path. The name is the same for each call,
    // so a new file replaces the previous one; the file is closed when f goes out of scope, before
    // the caller opens it.
    QString write(const QString &text)
    {
        const QString name = dir.filePath(QStringLiteral("import.csv"));
        QFile f(name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The bytes are in the ANSI code page, so the Czech letters in the tests also prove that
        // the import decodes them.
        f.write(toAnsi(text));
        return name;
    }
    // Reads the table through a new data set, so it shows what is stored and not what the import
    // still holds in memory. NULL is written as the word "null" to tell it from an empty text.
    QStringList rows()
    {
        TDataSet d(conn.get());
        d.setSQL(QStringLiteral("select * from Imp order by Kod"));
        d.open();
        QStringList r;
        for (d.first(); !d.eof(); d.next()) {
            QStringList values;
            for (int i = 0; i < d.fieldCount(); ++i)
                values << (d.field(i)->isNull() ? QStringLiteral("null") : d.field(i)->asString());
            r << values.join(u'|');
        }
        return r;
    }
    ImportServices services;
    Events events;
};

// With no field list given, the first line of the file serves as one and is not counted as data.
// The line of blanks makes no row either, so five lines give three rows.
TEST_P(TextImport, FieldListOfTheFirstLine)
{
    TTextImport import(*conn, QStringLiteral("Imp"), &events);
    const QString file = write(QStringLiteral("Kod;;Nazev;Stav=1;Popis/neuvedeno\r\n"
                                              "1;x;Žluťoučký;;\r\n"
                                              "   \r\n"
                                              "2;x;;popis;navíc\r\n"
                                              "3\r\n"));
    EXPECT_EQ(import.importFile(file, QString()), 3);
    // Stav=1 takes no value from the line. In "2;x;;popis;navíc" the x is skipped, the empty value
    // leaves Nazev NULL, "popis" goes on to Popis, and "navíc" has no item left and is ignored.
    // The line "3" ends after Kod, so Popis gets its default.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1|Žluťoučký|1|neuvedeno"), QStringLiteral("2|null|1|popis"),
                                   QStringLiteral("3|null|1|neuvedeno")}));
    // One event for each stored row; neither the line of names nor the blank one fires it.
    EXPECT_EQ(events.fired.count(QStringLiteral("BEFORE_POST")), 3);
}

// "#Kod" and "Popis<Nazev" use up no value, so the first value of a line belongs to $CNT and the
// second to Nazev.
TEST_P(TextImport, SerialNumbersAndRepeatedLines)
{
    TTextImport import(*conn, QStringLiteral("Imp"));
    const QString file = write(QStringLiteral("3;a\r\nx;b\r\n"));
    // The result counts lines, not rows: "3;a" makes three rows and "x;b" one, since x is no
    // number, yet 2 is returned.
    EXPECT_EQ(import.importFile(file, QStringLiteral("#Kod;$CNT;Nazev;Popis<Nazev")), 2);
    // The serial number runs on across the lines: 1 to 3 for the first and 4 for the second. Popis
    // repeats the Nazev of its own row.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1|a|null|a"), QStringLiteral("2|a|null|a"),
                                   QStringLiteral("3|a|null|a"), QStringLiteral("4|b|null|b")}));
}

// Runs six kinds of failure through one file whose earlier lines are good, so each case also shows
// that rows already written are taken back.
TEST_P(TextImport, FailingLineLeavesNothingAndIsNamed)
{
    // "1;x" repeats the key of the file's first line, and "101;x" is the first Kod past the
    // restriction of ImportServices. With "Kod;$CNT" the good lines have a letter for the count
    // and make one row each, so only the million is refused.
    struct Case {
        const char *name;
        QString fieldList;
        QString badLine;
        const char *reason;
    } cases[] = {
        {"a value the field cannot take", QStringLiteral("Kod;Nazev"), QStringLiteral("abc;x"), ""},
        {"a duplicate key", QStringLiteral("Kod;Nazev"), QStringLiteral("1;x"), ""},
        {"outside the row restriction", QStringLiteral("Kod;Nazev"), QStringLiteral("101;x"), "mimo omezení"},
        {"refused by a script", QStringLiteral("Kod;Nazev"), QStringLiteral("5;veto"), "Skript odmítl"},
        {"a field the user may not edit", QStringLiteral("Kod;Nazev;Popis"), QStringLiteral("5;x;y"), "Popis"},
        {"too many rows of one line", QStringLiteral("Kod;$CNT"), QStringLiteral("5;1000000"), "$CNT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services.noEdit = QStringLiteral("Popis");
        TTextImport import(*conn, QStringLiteral("Imp"), &events);
        // Four good lines, an empty one, then the bad line 6... numbered from
        // the first data line, so the empty line keeps its number.
        const QString file = write(QStringLiteral("1;a\r\n2;b\r\n\r\n3;c\r\n") + c.badLine + QStringLiteral("\r\n6;f\r\n"));
        try {
            import.importFile(file, c.fieldList);
            // Reached only when the import did not throw. It records the failure without leaving
            // the test, so the table is still checked below.
            ADD_FAILURE() << "imported";
        } catch (const TTextImportException &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Při importu došlo k chybě na řádku 5:"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive)) << e.what();
        }
        // The empty table is also what the next case starts from: its first line has key 1 again
        // and would collide with a row left behind.
        EXPECT_EQ(rows(), QStringList());
    }
}

// A file that cannot be found and a field the table does not have raise the same exception type as
// a bad value, so a caller needs one handler.
TEST_P(TextImport, MissingFileOrFieldIsNamed)
{
    TTextImport import(*conn, QStringLiteral("Imp"));
    EXPECT_THROW(import.importFile(dir.filePath(QStringLiteral("chybi.csv")), QStringLiteral("Kod")),
                 TTextImportException);
    // An unknown field is reported with the first data line and its own name, although the mistake
    // is in the list and not in that line.
    try {
        import.importFile(write(QStringLiteral("1;x\r\n")), QStringLiteral("Kod;Chybi"));
        ADD_FAILURE() << "imported";
    } catch (const TTextImportException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("řádku 1")) && e.message().contains(QStringLiteral("Chybi"), Qt::CaseInsensitive))
            << e.what();
    }
}

// The texts and numbers of a Czech desktop, for the export and the import alike.
struct CzechDesktop {
    // Sets the default locale of the whole process. The formats member is constructed before this
    // body runs and destroyed after the destructor's body, so the formats enclose the change of
    // locale.
    CzechDesktop() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }
    // Goes back to the system locale, not to whatever default was set before; two nested objects
    // would therefore not restore each other.
    ~CzechDesktop() { QLocale::setDefault(QLocale::system()); }
    CzechFormats formats;
};

// The rows of a table as texts "value|value|...", in the order of its key.
QStringList tableRows(TConnection *connection, const QString &table)
{
    // Does what TextImport::rows() does for a table of any name, provided it has a Kod column to
    // sort by.
    TDataSet d(connection);
    d.setSQL(QStringLiteral("select * from %1 order by Kod").arg(table));
    d.open();
    QStringList r;
    for (d.first(); !d.eof(); d.next()) {
        QStringList values;
        for (int i = 0; i < d.fieldCount(); ++i)
            values << (d.field(i)->isNull() ? QStringLiteral("null") : d.field(i)->asString());
        r << values.join(u'|');
    }
    return r;
}

// A text export of the program is read back whole by its import: its dates
// with times, its dates alone, its numbers with their places.
TEST_P(TextImport, ReadsBackTheProgramsOwnTextExport)
{
    // Must live to the end of the test: the export, the import and the final comparison should all
    // see the same formats.
    const CzechDesktop czech;
    for (const char *table : {"Puvodni", "Zpet"})
        conn->execute(QStringLiteral("create table %1 (Kod integer not null primary key, Cas timestamp, Den date, "
                                     "Castka numeric(9,2), Nazev varchar(20))").arg(QLatin1String(table)));
    // The values are chosen to get lost easily: a timestamp at midnight, 02:30 on the day in 2027
    // when Czech clocks skip from 2 to 3, a year too old for a two-digit form, a negative
    // fraction, leading blanks and NULLs.
    const QVariantList rows[] = {
        {1, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QDate(2020, 1, 1), 18.25, QStringLiteral("Žluťoučký")},
        {2, QDateTime(QDate(2027, 3, 28), QTime(2, 30)), QDate(1926, 2, 1), -0.5, QStringLiteral("  odsazený")},
        {3, QDateTime(QDate(2026, 12, 14), QTime(7, 55, 10)), QVariant(), QVariant(), QVariant()},
    };
    for (const QVariantList &row : rows)
        conn->execute(QStringLiteral("insert into Puvodni values (:k, :c, :d, :a, :n)"), row);
    TDataSet original(conn.get());
    original.setSQL(QStringLiteral("select * from Puvodni order by Kod"));
    original.open();
    // The writer goes through the rows with this mover, so both it and the data set must outlive
    // the export.
    TDataSetMover walk(&original, nullptr);
    auto definition = TGConfigurationContainer::Create();
    definition->setIsUnSortedContainer(true);
    // All columns of the table are exported, so the comparison of whole rows at the end leaves
    // nothing out.
    for (const char *column : {"Kod", "Cas", "Den", "Castka", "Nazev"})
        ExportDefinition::appendFieldColumn(*definition, QLatin1String(column));
    const QString file = dir.filePath(QStringLiteral("export.txt"));
    TExportWriter(original, walk, true).writeTextFile(*definition, file);

    // The export's first line names the fields.
    EXPECT_EQ(TTextImport(*conn, QStringLiteral("Zpet")).importFile(file, QString()), 3);
    // Both tables are read by the same function, so a difference can come only from the export or
    // the import.
    EXPECT_EQ(tableRows(conn.get(), QStringLiteral("Zpet")), tableRows(conn.get(), QStringLiteral("Puvodni")));
}

// The short forms of the list and the locale, ISO, and a two-digit year
// from 79 years back (a birth date) to 20 ahead; an amount stored to the
// column's places.
TEST_P(TextImport, ShortDatesAndAmountsAsTheDatabaseKeepsThem)
{
    const CzechDesktop czech;
    conn->execute(QStringLiteral("create table Kratce (Kod integer not null primary key, Cas timestamp, "
                                 "Castka numeric(9,2))"));
    // The list's short form of this year and of the next.
    const int year = QDate::currentDate().year();
    // Pads to two places: 2005 gives 5 and so "05", 2026 gives "26".
    const auto twoDigits = [](int y) { return QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0')); };
    const QString file = write(QStringLiteral("1;01.02.%1;0,005\r\n"
                                              "2;28.03.%2 02:30:00;-0,005\r\n"
                                              "3;2026-02-01 07:30;1,005\r\n"
                                              "4;1.2.2026 7:30;2,675\r\n"
                                              "5;01.01.%3;0\r\n"
                                              "6;31.12.%4;0\r\n")
                                   .arg(twoDigits(year), twoDigits(year + 1), twoDigits(year - 79), twoDigits(year + 20)));
    EXPECT_EQ(TTextImport(*conn, QStringLiteral("Kratce")).importFile(file, QStringLiteral("Kod;Cas;Castka")), 6);
    TDataSet d(conn.get());
    // The amount is multiplied by 1000 so that a third decimal place, had one been kept, would
    // show up in a whole number.
    d.setSQL(QStringLiteral("select Kod, Cas, Castka * 1000 as Tisiciny from Kratce order by Kod"));
    d.open();
    QStringList stored;
    // qRound removes the tiny binary error of the product; a stored 1.01 compares as exactly 1010.
    for (d.first(); !d.eof(); d.next())
        stored << d.fieldByName(QStringLiteral("Cas")).asQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                      + u' ' + QString::number(qRound(d.fieldByName(QStringLiteral("Tisiciny")).asFloat()));
    // Halves go away from zero: 0,005 becomes 0.01 and so 10, -0,005 becomes -10. 1,005 and 2,675
    // have no exact binary form and lie slightly below the half as doubles, so plain rounding of
    // the double would give 1.00 and 2.67 instead of 1.01 and 2.68.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("%1-02-01 00:00 10").arg(year),
                                   QStringLiteral("%1-03-28 02:30 -10").arg(year + 1),
                                   QStringLiteral("2026-02-01 07:30 1010"), QStringLiteral("2026-02-01 07:30 2680"),
                                   QStringLiteral("%1-01-01 00:00 0").arg(year - 79),
                                   QStringLiteral("%1-12-31 00:00 0").arg(year + 20)}));
}

// A time alone is no date: refused in a date or a date-time column, naming the
// column and the row, nothing of the file stored (it would be the time on
// 30.12.1899); a time column takes it.
TEST_P(TextImport, ATimeAloneIsRefusedWhereTheColumnKeepsADate)
{
    const CzechDesktop czech;
    conn->execute(QStringLiteral("create table Casy (Kod integer not null primary key, Kdy timestamp, Den date, "
                                 "Hodina time)"));
    for (const char *column : {"Kdy", "Den"})
        // Also with more places after the second, as other programs write it.
        for (const char *text : {"08:30", "08:30:00", "08:30:00.1234567"}) {
            const QString file = write(QStringLiteral("1;01.02.2026\r\n2;%1\r\n").arg(QLatin1String(text)));
            try {
                TTextImport(*conn, QStringLiteral("Casy")).importFile(file, QStringLiteral("Kod;") + QLatin1String(column));
                ADD_FAILURE() << text << " imported into " << column;
            } catch (const TTextImportException &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Při importu došlo k chybě na řádku 2:"))) << e.what();
                // The message must quote the text as it stood in the file. Case is ignored for the
                // column name, which Firebird gives in capitals.
                EXPECT_TRUE(e.message().contains(QStringLiteral("Pole „%1“: '%2' není platné datum a čas")
                                                     .arg(QLatin1String(column), QLatin1String(text)),
                                                 Qt::CaseInsensitive))
                    << e.what();
            }
            EXPECT_EQ(tableRows(conn.get(), QStringLiteral("Casy")), QStringList()) << text << " into " << column;
        }
    // The same kind of text is accepted here, with or without seconds, so the refusal depends on
    // the column's type and not on the text.
    const QString file = write(QStringLiteral("1;08:30\r\n2;07:05:30\r\n"));
    EXPECT_EQ(TTextImport(*conn, QStringLiteral("Casy")).importFile(file, QStringLiteral("Kod;Hodina")), 2);
    TDataSet d(conn.get());
    d.setSQL(QStringLiteral("select Hodina from Casy order by Kod"));
    d.open();
    QStringList times;
    // Only the time is compared, because the date part of a value from a time column means
    // nothing.
    for (d.first(); !d.eof(); d.next())
        times << d.field(0)->asQDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    EXPECT_EQ(times, (QStringList{QStringLiteral("08:30:00"), QStringLiteral("07:05:30")}));
}

// A text that reads as no finite number is refused, not stored as NULL, as an
// infinity or as what the database wraps it to.
TEST_P(TextImport, TextsOfNoFiniteNumberAreRefused)
{
    const CzechDesktop czech;
    conn->execute(QStringLiteral("create table Cisla (Kod integer not null primary key, Castka numeric(9,2), "
                                 "Podil double precision)"));
    // Each text is tried on a fixed-point and on a floating column. 1e999 is written as a number
    // but exceeds the largest double, about 1.8e308, so its conversion would end in infinity.
    for (const char *column : {"Castka", "Podil"})
        for (const char *text : {"NaN", "nan", "inf", "-Infinity", "1e999", "-1e999"}) {
            const QString file = write(QStringLiteral("1;%1\r\n").arg(QLatin1String(text)));
            try {
                TTextImport(*conn, QStringLiteral("Cisla")).importFile(file, QStringLiteral("Kod;") + QLatin1String(column));
                ADD_FAILURE() << text << " imported into " << column;
            } catch (const TTextImportException &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("není platné číslo"))) << e.what();
            }
            EXPECT_EQ(tableRows(conn.get(), QStringLiteral("Cisla")), QStringList()) << text << " into " << column;
            // The check above does not stop the test. A row wrongly stored would keep key 1 and
            // make the next text fail as a duplicate, hiding its own result.
            conn->execute(QStringLiteral("delete from Cisla"));
        }
}

// A number the column cannot hold stops the import with the column's name,
// nothing of the file stored: not the wrapped amount the server would keep.
TEST_P(TextImport, NumbersTheColumnCannotHoldAreRefused)
{
    const CzechDesktop czech;
    conn->execute(QStringLiteral("create table Cisla (Kod integer not null primary key, Castka numeric(9,2), Pocet smallint)"));
    // numeric(9,2) has seven places before the point, so 9999999.99 is the limit. -10000000 is
    // just past it, and 9999999,995 passes it only once rounded to two places, so the check must
    // follow the rounding. 40000 is above 32767, the most a smallint holds.
    const struct {
        const char *column, *text;
    } cases[] = {{"Castka", "99999999999"}, {"Castka", "-10000000"}, {"Castka", "9999999,995"}, {"Pocet", "40000"}};
    for (const auto &c : cases) {
        if (!firebird() && QLatin1String(c.column) == QLatin1String("Pocet"))
            continue; // SQLite keeps any 64-bit integer
        const QString file = write(QStringLiteral("1;1\r\n2;%1\r\n").arg(QLatin1String(c.text)));
        try {
            TTextImport(*conn, QStringLiteral("Cisla")).importFile(file, QStringLiteral("Kod;") + QLatin1String(c.column));
            ADD_FAILURE() << c.text << " imported into " << c.column;
        } catch (const TTextImportException &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("se do pole „%1“ nevejde").arg(QLatin1String(c.column)), Qt::CaseInsensitive))
                << e.what();
        }
        EXPECT_EQ(tableRows(conn.get(), QStringLiteral("Cisla")), QStringList()) << c.text << " into " << c.column;
    }
}

// Runs every TEST_P of the fixture once on each database; the plain TEST of the field list needs
// none.
INSTANTIATE_TEST_SUITE_P(Db, TextImport, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
