// List exports: text files to the byte by their settings, a restricted user's
// export that leaves unreadable columns out without changing the definition
// given, and a 10,000-row list written to a text file, a spreadsheet and a
// document and read back; a cancelled export of every kind (the XML rowset
// too) that leaves the old file as it was, and a Storno pressed while the
// spreadsheet library writes out its file; the row walk of the data-set mover.

#include "TExportWriter.h"

#include "AnsiCodePage.h"
#include "CzechFormats.h"
#include "DbTestDatabase.h"
#include "ExportDefinition.h"
#include "ScopedFullDisk.h"
#include "SystemErrorText.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TField.h"
#include "THeadlessProgress.h"
#include "TXMLRowset.h"
#include "ZipEntries.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTextLayout>

#include <sys/stat.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

using namespace ExportDefinition;

namespace {

// Fills small tables in a test database, exports them and checks the files byte by byte or as
// separate readers see them. The usual path is a definition from definitionOf, a data set walked
// by a TDataSetMover, a TExportWriter over both, and then fileBytes, xlsxCells, odtCells, readBack
// or readLayout on the result. Selection stands for the rows marked in a grid: a test sets its row
// numbers, counted from 0, and the mover asks for them.
class Selection : public TRowSelection {
public:
    QList<int> rows;
    QList<int> selectedRows() const override { return rows; }
};

// Denies reading one field while the object lives. It installs itself as the program's services
// and leaves none installed when it goes, so it has to outlive the exports it restricts and two of
// them cannot be nested.
class FieldReadDenied : public TBrowserServices {
public:
    explicit FieldReadDenied(QString field) : m_field(std::move(field)) { install(this); }
    ~FieldReadDenied() override { install(nullptr); }
    bool fieldReadRight(const TField &field) const override
    {
        return field.fieldName().compare(m_field, Qt::CaseInsensitive) != 0;
    }

private:
    QString m_field;
};

// A file that cannot be opened gives empty bytes, the same as an empty file, so a comparison with
// a non-empty text also proves that the file exists.
QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes a definition with the columns in the order given; an empty name stands for an empty
// column.
TGConfigurationContainer::Ptr definitionOf(const QStringList &columns)
{
    auto d = TGConfigurationContainer::Create();
    // Must be set before the columns are added, as their order is the order of the export.
    d->setIsUnSortedContainer(true);
    for (const QString &c : columns)
        if (c.isEmpty())
            appendEmptyColumn(*d);
        else
            appendFieldColumn(*d, c);
    return d;
}

// The rows of a statement and the writer that exports them all.
struct ExportedRows {
    // Without a selection the walk covers the whole statement, and the last argument turns the
    // check of read rights on. The mover and the writer are tied to the data set before it has a
    // statement; it is opened in the body.
    ExportedRows(TConnection *connection, const QString &statement)
        : rows(connection), walk(&rows, nullptr), writer(rows, walk, true)
    {
        rows.setSQL(statement);
        rows.open();
    }
    // Must stay the first member: members are made in the order of their declaration, and the two
    // below are built upon this one.
    TDataSet rows;
    TDataSetMover walk;
    TExportWriter writer;
};

// Gives each test the table T with two rows, an open data set in key order and a mover over it.
// The first row has a separator and a line break inside its values, the second has nulls and
// letters outside ASCII.
class ExportWriter : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table T (Kod integer not null primary key, Nazev varchar(10), "
                                     "Datum date, Poznamka varchar(40))"));
        conn->execute(QStringLiteral("insert into T values (1, 'a;b', :d, :p)"),
                      {QDate(2024, 6, 30), QStringLiteral("x\r\ny")});
        conn->execute(QStringLiteral("insert into T values (2, :n, null, null)"), {QStringLiteral("Žluť")});
        data = std::make_unique<TDataSet>(conn.get());
        data->setSQL(QStringLiteral("select * from T order by Kod"));
        data->open();
        // The selection is empty at first and does not matter until a test asks for selected rows
        // only.
        mover = std::make_unique<TDataSetMover>(data.get(), &selection);
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    Selection selection;
    std::unique_ptr<TDataSet> data;
    std::unique_ptr<TDataSetMover> mover;
};

