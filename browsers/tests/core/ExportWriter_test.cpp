// List exports: text files to the byte by their settings, a restricted user's
// export that leaves unreadable columns out without changing the definition
// given, and a 10,000-row list written to a text file, a spreadsheet and a
// document and read back; the row walk of the data-set mover.

#include "TExportWriter.h"

#include "AnsiCodePage.h"
#include "DbTestDatabase.h"
#include "ExportDefinition.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TField.h"
#include "ZipEntries.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ExportDefinition;

namespace {

class Selection : public TRowSelection {
public:
    QList<int> rows;
    QList<int> selectedRows() const override { return rows; }
};

class NoReadRight : public TBrowserServices {
public:
    explicit NoReadRight(QString field) : m_field(std::move(field)) { install(this); }
    ~NoReadRight() override { install(nullptr); }
    bool fieldReadRight(const TField &field) const override
    {
        return field.fieldName().compare(m_field, Qt::CaseInsensitive) != 0;
    }

private:
    QString m_field;
};

QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TGConfigurationContainer::Ptr definitionOf(const QStringList &columns)
{
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    for (const QString &c : columns)
        if (c.isEmpty())
            appendEmptyColumn(*d);
        else
            appendFieldColumn(*d, c);
    return d;
}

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
        mover = std::make_unique<TDataSetMover>(data.get(), &selection);
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    Selection selection;
    std::unique_ptr<TDataSet> data;
    std::unique_ptr<TDataSetMover> mover;
};

TEST_P(ExportWriter, TextFilesByTheirSettings)
{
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
             setBooleanSetting(d, kTextVariableWidths, false);
             setStringSetting(d, kTextFillChar, QStringLiteral("."));
         },
         toAnsi(u"Kod Nazev.   Datum..... Pozn\r\n"
                u"1.. a;b...       30/06/2024 x,y.\r\n"
                u"2.. Žluť..       .......... ....\r\n")},
        {"other separator before and after every line, UTF-8, no titles",
         [](TGConfigurationContainer &d) {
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
             setIntegerSetting(d, kTextSeparatorIndex, 0);
             setBooleanSetting(d, kTextReplaceLineBreaks, false);
             d.currentSetString(kTextSeparatorReplacement, QString(), true);
         },
         toAnsi(u"Kod\tNazev\t \tDatum\tPoznamka\r\n1\ta;b\t     \t30/06/2024\tx\r\ny\r\n2\tŽluť\t     \t\t\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto definition = definitionOf({"Kod", "Nazev", "", "Datum", "Poznamka"});
        setIntegerSetting(*definition, kTypeOfExport, ekTextFile);
        c.settings(*definition);
        TExportWriter writer(*data, *mover, true);
        writer.writeTextFile(*definition, file("export.txt"));
        EXPECT_EQ(fileBytes(file("export.txt")), c.expected);
        EXPECT_TRUE(data->eof()) << "the text export leaves the data set after the last row";
    }
}

TEST_P(ExportWriter, RestrictedUserLeavesOutUnreadableColumnsOfACopy)
{
    NoReadRight rights(QStringLiteral("Nazev"));
    auto definition = definitionOf({"Kod", "Nazev", "Chybi"});
    TExportWriter checked(*data, *mover, true);
    checked.writeTextFile(*definition, file("export.txt"));
    EXPECT_EQ(fileBytes(file("export.txt")), QByteArray("Kod\r\n1\r\n2\r\n"));
    checked.writeSpreadsheet(*definition, file("export.xlsx"));
    const auto cells = xlsxCells(file("export.xlsx"));
    EXPECT_EQ(cells.value(QStringLiteral("A1")), QStringLiteral("Kod"));
    EXPECT_FALSE(cells.contains(QStringLiteral("B1")));
    EXPECT_EQ(columnCount(*definition), 3) << "the definition given keeps every column";

    // Without the check a column the data set lacks is the data set's error,
    // and the file that was there stays.
    TExportWriter unchecked(*data, *mover, false);
    EXPECT_THROW(unchecked.writeTextFile(*definition, file("export.txt")), TGException);
    EXPECT_EQ(fileBytes(file("export.txt")), QByteArray("Kod\r\n1\r\n2\r\n"));
}