TEST_P(ExportWriter, TextFilesByTheirSettings)
{
    // Widths for the fixed-width case: Kod 3, Nazev 6, Poznamka 4. The date is given none and
    // takes ten characters there.
    data->fieldByName(QStringLiteral("Kod")).setDisplayWidth(3);
    data->fieldByName(QStringLiteral("Nazev")).setDisplayWidth(6);
    data->fieldByName(QStringLiteral("Poznamka")).setDisplayWidth(4);
    struct Case {
        const char *name;
        std::function<void(TGConfigurationContainer &)> settings;
        QByteArray expected;
    } cases[] = {
        {"defaults: ';' between, separators and line breaks in values replaced, Windows-1250",
         [](TGConfigurationContainer &) {},
         toAnsi(u"Kod;Nazev; ;Datum;Poznamka\r\n1;a,b;     ;30/06/2024;x,y\r\n2;Žluť;     ;;\r\n")},
        {"fixed widths: padded and cut, joined by a space, empty columns unpadded",
         [](TGConfigurationContainer &d) {
             // Each value is filled up with "." or cut to its column's width: "1" becomes "1..",
             // the title Poznamka becomes "Pozn". The ';' inside "a;b" stays, as the columns are
             // joined by a blank, but the line break still becomes a comma.
             setBooleanSetting(d, kTextVariableWidths, false);
             setStringSetting(d, kTextFillChar, QStringLiteral("."));
         },
         toAnsi(u"Kod Nazev.   Datum..... Pozn\r\n"
                u"1.. a;b...       30/06/2024 x,y.\r\n"
                u"2.. Žluť..       .......... ....\r\n")},
        {"other separator before and after every line, UTF-8, no titles",
         [](TGConfigurationContainer &d) {
             // Index 4 selects the separator stored in the next setting. Since that is now "|",
             // the ';' in "a;b" is an ordinary character and is kept.
             setIntegerSetting(d, kTextSeparatorIndex, 4);
             setStringSetting(d, kTextOtherSeparator, QStringLiteral("|"));
             setBooleanSetting(d, kTextSeparatorBefore, true);
             setBooleanSetting(d, kTextSeparatorAfter, true);
             setBooleanSetting(d, kTextUTF8, true);
             setBooleanSetting(d, kTextTitles, false);
         },
         QStringLiteral("|1|a;b|     |30/06/2024|x,y|\r\n|2|Žluť|     |||\r\n").toUtf8()},
        {"a tab between, line breaks kept, an empty replacement setting takes its default",
         [](TGConfigurationContainer &d) {
             // Index 0 is the tab.
             setIntegerSetting(d, kTextSeparatorIndex, 0);
             setBooleanSetting(d, kTextReplaceLineBreaks, false);
             d.currentSetString(kTextSeparatorReplacement, QString(), true);
         },
         toAnsi(u"Kod\tNazev\t \tDatum\tPoznamka\r\n1\ta;b\t     \t30/06/2024\tx\r\ny\r\n2\tŽluť\t     \t\t\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The empty name puts a blank column third: one blank in the titles and five in each row,
        // also at fixed widths.
        auto definition = definitionOf({"Kod", "Nazev", "", "Datum", "Poznamka"});
        setIntegerSetting(*definition, kTypeOfExport, ekTextFile);
        c.settings(*definition);
        TExportWriter writer(*data, *mover, true);
        writer.writeTextFile(*definition, file("export.txt"));
        // Compares whole files, so the code page, the line ends and the end of the file are
        // checked together with the values.
        EXPECT_EQ(fileBytes(file("export.txt")), c.expected);
        EXPECT_TRUE(data->eof()) << "the text export leaves the data set after the last row";
    }
}

// One column is denied and one is missing from the data set. The checking writer leaves out both
// and exports Kod alone, working on a copy of the definition.
TEST_P(ExportWriter, RestrictedUserLeavesOutUnreadableColumnsOfACopy)
{
    FieldReadDenied rights(QStringLiteral("Nazev"));
    auto definition = definitionOf({"Kod", "Nazev", "Chybi"});
    TExportWriter checked(*data, *mover, true);
    checked.writeTextFile(*definition, file("export.txt"));
    EXPECT_EQ(fileBytes(file("export.txt")), QByteArray("Kod\r\n1\r\n2\r\n"));
    checked.writeSpreadsheet(*definition, file("export.xlsx"));
    const auto cells = xlsxCells(file("export.xlsx"));
    EXPECT_EQ(cells.value(QStringLiteral("A1")), QStringLiteral("Kod"));
    // The denied column leaves no gap: nothing is written in the place after Kod.
    EXPECT_FALSE(cells.contains(QStringLiteral("B1")));
    EXPECT_EQ(columnCount(*definition), 3) << "the definition given keeps every column";

    // Without the check a column the data set lacks is the data set's error,
    // and the file that was there stays.
    TExportWriter unchecked(*data, *mover, false);
    // With the check off the missing column is no longer dropped, and the failure must come
    // without harm to the file of the first export.
    EXPECT_THROW(unchecked.writeTextFile(*definition, file("export.txt")), TGException);
    EXPECT_EQ(fileBytes(file("export.txt")), QByteArray("Kod\r\n1\r\n2\r\n"));
}

// The rows of an exported workbook or document as openpyxl or odfpy reads
// them: cells "kind|value|shown" apart by tabs; a document's tables each
// begin with "table".
QStringList readBack(const QString &file)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KVORIX_EXPORT_READER), file});
    // Waits up to five minutes, as the large exports are read this way too. A failure comes back
    // as a single row with the reader's error, so the caller's comparison fails and prints the
    // reason.
    if (!reader.waitForFinished(300000) || reader.exitCode() != 0)
        return {QStringLiteral("reader failed: ") + QString::fromUtf8(reader.readAllStandardError())};
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_P(ExportWriter, DateTimesKeepTheirSecondsNumbersTheirScaleAndTextsTheirBlanks)
{
    // Two punches of one minute, an exact number that SQLite keeps as an
    // inexact double, a text with blanks around it.
    conn->execute(QStringLiteral("create table Prichody (Kod integer not null primary key, Cas timestamp, "
                                 "Castka numeric(12,2), Poznamka varchar(30), Karta varchar(6))"));
    conn->execute(QStringLiteral("insert into Prichody values (1, :c, :a, :p, 'AB')"),
                  {QDateTime(QDate(2026, 12, 14), QTime(7, 55, 10)), -0.7899999999999991, QStringLiteral("  odsazený  ")});
    conn->execute(QStringLiteral("insert into Prichody values (2, :c, :a, :p, 'CD')"),
                  {QDateTime(QDate(2026, 12, 14), QTime(7, 55, 40)), 1234.5, QStringLiteral("text")});
    CzechFormats czech;
    // Reads the punches in key order, so the row with the inexact amount comes first in every
    // file.
    ExportedRows punches(conn.get(), QStringLiteral("select * from Prichody order by Kod"));
    TExportWriter &writer = punches.writer;
    auto definition = definitionOf({"Cas", "Castka", "Poznamka", "Karta"});

    // The column's scale of two places decides what is written: -0.7899999999999991 appears as
    // -0,79 and 1234.5 as 1234,50. The blanks around the first note are kept.
    writer.writeTextFile(*definition, file("punches.txt"));
    EXPECT_EQ(fileBytes(file("punches.txt")), toAnsi(u"Cas;Castka;Poznamka;Karta\r\n"
                                                      u"14.12.2026 07:55:10;-0,79;  odsazený  ;AB\r\n"
                                                      u"14.12.2026 07:55:40;1234,50;text;CD\r\n"));
    setBooleanSetting(*definition, kTextVariableWidths, false);
    writer.writeTextFile(*definition, file("fixed.txt"));
    EXPECT_TRUE(fileBytes(file("fixed.txt")).split('\n').value(1).startsWith("14.12.2026 07:55:10 "))
        << "a fixed-width date-time column holds the seconds";

    writer.writeDocument(*definition, file("punches.odt"));
    EXPECT_EQ(readBack(file("punches.odt")),
              (QStringList{"table", "||Cas\t||Castka\t||Poznamka\t||Karta",
                           "||14.12.2026 07:55:10\t||-0,79\t||  odsazený  \t||AB",
                           "||14.12.2026 07:55:40\t||1234,50\t||text\t||CD"}));

    writer.writeSpreadsheet(*definition, file("punches.xlsx"));
    const QStringList sheet = readBack(file("punches.xlsx"));
    ASSERT_EQ(sheet.size(), 3) << sheet.join(u'\n').toStdString();
    // Row 0 holds the titles, so this is the first punch.
    const QStringList first = sheet[1].split(u'\t');
    EXPECT_EQ(first.value(0), QStringLiteral("d|2026-12-14T07:55:10|dd/mm/yyyy hh:mm:ss"));
    // A number with a fraction is a number in the file, under any locale of the machine.
    const auto number = [](const QString &cell) {
        // Answers NaN for a cell that is not a number. NaN equals nothing and is near nothing, so
        // an amount written as text fails both checks below.
        const QStringList parts = cell.split(u'|');
        return parts.value(0) == u"n" ? parts.value(1).toDouble() : qQNaN();
    };
    // A tolerance is used here because the stored value is itself not exactly -0.79; the second
    // amount can be compared exactly.
    EXPECT_NEAR(number(first.value(1)), -0.79, 1e-9) << first.value(1).toStdString();
    EXPECT_EQ(number(sheet[2].split(u'\t').value(1)), 1234.5) << sheet[2].toStdString();
    EXPECT_EQ(first.value(2), QStringLiteral("s|  odsazený  |General"));
    EXPECT_EQ(first.value(3), QStringLiteral("s|AB|General"));
}

// Characters Windows-1250 cannot hold are written as "?", and the writer
// counts them for the user (a pair of surrogates is one character); UTF-8
// holds them all.
TEST_P(ExportWriter, ATextFileCountsTheCharactersItsCodePageCannotHold)
{
    // A name stored decomposed (each accent after its letter) is held whole.
    const QString decomposed = QStringLiteral("Dvořáková").normalized(QString::NormalizationForm_D);
    conn->execute(QStringLiteral("insert into T values (3, :n, null, :p)"),
                  {QStringLiteral("Ωmega €"), QStringLiteral("úsměv 😀 ∑ ") + decomposed});
    // The row was added through the connection while the data set was open, so it has to be read
    // again.
    data->refresh();
    auto definition = definitionOf({"Kod", "Nazev", "Poznamka"});
    TExportWriter writer(*data, *mover, true);
    writer.writeTextFile(*definition, file("export.txt"));
    // The omega, the emoji and the sum sign become one "?" each, while the euro sign exists in
    // Windows-1250 and stays. The decomposed name must come out with its accented letters whole.
    EXPECT_TRUE(fileBytes(file("export.txt")).endsWith(toAnsi(u"3;?mega €;úsměv ? ? Dvořáková\r\n")))
        << fileBytes(file("export.txt")).toStdString();
    // Three characters are lost; the emoji takes two UTF-16 units and counts once.
    EXPECT_EQ(writer.unheldCharacters(), 3);
    setBooleanSetting(*definition, kTextUTF8, true);
    writer.writeTextFile(*definition, file("export.txt"));
    // The same writer starts its count anew with each export.
    EXPECT_EQ(writer.unheldCharacters(), 0);
    EXPECT_TRUE(fileBytes(file("export.txt")).endsWith(QStringLiteral("3;Ωmega €;úsměv 😀 ∑ Dvořáková\r\n").toUtf8()));
}

// The 1900 date system of a workbook counts a 29 February 1900 that never
// was: a day of January or February 1900 is one less than the days since
// 30 December 1899, and reads back as itself. Days before 1900 have no
// number in it and stay text.
TEST_P(ExportWriter, SpreadsheetWritesTheDaysOf1900AsDates)
{
    conn->execute(QStringLiteral("create table Dny (Kod integer not null primary key, Den date, Kdy timestamp)"));
    // Both sides of the gap: 1 January 1900 is 2 days after 30 December 1899 and has the number 1,
    // 28 February is 60 days and has 59, 1 March is 61 days and has 61. The last day lies before
    // the system begins.
    const QDate days[] = {QDate(1900, 1, 1), QDate(1900, 2, 28), QDate(1900, 3, 1), QDate(1899, 12, 31)};
    for (int i = 0; i < 4; ++i)
        conn->execute(QStringLiteral("insert into Dny values (:k, :d, :t)"),
                      {i, days[i], QDateTime(days[i], QTime(7, 30, 15))});
    CzechFormats czech;
    ExportedRows rows(conn.get(), QStringLiteral("select * from Dny order by Kod"));
    rows.writer.writeSpreadsheet(*definitionOf({"Den", "Kdy"}), file("dny.xlsx"));
    const QStringList sheet = readBack(file("dny.xlsx"));
    // The titles and four days.
    ASSERT_EQ(sheet.size(), 5) << sheet.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString day = days[i].toString(Qt::ISODate);
        // Both cells of a row show the same day, the first without a time and the second with the
        // time stored for it.
        EXPECT_EQ(sheet[i + 1], QStringLiteral("d|%1T00:00:00|dd/mm/yyyy\td|%1T07:30:15|dd/mm/yyyy hh:mm:ss").arg(day));
    }
    // The day of 1899 keeps the look of the Czech formats but is a text with the General format.
    EXPECT_EQ(sheet[4], QStringLiteral("s|31.12.1899|General\ts|31.12.1899 07:30:15|General"));
}

// Writes one large table in three formats and computes every expected value again from the row's
// number, so a lost, doubled or shifted row is found wherever it is.
TEST_P(ExportWriter, TenThousandRowsReadBackInEveryFormat)
{
    // Every fifth name has a second line, every seventh date and every
    // eleventh number is NULL.
    conn->execute(QStringLiteral("create table Velka (Kod integer not null primary key, Nazev varchar(40), "
                                 "Datum date, Hodiny double)"));
    // A recursive query makes all rows in one statement. Row 5 is the first with a second line,
    // row 7 the first without a date and row 11 the first without a number. The days run over the
    // 366 days of 2024 and then start again.
    conn->execute(QStringLiteral(
        "insert into Velka with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
        "select i, 'Řádek ' || i || case when i % 5 = 0 then char(13, 10) || 'druhý řádek' else '' end, "
        "case when i % 7 = 0 then null else strftime('%Y-%m-%d 00:00:00.000', '2024-01-01', '+' || (i % 366) || "
        "' days') end, case when i % 11 = 0 then null else i / 4.0 end from n"));
    CzechFormats czech;
    TDataSet big(conn.get());
    big.setSQL(QStringLiteral("select * from Velka order by Kod"));
    big.open();
    big.fieldByName(QStringLiteral("Nazev")).setDisplayLabel(QStringLiteral("Název"));
    TDataSetMover walk(&big, nullptr);
    TExportWriter writer(big, walk, true);
    // The definition's order, not the table's, with an empty column between.
    auto definition = definitionOf({"Nazev", "", "Kod", "Datum", "Hodiny"});
    const int rows = 10000;
    // These functions repeat the rules of the insert for row i. An invalid date or an empty text
    // stands for a null.
    const auto name = [](int i) {
        return QStringLiteral("Řádek %1").arg(i) + (i % 5 == 0 ? QStringLiteral("\r\ndruhý řádek") : QString());
    };
    const auto date = [](int i) { return i % 7 == 0 ? QDate() : QDate(2024, 1, 1).addDays(i % 366); };
    // The default six digits are enough for every quarter up to 2500, such as 2499.75, and zeros
    // at the end are dropped, so row 4 gives "1".
    const auto hours = [](int i) { return i % 11 == 0 ? QString() : QString::number(i / 4.0); };
    const auto czechNumber = [&](int i) { return hours(i).replace(u'.', u','); };

    // The text file: line breaks replaced, dates and numbers in the same (Czech) way.
    writer.writeTextFile(*definition, file("big.txt"));
    const QList<QByteArray> lines = fileBytes(file("big.txt")).split('\n');
    // Checked before the loop below, which takes lines by their number.
    ASSERT_EQ(lines.size(), rows + 2); // the title line, the rows, nothing after the last line end
    EXPECT_EQ(lines[0], toAnsi(u"Název; ;Kod;Datum;Hodiny\r"));
    int wrong = 0;
    for (int i = 1; i <= rows; ++i) {
        // Row 5 should read "Řádek 5,druhý řádek;     ;5;06.01.2024;1,25". The carriage return
        // remains at the end because the file was split at line feeds only.
        const QString expected = QString(name(i)).replace(QStringLiteral("\r\n"), QStringLiteral(",")) + QStringLiteral(";     ;")
            + QString::number(i) + u';' + date(i).toString(QStringLiteral("dd.MM.yyyy")) + u';' + czechNumber(i)
            + u'\r';
        // Wrong rows are counted and reported once, not with a message for each of ten thousand
        // rows.
        wrong += lines[i] != toAnsi(expected);
    }
    EXPECT_EQ(wrong, 0) << lines[5].constData();

    // The spreadsheet: texts with their line breaks, numbers and dates as numbers, NULLs empty.
    setStringSetting(*definition, kExcelStartColumn, QStringLiteral("C"));
    // With the start at C5 the titles stand in row 5 and row i of the table in row 5 + i.
    setStringSetting(*definition, kExcelStartRow, QStringLiteral("5"));
    // A row in the middle, so that a return to the first or the last row would be noticed.
    big.setRecNo(17);
    writer.writeSpreadsheet(*definition, file("big.xlsx"));
    EXPECT_EQ(big.recNo(), 17) << "the spreadsheet export returns to the row it started from";
    const auto cells = xlsxCells(file("big.xlsx"));
    EXPECT_EQ(cells.value(QStringLiteral("C5")), QStringLiteral("Název"));
    EXPECT_EQ(cells.value(QStringLiteral("E5")), QStringLiteral("Kod"));
    // Nothing may be written to the left of the start column.
    EXPECT_FALSE(cells.contains(QStringLiteral("B5")));
    wrong = 0;
    for (int i = 1; i <= rows; ++i) {
        const QString row = QString::number(5 + i);
        // A workbook keeps a date as a day number counted from 30 December 1899 for days after
        // February 1900: row 1, with 2 January 2024, gives 45293.
        const QString serial = date(i).isValid() ? QString::number(QDate(1899, 12, 30).daysTo(date(i))) : QString();
        // Column D belongs to the empty column of the definition and is not compared. A null must
        // read as an empty text, which is also what a missing cell gives.
        wrong += cells.value(u'C' + row) != name(i) || cells.value(u'E' + row) != QString::number(i)
            || cells.value(u'F' + row) != serial || cells.value(u'G' + row) != hours(i);
    }
    EXPECT_EQ(wrong, 0);
    // The last row is 5 + 10000, so the row after it must be empty.
    EXPECT_FALSE(cells.contains(QStringLiteral("C%1").arg(6 + rows)));

    // The document: a table a page, each beginning with the heading row; a
    // line break stays inside its cell, and a row of two lines takes the
    // height of two on the page.
    writer.writeDocument(*definition, file("big.odt"));
    EXPECT_EQ(zipEntry(file("big.odt"), "mimetype"), QByteArray("application/vnd.oasis.opendocument.text"));
    // The tables of all pages in one list of rows; a heading row marks where each new table
    // begins.
    QList<QList<OdtCell>> table = odtCells(file("big.odt"));
    const QList<OdtCell> heading{{"", "", "Název"}, {"", "", ""}, {"", "", "Kod"}, {"", "", "Datum"}, {"", "", "Hodiny"}};
    // A4 less its margins is 26.7 cm: a row of one line takes 0.65 cm, each
    // further line 0.5 cm.
    QList<QList<OdtCell>> body;
    // One height in centimetres for each table, added up row by row.
    QList<double> heights;
    for (const QList<OdtCell> &row : table) {
        if (row == heading) {
            // A heading opens a new table and is not a data row, but its own height is added below
            // like any other.
            heights.append(0);
        } else {
            ASSERT_FALSE(heights.isEmpty()) << "the first table begins with the heading";
            body.append(row);
        }
        heights.last() += 0.65 + 0.5 * row[0].text.count(u'\n');
    }
    // A second reader must find as many tables as there are headings.
    EXPECT_EQ(readBack(file("big.odt")).count(QStringLiteral("table")), heights.size()) << "as odfpy reads it";
    for (qsizetype t = 0; t < heights.size(); ++t) {
        EXPECT_LE(heights[t], 26.7) << "table " << t + 1 << " fits its page";
        // The highest possible row takes 1.15 cm. A table that is followed by another must
        // therefore leave less than that free, or the next row would have fitted.
        if (t + 1 < heights.size())
            EXPECT_GT(heights[t], 26.7 - 1.15) << "table " << t + 1 << " fills its page";
    }
    ASSERT_EQ(body.size(), rows);
    const OdtCell none;
    wrong = 0;
    for (int i = 1; i <= rows; ++i) {
        // The same values as in the text file, except that the line break stays, as a single line
        // feed. Nulls and the empty column are cells without content.
        const QList<OdtCell> expected{
            {"", "", QString(name(i)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
            none,
            {"", "", QString::number(i)},
            date(i).isValid() ? OdtCell{"", "", date(i).toString("dd.MM.yyyy")} : none,
            hours(i).isEmpty() ? none : OdtCell{"", "", czechNumber(i)},
        };
        // Every wrong row is counted, but only the first is printed in detail.
        if (body[i - 1] != expected && wrong++ == 0)
            ADD_FAILURE() << "row " << i << ": " << body[i - 1][0].text.toStdString() << " | "
                          << body[i - 1][3].text.toStdString() << " | " << body[i - 1][4].text.toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

// The layout of an export as its reader sees it: the columns' widths (a
// document's in centimetres, a workbook's in characters) per table, and a
// document's font.
struct ExportLayout {
    // The family and the size come from the reader's "font" line; without such a line they stay
    // empty and 0.
    QString fontFamily;
    double fontPt = 0;
    // One list for each table, with a width for each column and 0 where the file states none.
    QList<QList<double>> tables;
};

// Runs the reader in its layout mode and turns its lines into an ExportLayout: a line
// "font|family|size" gives the font, any other line gives the column widths of one table.
ExportLayout readLayout(const QString &file)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KVORIX_EXPORT_READER), QStringLiteral("--layout"), file});
    ExportLayout layout;
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << reader.readAllStandardError().toStdString();
        // An empty layout has the font size 0, which checkCellsHoldTheirValues refuses, so the
        // failure does not go unnoticed there.
        return layout;
    }
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("font|"))) {
            layout.fontFamily = line.section(u'|', 1, 1);
            layout.fontPt = line.section(u'|', 2, 2).remove(QStringLiteral("pt")).toDouble();
            continue;
        }
        QList<double> widths;
        // The first part of the line is not a width and is skipped.
        for (const QString &w : line.split(u'\t').mid(1))
            widths << (w == u"-" ? 0 : w.toDouble());
        layout.tables << widths;
    }
    return layout;
}