TEST_P(ExportWriter, TenThousandRowsReadBackInEveryFormat)
{
    conn->execute(QStringLiteral("create table Velka (Kod integer not null primary key, Nazev varchar(30))"));
    conn->execute(QStringLiteral("insert into Velka with recursive n(i) as (select 1 union all select i + 1 from n "
                                 "where i < 10000) select i, 'Řádek ' || i from n"));
    TDataSet big(conn.get());
    big.setSQL(QStringLiteral("select * from Velka order by Kod"));
    big.open();
    big.fieldByName(QStringLiteral("Nazev")).setDisplayLabel(QStringLiteral("Název"));
    TDataSetMover walk(&big, nullptr);
    TExportWriter writer(big, walk, true);
    // The definition's order, not the table's, with an empty column between.
    auto definition = definitionOf({"Nazev", "", "Kod"});
    const int rows = 10000;
    auto name = [](int i) { return QStringLiteral("Řádek %1").arg(i); };

    writer.writeTextFile(*definition, file("big.txt"));
    const QList<QByteArray> lines = fileBytes(file("big.txt")).split('\n');
    ASSERT_EQ(lines.size(), rows + 2); // the title line, the rows, nothing after the last line end
    EXPECT_EQ(lines[0], toAnsi(u"Název; ;Kod\r"));
    EXPECT_EQ(lines[1], toAnsi(u"Řádek 1;     ;1\r"));
    EXPECT_EQ(lines[rows], toAnsi(u"Řádek 10000;     ;10000\r"));

    setStringSetting(*definition, kExcelStartColumn, QStringLiteral("C"));
    setStringSetting(*definition, kExcelStartRow, QStringLiteral("5"));
    big.setRecNo(17);
    writer.writeSpreadsheet(*definition, file("big.xlsx"));
    EXPECT_EQ(big.recNo(), 17) << "the spreadsheet export returns to the row it started from";
    const auto cells = xlsxCells(file("big.xlsx"));
    EXPECT_EQ(cells.value(QStringLiteral("C5")), QStringLiteral("Název"));
    EXPECT_EQ(cells.value(QStringLiteral("E5")), QStringLiteral("Kod"));
    EXPECT_FALSE(cells.contains(QStringLiteral("B5")));
    int wrong = 0;
    for (int i = 1; i <= rows; ++i) {
        const QString row = QString::number(5 + i);
        wrong += cells.value(u'C' + row) != name(i) || cells.value(u'E' + row) != QString::number(i);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(cells.contains(QStringLiteral("C%1").arg(6 + rows)));

    writer.writeDocument(*definition, file("big.odt"));
    const QList<QStringList> table = odtTableRows(file("big.odt"));
    ASSERT_EQ(table.size(), rows + 1);
    EXPECT_EQ(table[0], (QStringList{QStringLiteral("Název"), QString(), QStringLiteral("Kod")}));
    wrong = 0;
    for (int i = 1; i <= rows; ++i)
        wrong += table[i] != QStringList{name(i), QString(), QString::number(i)};
    EXPECT_EQ(wrong, 0);
}

TEST_P(ExportWriter, SpreadsheetStartCellMustBeACell)
{
    auto definition = definitionOf({"Kod"});
    TExportWriter writer(*data, *mover, true);
    for (const char *column : {"", "A1", "Ž"}) {
        setStringSetting(*definition, kExcelStartColumn, QString::fromUtf8(column));
        EXPECT_THROW(writer.writeSpreadsheet(*definition, file("bad.xlsx")), TExportException) << column;
    }
    setStringSetting(*definition, kExcelStartColumn, QStringLiteral("A"));
    setStringSetting(*definition, kExcelStartRow, QStringLiteral("0"));
    EXPECT_THROW(writer.writeSpreadsheet(*definition, file("bad.xlsx")), TExportException);
    EXPECT_FALSE(QFile::exists(file("bad.xlsx")));
}

TEST_P(ExportWriter, MoverWalksAllOrOnlySelectedRows)
{
    auto walk = [&] {
        QList<int> visited;
        for (mover->First(); !mover->Eof(); mover->Next())
            visited << data->fieldByName(QStringLiteral("Kod")).asInteger();
        return visited;
    };
    EXPECT_EQ(walk(), (QList<int>{1, 2}));
    mover->SetOnlySelected(true);
    data->setRecNo(2);
    EXPECT_EQ(walk(), QList<int>{2}) << "no selection is the current row alone";
    EXPECT_EQ(mover->GetRecordCount(), 1);
    selection.rows = {1, 0};
    EXPECT_EQ(walk(), (QList<int>{2, 1})) << "in the selection's own order";
    EXPECT_EQ(mover->GetRecordCount(), 2);

    TDataSetMover noGrid(data.get(), nullptr);
    noGrid.SetOnlySelected(true);
    EXPECT_THROW(noGrid.First(), TDataSetMoverException);

    TDataSet empty(conn.get());
    empty.setSQL(QStringLiteral("select * from T where Kod < 0"));
    empty.open();
    TDataSetMover all(&empty, nullptr);
    all.First();
    EXPECT_TRUE(all.Eof() && all.Bof());
}

INSTANTIATE_TEST_SUITE_P(Db, ExportWriter, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