// The program writes documents with its windows up: the values are measured
// in the document's font as this computer has it.
struct WithFonts {
    WithFonts()
    {
        // Static because Qt keeps references to argc and argv for the whole life of the
        // application object.
        static int argc = 1;
        static char name[] = "browsers_core_tests";
        static char *argv[] = {name, nullptr};
        // Qt allows one application object at a time, so an existing one is used. One made here
        // goes away with this struct.
        if (!QCoreApplication::instance())
            app.emplace(argc, argv);
    }
    std::optional<QGuiApplication> app;
};

// How a document's cell must hold its value: on one line, each word on one
// line (a text wrapping between its words or after a hyphen), or as it can (a
// word too long for any page).
enum class Holds { Whole, Words, Any };

// Checks each cell of a document written with a heading against what its
// column must hold, laid out by Qt in the document's font at the width the
// cell leaves its text (the column less its padding and frame); answers the
// number of cells checked.
int checkCellsHoldTheirValues(const QString &odt, const QList<Holds> &holds)
{
    const ExportLayout layout = readLayout(odt);
    EXPECT_EQ(layout.fontFamily, QStringLiteral("Liberation Sans"));
    // The size is a divisor in the conversions below and must be above zero.
    if (layout.fontPt <= 0) {
        ADD_FAILURE() << "no font";
        return 0;
    }
    const QStringList cells = readBack(odt);
    EXPECT_EQ(cells.count(QStringLiteral("table")), layout.tables.size());
    // In units of a thousandth of an em.
    QFont font(layout.fontFamily);
    // One em is a thousand pixels here, fine enough that rounding to whole pixels hardly changes a
    // width.
    font.setPixelSize(1000);
    // Centimetres to points, then to thousandths of an em of the document's font: 2.54 cm are 72
    // points, and at 10 points that is 7200 units.
    const auto cm = [&](double centimetres) { return centimetres / 2.54 * 72 / layout.fontPt * 1000; };
    // Answers the number of lines a text takes at a width. More than one means that it does not
    // fit.
    const auto lines = [&](const QString &text, double width) {
        QTextLayout laid(text, font);
        QTextOption option;
        // Lets even a single long word break. Without it such a word would run over the edge as
        // one line and be counted as fitting.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        laid.setTextOption(option);
        laid.beginLayout();
        int count = 0;
        // Each line needs its width before the next is made, because the width decides where the
        // next one begins.
        for (QTextLine line = laid.createLine(); line.isValid(); line = laid.createLine(), ++count)
            line.setLineWidth(width);
        laid.endLayout();
        return count;
    };
    // No table is open until the first "table" row has been read.
    int table = -1, checked = 0;
    for (const QString &row : cells) {
        if (row == u"table") {
            ++table;
            double sum = 0;
            for (double w : layout.tables.value(table))
                sum += w;
            // The page lies on its side: A4 is 29.7 cm wide that way, less its margins 26.7 cm.
            // The hundredth allows for rounding.
            EXPECT_LE(sum, 26.7 + 0.01) << "the table fits the page's width";
            continue;
        }
        if (table < 0 || table >= layout.tables.size()) {
            ADD_FAILURE() << "a row outside the tables";
            return checked;
        }
        const QStringList values = row.split(u'\t');
        EXPECT_EQ(values.size(), holds.size());
        for (int i = 0; i < values.size() && i < holds.size(); ++i) {
            // Takes everything after the second bar, so a bar inside the shown text would not cut
            // it.
            const QString text = values[i].section(u'|', 2);
            // The room left for the text: the column less 0.05 cm of padding and a frame of half a
            // point on either side. A column of 2 cm at 10 points leaves about 5286 units.
            const double inner = cm(layout.tables[table][i] - 2 * 0.05) - 2 * (0.5 / layout.fontPt * 1000);
            SCOPED_TRACE(text.toStdString());
            if (holds[i] == Holds::Whole) {
                EXPECT_EQ(lines(text, inner), 1) << "column " << i;
            } else if (holds[i] == Holds::Words) {
                // Words part at blanks, and after a hyphen that a letter follows.
                static const QRegularExpression between(QStringLiteral("\\s+|(?<=-)(?=\\p{L})"));
                // Each word is laid out alone: if every one fits a line of its own, the text can
                // wrap without breaking a word.
                for (const QString &word : text.split(between, Qt::SkipEmptyParts))
                    EXPECT_EQ(lines(word, inner), 1) << "column " << i;
            }
            // The count lets the caller prove that every expected cell was met; a document without
            // rows would otherwise pass.
            ++checked;
        }
    }
    return checked;
}

// Checks both that the table stays within the page and that the narrowing falls on the texts which
// can wrap, while dates, moments and numbers stay on one line.
TEST_P(ExportWriter, DocumentColumnsHoldTheirLongestValuesWhole)
{
    WithFonts fonts;
    // Ten columns that need more than a page is wide: a date, a moment and
    // numbers among long texts that must wrap.
    conn->execute(QStringLiteral("create table Siroka (Kod integer not null primary key, Prijmeni varchar(30), "
                                 "Jmeno varchar(20), Narozen date, Prichod timestamp, Castka numeric(12,2), "
                                 "Hodiny double, Stredisko varchar(30), Poznamka varchar(200), Karta varchar(20))"));
    // Long and short surnames take turns, and every third amount is a small negative one, so the
    // width of a column has to follow its longest value and not its first.
    for (int i = 1; i <= 12; ++i)
        conn->execute(QStringLiteral("insert into Siroka values (:k, :p, 'Jaroslava', :n, :t, :c, :h, :s, :z, :a)"),
                      {i, i % 2 ? QStringLiteral("Dvořáková-Procházková") : QStringLiteral("Novák"),
                       QDate(1980 + i, i, 28), QDateTime(QDate(2026, 12, i), QTime(7, 55, 10)),
                       i % 3 ? 1234567.89 * i : -48.5, 10.0 / 3 * i, QStringLiteral("Výroba a údržba strojů"),
                       QStringLiteral("Přišel dříve kvůli inventuře skladu, odešel později po dohodě s vedoucím "
                                      "směny; přesčas schválen dodatečně ředitelem závodu."),
                       QStringLiteral("0012345678%1").arg(i)});
    CzechFormats czech;
    ExportedRows wide(conn.get(), QStringLiteral("select * from Siroka order by Kod"));
    const QStringList names{"Kod", "Prijmeni", "Jmeno", "Narozen", "Prichod", "Castka", "Hodiny", "Stredisko",
                            "Poznamka", "Karta"};
    // The columns whose values never break, and the texts that break between words alone.
    const Holds W = Holds::Whole, T = Holds::Words;
    wide.writer.writeDocument(*definitionOf(names), file("siroka.odt"));
    // The wrapped remarks take more than a page: a table a page, each with its heading.
    const QStringList cells = readBack(file("siroka.odt"));
    const qsizetype tables = cells.count(QStringLiteral("table"));
    EXPECT_GT(tables, 1);
    // The heading is repeated in each table and checked there too, so the cells are twelve rows
    // plus one heading a table, times the ten columns.
    EXPECT_EQ(checkCellsHoldTheirValues(file("siroka.odt"), {W, T, T, W, W, W, W, T, T, T}), (12 + tables) * names.size())
        << "the headings and the rows";
    // Row 1 as written: born on 28 January 1981, with an amount that is not a multiple of three's
    // and so the full 1234567,89.
    EXPECT_TRUE(cells.join(u'\n').contains(QStringLiteral("||28.01.1981\t||01.12.2026 07:55:10\t||1234567,89")));
}

// A text that cannot break between words (a long name, a path, an e-mail)
// gives way alone: dates, times, numbers and the short texts beside it keep
// the width their values need.
TEST_P(ExportWriter, ALongWordBreaksAloneNeverADateATimeOrANumber)
{
    WithFonts fonts;
    conn->execute(QStringLiteral("create table Dlouha (Kod integer not null primary key, Jmeno varchar(80), "
                                 "RC varchar(10), Narozen date, Prichod timestamp, Cas time, Castka numeric(12,2), "
                                 "Cesta varchar(120), Email varchar(80))"));
    // Sixty letters without a blank, cut from a repeated name, so there is no place between words
    // to wrap it.
    const QString longName = QStringLiteral("Hrabětová").repeated(7).left(60);
    // Only row 3 has the long name, while the path and the address are long in every row. Both
    // places of the short code take the row's number, giving ten digits.
    for (int i = 1; i <= 6; ++i)
        conn->execute(QStringLiteral("insert into Dlouha values (:k, :j, :r, :n, :t, :c, :a, :p, :e)"),
                      {i, i == 3 ? longName : QStringLiteral("Eva"), QStringLiteral("75439800%1%1").arg(i),
                       QDate(2026, 1, 2), QDateTime(QDate(2026, 1, 2), QTime(5, 11, 3)), QTime(5, 11, 3),
                       -9604.05 * i,
                       QStringLiteral("/home/dochazka/exporty/%1/prehled-dochazky-za-prosinec.odt").arg(i),
                       QStringLiteral("jaroslava.dvorakova-prochazkova%1@strojirny-vychod.example").arg(i)});
    CzechFormats czech;
    ExportedRows rows(conn.get(), QStringLiteral("select * from Dlouha order by Kod"));
    const QStringList names{"Kod", "Jmeno", "RC", "Narozen", "Prichod", "Cas", "Castka", "Cesta", "Email"};
    // The long name, the path and the address may break as they can; every other column has to
    // keep its values on one line, the short code included.
    const Holds W = Holds::Whole, A = Holds::Any;
    rows.writer.writeDocument(*definitionOf(names), file("dlouha.odt"));
    // Six rows and one heading: this document has a single table.
    EXPECT_EQ(checkCellsHoldTheirValues(file("dlouha.odt"), {W, A, W, W, W, W, W, A, A}), 7 * names.size());
    EXPECT_TRUE(readBack(file("dlouha.odt")).join(u'\n').contains(QStringLiteral("||02.01.2026\t||02.01.2026 05:11:03")));
}

// The text of a document as the word processor lays it out: converted to PDF
// by LibreOffice (a profile of its own), read by pdftotext with its layout.
QString renderedText(const QString &odt)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // A missing LibreOffice is a failure and not a skip, so the check of the layout cannot drop
    // out silently.
    if (office.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is missing: setup.sh --tests installs it";
        return {};
    }
    // With a profile of its own the conversion is not handed over to a LibreOffice that is already
    // running for the same user.
    QTemporaryDir profile;
    const QString out = QFileInfo(odt).absolutePath();
    QProcess convert;
    convert.setStandardInputFile(QProcess::nullDevice());
    convert.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                           QStringLiteral("--outdir"), out, odt});
    // Three minutes for a start with a new, empty profile. After a timeout the process is still
    // running and is ended here.
    if (!convert.waitForFinished(180000) || convert.exitCode() != 0) {
        convert.kill();
        ADD_FAILURE() << "LibreOffice failed: " << convert.readAllStandardError().toStdString();
        return {};
    }
    // LibreOffice names the result after the document, so dochazka.odt gives dochazka.pdf in the
    // same folder.
    const QString pdf = out + u'/' + QFileInfo(odt).completeBaseName() + QStringLiteral(".pdf");
    QProcess text;
    // The dash sends the text to the standard output, from where it is read below.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(60000) || text.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed";
        return {};
    }
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The attendance list with all its fields on A4 landscape: more than the
// page holds. A short text (a birth number, a card code) and every date and
// time stay whole, whatever the titles (the program's or the database's
// names) and the notes: the titles and the long texts give way.
TEST_P(ExportWriter, AShortTextKeepsItsLineWhereTheLongOnesGiveWay)
{
    if (firebird())
        GTEST_SKIP() << "the layout of a document does not depend on the database; one office run is enough";
    WithFonts fonts;
    conn->execute(QStringLiteral(
        "create table Dochazka (DatumCasOperace timestamp, RC varchar(15), OsobniCislo varchar(15), "
        "DatumNastupu timestamp, KodOperace varchar(10), OperacePopis varchar(30), Terminal varchar(10), "
        "Karta varchar(25), VlozenoManualne smallint, ManualneVlozenoPopis varchar(10), Uzivatel varchar(25), "
        "Jmeno varchar(30), Prijmeni varchar(30), Titul varchar(15), Poznamka varchar(80))"));
    const QStringList names{"Kateřina", "Jan", "Bohumila", "Přemysl"};
    const QStringList surnames{"Procházková", "Novák", "Dvořáková-Horáková", "Šťastný"};
    // Two digits of the row's number go in twice: row 7 gives 645507/1007. The slash is a place
    // where a word processor might break the number.
    const auto birthNumber = [](int i) { return QStringLiteral("6455%1/10%2").arg(i % 100, 2, 10, QLatin1Char('0')).arg(i % 100, 2, 10, QLatin1Char('0')); };
    // Row 7 gives 0A05C02807, ten characters without a blank or a hyphen.
    const auto card = [](int i) { return QStringLiteral("0A05C028%1").arg(i % 100, 2, 10, QLatin1Char('0')); };
    conn->beginTransaction();
    for (int i = 0; i < 40; ++i)
        conn->execute(QStringLiteral("insert into Dochazka values (:d, :r, :o, :n, :k, :p, :t, :c, 0, 'Ne', :u, "
                                     ":j, :s, :ti, :z)"),
                      {QDateTime(QDate(2026, 11, 1 + i % 28), QTime(7, i, 5)), birthNumber(i),
                       QString::number(100 + i), QDateTime(QDate(2015, 1, 1), QTime(0, 0)), QString::number(i % 4),
                       i % 2 ? QStringLiteral("Příchod") : QStringLiteral("Odchod na oběd"), QStringLiteral("T1"),
                       card(i), QStringLiteral("NOVAK"), names[i % 4], surnames[i % 4],
                       i % 3 ? QString() : QStringLiteral("Ing."),
                       i % 5 ? QString()
                             : QStringLiteral("Přišel dříve kvůli inventuře skladu, odešel po dohodě s vedoucím")});
    conn->commit();
    // The field's name and the title the program shows for it. The names alone, such as
    // ManualneVlozenoPopis, are longer single words than many of the titles.
    const std::pair<const char *, const char *> labels[] = {
        {"DatumCasOperace", "Datum a čas"},  {"RC", "Rodné číslo"},
        {"OsobniCislo", "Osobní číslo"},      {"DatumNastupu", "Datum nástupu"},
        {"KodOperace", "Kód operace"},        {"OperacePopis", "Operace"},
        {"Terminal", "Terminál"},             {"Karta", "Číslo karty/čipu"},
        {"VlozenoManualne", "Vloženo manuálně (kód)"}, {"ManualneVlozenoPopis", "Vloženo manuálně"},
        {"Uzivatel", "Uživatel"},             {"Jmeno", "Jméno"},
        {"Prijmeni", "Příjmení"},             {"Titul", "Titul"},
        {"Poznamka", "Poznámka"}};
    // The program's titles and the database's names fit at the usual type;
    // five columns more, only at a smaller one.
    struct Case {
        const char *name;
        // Whether the headings are the program's titles or the names of the fields.
        bool programTitles;
        // Further fields put after the fifteen of the list; the statement below offers them under
        // other names.
        QStringList more;
        bool smallerType;
    };
    const Case cases[] = {
        {"dochazka.odt", true, {}, false},
        {"dochazka-nazvy.odt", false, {}, false},
        {"dochazka-vice.odt", true, {"RC2", "Karta2", "Kdy2", "Cislo2", "Titul2"}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Repeats five columns under new names, so the wider case needs no second table. The cases
        // without them simply do not name them in the definition.
        ExportedRows rows(conn.get(), QStringLiteral("select d.*, d.RC as RC2, d.Karta as Karta2, d.DatumCasOperace "
                                                     "as Kdy2, d.OsobniCislo as Cislo2, d.Titul as Titul2 from "
                                                     "Dochazka d order by d.RC"));
        QStringList columns;
        for (const auto &[field, label] : labels) {
            if (c.programTitles)
                rows.rows.fieldByName(QLatin1String(field)).setDisplayLabel(QString::fromUtf8(label));
            // The definition follows the order of labels, with or without the titles.
            columns << QLatin1String(field);
        }
        CzechFormats czech;
        const QString name = file(c.name);
        rows.writer.writeDocument(*definitionOf(columns + c.more), name);
        const double pt = readLayout(name).fontPt;
        if (c.smallerType) {
            // Narrowing the columns is not enough for twenty of them: the type gets smaller than
            // the usual 10 points but stays readable at 7 or more.
            EXPECT_GE(pt, 7);
            EXPECT_LT(pt, 10);
        } else {
            EXPECT_EQ(pt, 10);
        }
        const QString text = renderedText(name);
        ASSERT_FALSE(text.isEmpty());
        // A value that the page breaks over two lines comes out of the PDF as two words, so only
        // an unbroken one is found here whole.
        QSet<QString> words;
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            words << word;
        QStringList broken;
        // Recomputes the birth number, the card and the date of every row; row 0 gives 01.11.2026.
        // Days repeat after 28 rows, which does no harm in a set.
        for (int i = 0; i < 40; ++i)
            for (const QString &value : {birthNumber(i), card(i),
                                         QStringLiteral("%1.11.2026").arg(1 + i % 28, 2, 10, QLatin1Char('0'))})
                if (!words.contains(value))
                    broken << value;
        // Names the broken values and shows the beginning of the page as it was laid out.
        EXPECT_TRUE(broken.isEmpty()) << broken.join(u' ').toStdString() << "\n" << text.left(3000).toStdString();
    }
}

// ExportedRows has no grid, so formats and widths can come only from the fields and their values.
TEST_P(ExportWriter, SpreadsheetWithoutAGridShowsItsValuesAndTheColumnsDecimalPlaces)
{
    conn->execute(QStringLiteral("create table Platby (Kod integer not null primary key, Datum date, "
                                 "Cas timestamp, Castka numeric(12,2), Popis varchar(60))"));
    conn->execute(QStringLiteral("insert into Platby values (1, :d, :t, 1234567.89, 'Záloha na mzdu za prosinec')"),
                  {QDate(2026, 12, 14), QDateTime(QDate(2026, 12, 14), QTime(7, 55, 10))});
    conn->execute(QStringLiteral("insert into Platby values (2, :d, :t, -48.5, 'Oběd')"),
                  {QDate(2026, 12, 15), QDateTime(QDate(2026, 12, 15), QTime(12, 0, 0))});
    ExportedRows payments(conn.get(), QStringLiteral("select * from Platby order by Kod"));
    payments.writer.writeSpreadsheet(*definitionOf({"Kod", "Datum", "Cas", "Castka", "Popis"}), file("platby.xlsx"));

    const QStringList sheet = readBack(file("platby.xlsx"));
    ASSERT_EQ(sheet.size(), 3) << sheet.join(u'\n').toStdString();
    // The value is kept as a plain number and the format carries the two places, so -48.5 is shown
    // as -48.50.
    EXPECT_EQ(sheet[1].split(u'\t').value(3), QStringLiteral("n|1234567.89|#,##0.00"));
    EXPECT_EQ(sheet[2].split(u'\t').value(3), QStringLiteral("n|-48.5|#,##0.00"));
    // Wide enough for what the cells show: "14.12.2026", "14.12.2026 07:55:10",
    // "1 234 567,89", the longest text.
    const ExportLayout layout = readLayout(file("platby.xlsx"));
    ASSERT_EQ(layout.tables.size(), 1);
    // The least widths in characters: the title Kod 3, a date 10, a moment 19, the grouped amount
    // 12 and the longest text 26.
    const QList<double> least{3, 10, 19, 12, 26};
    ASSERT_EQ(layout.tables[0].size(), least.size());
    for (int i = 0; i < least.size(); ++i)
        EXPECT_GE(layout.tables[0][i], least[i]) << "column " << i;
}

TEST_P(ExportWriter, EveryFormatWritesItsFileWithTheUsualPermissions)
{
    // Fonts and colours asked for without a grid to take them from: the
    // workbook is written without them and the export succeeds.
    auto definition = definitionOf({"Kod", "Nazev"});
    setBooleanSetting(*definition, kExcelFontsAndColors, true);
    // Fixes the mask for the whole process, so the expected permissions do not depend on the
    // machine; the previous mask is put back after the exports.
    const mode_t mask = ::umask(0022);
    TExportWriter writer(*data, *mover, true);
    for (const char *name : {"old.txt", "old.xlsx", "old.odt"}) {
        SCOPED_TRACE(name);
        const QString target = file(name);
        if (target.endsWith(QLatin1String(".txt")))
            writer.writeTextFile(*definition, target);
        else if (target.endsWith(QLatin1String(".xlsx")))
            EXPECT_NO_THROW(writer.writeSpreadsheet(*definition, target));
        else
            writer.writeDocument(*definition, target);
        EXPECT_GT(QFile(target).size(), 3);
        // A file that begins as a temporary one is usually readable by its owner alone. An export
        // that kept those permissions would fail here, as the mask 0022 lets the group and others
        // read.
        EXPECT_EQ(QFile(target).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::ReadOther | QFileDevice::ReadGroup)
            << "a new export follows the umask like any other file";
    }
    EXPECT_EQ(xlsxCells(file("old.xlsx")).value(QStringLiteral("A2")), QStringLiteral("1"));
    ::umask(mask);
    // With hidden files counted the number must stay the same, so no hidden file was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).size(),
              QDir(dir.path()).entryList(QDir::Files).size())
        << "no temporary file is left beside the exports";
}

// Runs every kind of export three times: cancelled at the first row, cancelled on the way, and to
// its end. Each run starts with an old file in place and checks the result, the file, the current
// row and both folders.
TEST_P(ExportWriter, StornoLeavesTheOldFileAndAWholeExportFillsTheBar)
{
    // Rows 3 to 60 beside the two of the fixture, so that a cancel at row 5 comes well before the
    // end.
    conn->execute(QStringLiteral("insert into T with recursive n(i) as (select 3 union all select i + 1 from n "
                                 "where i < 60) select i, 'Řádek ' || i, null, null from n"));
    // Opened again to read the new rows.
    data->close();
    data->open();
    auto definition = definitionOf({"Kod", "Nazev"});
    using Run = std::function<bool(TExportWriter &, const QString &, TAbstractProgress *)>;
    struct Case {
        const char *name;
        const char *file;
        // Answers whether the file was written; false means a cancelled export.
        Run run;
        bool returnsToRow; // the text export stays on the last row exported
    } cases[] = {
        {"text file", "old.txt",
         [&](TExportWriter &w, const QString &f, TAbstractProgress *p) { return w.writeTextFile(*definition, f, p); },
         false},
        {"spreadsheet", "old.xlsx",
         [&](TExportWriter &w, const QString &f, TAbstractProgress *p) {
             return w.writeSpreadsheet(*definition, f, p);
         },
         true},
        {"spreadsheet with fitted widths (two passes)", "old.xlsx",
         [&](TExportWriter &w, const QString &f, TAbstractProgress *p) {
             // A definition of its own, so the setting does not reach the plain spreadsheet case,
             // which shares the other one.
             auto fitted = definitionOf({"Kod", "Nazev"});
             setBooleanSetting(*fitted, kExcelFitWidths, true);
             return w.writeSpreadsheet(*fitted, f, p);
         },
         true},
        {"document", "old.odt",
         [&](TExportWriter &w, const QString &f, TAbstractProgress *p) { return w.writeDocument(*definition, f, p); },
         true},
        {"XML rowset", "old.xml",
         [&](TExportWriter &, const QString &f, TAbstractProgress *p) { return saveDataSetToXML(*data, f, p); },
         true},
    };
    // The names of the files in a folder, hidden ones included, as a set, so two states can be
    // compared without regard to order.
    const auto files = [](const QString &path, const QStringList &patterns = {}) {
        const QStringList names = QDir(path).entryList(patterns, QDir::Files | QDir::Hidden);
        return QSet<QString>(names.begin(), names.end());
    };
    const QStringList exportTemp{QStringLiteral("kvorix-export-*")};
    // A temporary folder of this test's own: other tests that export at the
    // same time leave their files in the common one.
    QTemporaryDir ownTemp;
    ASSERT_TRUE(ownTemp.isValid());
    const QByteArray tmpdirBefore = qgetenv("TMPDIR");
    // Kept apart from the value, because an unset variable and an empty one both read as empty and
    // have to be restored differently.
    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(ownTemp.path()));
    // Restores the variable on every way out of the test, also when an assertion below ends it
    // early.
    const auto restoreTmpdir = qScopeGuard([&] {
        if (hadTmpdir)
            qputenv("TMPDIR", tmpdirBefore);
        else
            qunsetenv("TMPDIR");
    });
    // Proves that the change took effect; otherwise the check for leftovers would look into the
    // common folder.
    ASSERT_EQ(QDir::tempPath(), QDir(ownTemp.path()).canonicalPath());
    const QByteArray old("the file as it was\n");
    for (const Case &c : cases) {
        // 0 stands for no cancel, as no row has that number.
        for (const int cancelAt : {1, 5, 0}) {
            SCOPED_TRACE(testing::Message() << c.name << ", Storno at row " << cancelAt);
            const QString target = file(c.file);
            QFile oldFile(target);
            // Writes the old content anew for every run, since a completed run before it has
            // replaced the file.
            ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
            oldFile.write(old);
            oldFile.close();
            const auto before = files(dir.path());
            const auto tempBefore = files(QDir::tempPath(), exportTemp);

            THeadlessProgress progress;
            bool asked = false;
            // Asks for the cancel from inside the walk, at the moment the data set reaches the
            // chosen row. The flag makes it a single request, also for an export that passes the
            // rows twice.
            data->afterScroll = [&](TDataSet &d) {
                if (cancelAt > 0 && !asked && d.recNo() == cancelAt) {
                    asked = true;
                    progress.requestCancel();
                }
            };
            // Row 7 is neither of the rows that cancel, so this move does not set off the hook,
            // and it is the row to which the export should return.
            data->setRecNo(7);
            TExportWriter writer(*data, *mover, true);
            const bool written = c.run(writer, target, &progress);
            // The hook holds references to variables of this run and must be gone before they are.
            data->afterScroll = nullptr;

            // True is expected only for the run without a cancel.
            EXPECT_EQ(written, cancelAt == 0);
            if (cancelAt > 0) {
                EXPECT_EQ(fileBytes(target), old) << "a cancelled export leaves the file byte for byte";
            } else {
                EXPECT_NE(fileBytes(target), old);
                // A completed export must bring the first bar to its full length, also where the
                // spreadsheet needs two passes.
                EXPECT_EQ(progress.row(0).barValue(), TProgressRow::barMaximum);
            }
            // Checked for cancelled and completed runs alike; only the text export is left out.
            if (c.returnsToRow) {
                EXPECT_EQ(data->recNo(), 7);
            }
            EXPECT_EQ(files(dir.path()), before) << "no temporary file is left beside the target";
            EXPECT_EQ(files(QDir::tempPath(), exportTemp), tempBefore) << "nor in the temporary folder";
        }
    }
}

// Each kind of export runs into a full disk over an existing file. The error has to name the
// target, the old bytes have to remain, and except for the spreadsheet the message has to end with
// the system's reason.
TEST_P(ExportWriter, AFullDiskFailsEveryExportWithItsReasonAndKeepsTheOldFile)
{
    auto definition = definitionOf({"Kod", "Nazev", "Datum", "Poznamka"});
    using Run = std::function<void(TExportWriter &, const QString &)>;
    const struct {
        const char *file;
        Run run;
        // False for the spreadsheet alone, where only the beginning of the message is checked.
        bool ownReason; // the spreadsheet library writes its own file first and names its own failure
    } cases[] = {
        {"old.txt", [&](TExportWriter &w, const QString &f) { w.writeTextFile(*definition, f); }, true},
        {"old.odt", [&](TExportWriter &w, const QString &f) { w.writeDocument(*definition, f); }, true},
        {"old.xlsx", [&](TExportWriter &w, const QString &f) { w.writeSpreadsheet(*definition, f); }, false},
        {"old.xml", [&](TExportWriter &, const QString &f) { saveDataSetToXML(*data, f); }, true},
    };
    const QByteArray old("the file as it was\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString target = file(c.file);
        QFile oldFile(target);
        ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
        oldFile.write(old);
        oldFile.close();
        TExportWriter writer(*data, *mover, true);
        try {
            // Declared inside the try block, so the restriction ends before the handler runs and
            // the checks after it work with a normal disk again.
            const ScopedFullDisk full(old.size());
            c.run(writer, target);
            ADD_FAILURE() << "written";
        } catch (const TGException &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n").arg(target)))
                << e.what();
            if (c.ownReason) {
                // EFBIG is the system's error for a file that grows past the allowed size; its
                // text has to close the message.
                EXPECT_TRUE(e.message().endsWith(systemErrorInWords(EFBIG))) << e.what();
            }
        }
        EXPECT_EQ(fileBytes(target), old);
    }
}

TEST_P(ExportWriter, SpreadsheetStartCellMustBeACell)
{
    auto definition = definitionOf({"Kod"});
    TExportWriter writer(*data, *mover, true);
    // An empty column, a column with a row number in it, and a letter outside A to Z.
    for (const char *column : {"", "A1", "Ž"}) {
        setStringSetting(*definition, kExcelStartColumn, QString::fromUtf8(column));
        EXPECT_THROW(writer.writeSpreadsheet(*definition, file("bad.xlsx")), TExportException) << column;
    }
    // A valid column again, so that the row is the only thing wrong in the next attempt; rows of a
    // sheet count from 1.
    setStringSetting(*definition, kExcelStartColumn, QStringLiteral("A"));
    setStringSetting(*definition, kExcelStartRow, QStringLiteral("0"));
    EXPECT_THROW(writer.writeSpreadsheet(*definition, file("bad.xlsx")), TExportException);
    // The refusals must come before a file is made.
    EXPECT_FALSE(QFile::exists(file("bad.xlsx")));
}

TEST_P(ExportWriter, MoverWalksAllOrOnlySelectedRows)
{
    // Visits the rows as an export does, from First until Eof, and notes the key of each.
    auto walk = [&] {
        QList<int> visited;
        for (mover->First(); !mover->Eof(); mover->Next())
            visited << data->fieldByName(QStringLiteral("Kod")).asInteger();
        return visited;
    };
    EXPECT_EQ(walk(), (QList<int>{1, 2}));
    mover->SetOnlySelected(true);
    // Sets the current row, which counts as the selection while no row is selected.
    data->setRecNo(2);
    EXPECT_EQ(walk(), QList<int>{2}) << "no selection is the current row alone";
    EXPECT_EQ(mover->GetRecordCount(), 1);
    // Row numbers from 0, in reverse: the walk gives key 2 and then key 1, the order of the
    // selection and not of the table.
    selection.rows = {1, 0};
    EXPECT_EQ(walk(), (QList<int>{2, 1})) << "in the selection's own order";
    EXPECT_EQ(mover->GetRecordCount(), 2);

    TDataSetMover noGrid(data.get(), nullptr);
    // Selected rows are asked for without anything that could name them, so the walk must fail at
    // its start and not fall back to all rows.
    noGrid.SetOnlySelected(true);
    EXPECT_THROW(noGrid.First(), TDataSetMoverException);

    TDataSet empty(conn.get());
    empty.setSQL(QStringLiteral("select * from T where Kod < 0"));
    empty.open();
    TDataSetMover all(&empty, nullptr);
    all.First();
    // In an empty set the walk stands at both ends at once, so a loop over it runs no round.
    EXPECT_TRUE(all.Eof() && all.Bof());
}

INSTANTIATE_TEST_SUITE_P(Db, ExportWriter, testing::Values(TestBackend::SQLite), testBackendName);

// Amounts of a NUMERIC column reach every export as the decimals the
// database holds, however its driver reads them: the workbook's numbers
// equal the amounts written, to the last bit.
class ExportedAmounts : public DbFrameworkTest {
protected:
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_P(ExportedAmounts, AreTheDecimalsTheDatabaseHolds)
{
    conn->execute(QStringLiteral("create table Platba (Kod integer not null primary key, Castka numeric(12,2), "
                                 "Sazba numeric(9,4))"));
    QStringList amounts, rates;
    for (int i = 0; i < 300; ++i) {
        // Spreads the amounts over -10000.00 to 9999.99 and the rates over -10 to 10 with four
        // places: row 1 gives -9920.81 and 0.4729. The remainder keeps them within the columns'
        // digits.
        amounts << QString::number(double((i * 7919) % 2000000 - 1000000) / 100, 'f', 2);
        rates << QString::number(double((i * 104729) % 200000 - 100000) / 10000, 'f', 4);
    }
    amounts[0] = QStringLiteral("-9604.05");
    conn->beginTransaction();
    // The decimals stand in the statement as text, so the database reads them itself and no double
    // comes between on the way in.
    for (int i = 0; i < amounts.size(); ++i)
        conn->execute(QStringLiteral("insert into Platba values (%1, %2, %3)").arg(i).arg(amounts[i], rates[i]));
    conn->commit();
    ExportedRows rows(conn.get(), QStringLiteral("select * from Platba order by Kod"));
    rows.writer.writeSpreadsheet(*definitionOf({"Castka", "Sazba"}), file("platby.xlsx"));
    const QStringList sheet = readBack(file("platby.xlsx"));
    ASSERT_EQ(sheet.size(), amounts.size() + 1) << sheet.value(0).toStdString();
    int wrong = 0;
    for (int i = 0; i < amounts.size(); ++i) {
        const QStringList cells = sheet[i + 1].split(u'\t');
        const double amount = cells.value(0).section(u'|', 1, 1).toDouble();
        const double rate = cells.value(1).section(u'|', 1, 1).toDouble();
        // An exact comparison on purpose: a double that is off in its last bit counts as wrong.
        // Only the first three wrong rows are printed.
        if ((amount != amounts[i].toDouble() || rate != rates[i].toDouble()) && wrong++ < 3)
            ADD_FAILURE() << sheet[i + 1].toStdString() << " for " << amounts[i].toStdString() << " "
                          << rates[i].toStdString();
    }
    EXPECT_EQ(wrong, 0);
    // The amount put in by hand for row 0, with the format that shows its two places.
    EXPECT_EQ(sheet[1].section(u'\t', 0, 0), QStringLiteral("n|-9604.05|#,##0.00"));
}

// Amounts the statement computes (SUM, COALESCE, + 0) reach every export
// exact and with the column's places, though the first group sums to a whole
// number (on SQLite an integer, the next group's a real).
TEST_P(ExportedAmounts, ComputedAmountsAreNeverCutToWholeNumbers)
{
    conn->execute(QStringLiteral("create table Platba (Kod integer not null primary key, Skupina integer, "
                                 "Castka numeric(12,2))"));
    // Group 1 sums to 656 exactly, group 2 has one amount, and group 3 has a null beside its 16.75
    // that must not change the results.
    for (const char *row : {"1, 1, 300.50", "2, 1, 355.50", "3, 2, 18.25", "4, 3, 16.75", "5, 3, null"})
        conn->execute(QStringLiteral("insert into Platba values (%1)").arg(QLatin1String(row)));
    CzechFormats czech;
    // Sets the comma as the default of Qt's own conversions too, so a number written through the
    // default locale would be noticed in the files.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const auto systemLocale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    // The quoted names keep their letters as written on Firebird too, which turns unquoted ones
    // into capitals; the definition and the expected titles use them in this form.
    ExportedRows sums(conn.get(), QStringLiteral("select Skupina as \"Skupina\", sum(Castka) as \"Soucet\", "
                                                 "coalesce(max(Castka), 0) as \"Nejvic\", min(Castka) + 0 as \"Nejmin\" "
                                                 "from Platba group by Skupina order by Skupina"));
    auto definition = definitionOf({"Skupina", "Soucet", "Nejvic", "Nejmin"});

    sums.writer.writeTextFile(*definition, file("souhrn.txt"));
    // The whole sum is written as 656,00: the computed column takes the two places of the column
    // it comes from.
    EXPECT_EQ(fileBytes(file("souhrn.txt")), toAnsi(u"Skupina;Soucet;Nejvic;Nejmin\r\n1;656,00;355,50;300,50\r\n"
                                                     u"2;18,25;18,25;18,25\r\n3;16,75;16,75;16,75\r\n"));
    sums.writer.writeDocument(*definition, file("souhrn.odt"));
    EXPECT_EQ(readBack(file("souhrn.odt")),
              (QStringList{"table", "||Skupina\t||Soucet\t||Nejvic\t||Nejmin", "||1\t||656,00\t||355,50\t||300,50",
                           "||2\t||18,25\t||18,25\t||18,25", "||3\t||16,75\t||16,75\t||16,75"}));
    sums.writer.writeSpreadsheet(*definition, file("souhrn.xlsx"));
    const QStringList sheet = readBack(file("souhrn.xlsx"));
    ASSERT_EQ(sheet.size(), 4) << sheet.join(u'\n').toStdString();
    // The group's number is skipped. The sum is stored as 656 and shown with two places by its
    // format.
    EXPECT_EQ(sheet[1].split(u'\t').mid(1), (QStringList{"n|656|#,##0.00", "n|355.5|#,##0.00", "n|300.5|#,##0.00"}));
    EXPECT_EQ(sheet[2].split(u'\t').mid(1), (QStringList{"n|18.25|#,##0.00", "n|18.25|#,##0.00", "n|18.25|#,##0.00"}));
    EXPECT_EQ(sheet[3].split(u'\t').mid(1), (QStringList{"n|16.75|#,##0.00", "n|16.75|#,##0.00", "n|16.75|#,##0.00"}));
}

// Both backends, because their drivers hand over numeric columns differently while the files must
// be the same.
INSTANTIATE_TEST_SUITE_P(Db, ExportedAmounts, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
