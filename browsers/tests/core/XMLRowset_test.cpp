// Lists as XML rowset files: exported and imported into an empty copy of the
// table the rows come back; a column the user may not read is not written;
// control characters XML cannot hold are left out and named; a row the
// restriction refuses leaves nothing of the file; foreign files and failed
// writes fail with their reason.

#include "TXMLRowset.h"

#include "DbTestDatabase.h"
#include "ScopedFullDisk.h"
#include "SystemErrorText.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"

#include <QFile>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Sets one unreadable column and a limit on Kod. It is registered while the fixture lives and
// withdrawn with it.
class RowsetServices : public TBrowserServices {
public:
    RowsetServices() { install(this); }
    ~RowsetServices() override { install(nullptr); }
    // Tajne is hidden from the export; case is ignored because Firebird returns the name in
    // capitals.
    bool fieldReadRight(const TField &field) const override
    {
        return field.fieldName().compare(QLatin1String("Tajne"), Qt::CaseInsensitive) != 0;
    }
    // The limit itself is refused: with maxKod 3 the rows 1 and 2 pass and 3 does not.
    void checkRecordRestrictions(TDataSet &dataSet) const override
    {
        if (dataSet.fieldByName(QStringLiteral("Kod")).asInteger() >= maxKod)
            throw TGException(QStringLiteral("Záznam je mimo omezení."));
    }
    // High enough to let the rows of the fixture through; a test lowers it to provoke a refusal.
    int maxKod = 1000;
};

// Creates two tables of the same shape: Zdroj with three rows to export and Cil, which stays empty
// for the import.
class XMLRowset : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *table : {"Zdroj", "Cil"})
            conn->execute(QStringLiteral("create table %1 (Kod integer not null primary key, Nazev varchar(40), "
                                         "Datum date, Cas timestamp, Cena double precision, Tajne varchar(10))")
                              .arg(QLatin1String(table)));
        // The name holds the characters XML must escape, both kinds of quotes and accented
        // letters. The date is a leap day and the time has seconds close to midnight.
        conn->execute(QStringLiteral("insert into Zdroj values (1, :n, :d, :t, 2.5, 'x')"),
                      {QStringLiteral("<Žluť> & \"kůň\" 'ó'"), QDate(2024, 2, 29),
                       QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58))});
        conn->execute(QStringLiteral("insert into Zdroj values (2, null, null, null, null, null)"));
        // 30.12.1899 is day zero of TDateTime, so this row fails if a date of value 0 is taken for
        // a missing one.
        conn->execute(QStringLiteral("insert into Zdroj values (3, '', :d, null, -0.125, 'y')"), {QDate(1899, 12, 30)});
    }
    // Selects the columns by name with Tajne last; the round-trip test relies on that place when
    // it replaces the value.
    QStringList rows(const QString &table)
    {
        TDataSet d(conn.get());
        d.setSQL(QStringLiteral("select Kod, Nazev, Datum, Cas, Cena, Tajne from ") + table + QStringLiteral(" order by Kod"));
        d.open();
        QStringList r;
        for (d.first(); !d.eof(); d.next()) {
            QStringList values;
            for (int i = 0; i < d.fieldCount(); ++i)
                values << (d.field(i)->isNull() ? QStringLiteral("null") : d.field(i)->value().toString());
            r << values.join(u'|');
        }
        return r;
    }
    // The same path for every call, so a second export overwrites the first.
    QString file() const { return dir.filePath(QStringLiteral("seznam.xml")); }
    RowsetServices services;
};

TEST_P(XMLRowset, ExportThenImportIntoAnEmptyCopyReproducesTheRows)
{
    TDataSet source(conn.get());
    source.setSQL(QStringLiteral("select * from Zdroj order by Kod"));
    source.open();
    // Exporting goes through all rows. Starting on the second one shows that the whole list is
    // written and that the data set returns to the row it was on.
    source.setRecNo(2);
    saveDataSetToXML(source, file());
    EXPECT_EQ(source.recNo(), 2);

    const TXMLRowset rowset = loadXMLRowset(file()).value();
    // Five of the table's six columns remain. The count is asserted first because the comparison
    // below makes sense only without Tajne.
    ASSERT_EQ(rowset.columns.size(), 5) << "the unreadable column is not written";
    EXPECT_EQ(rowset.rows.size(), 3);
    EXPECT_EQ(importXMLRowset(rowset, *conn, QStringLiteral("Cil")), 3);

    // Cil never received Tajne, so the last value of each expected row is replaced: "...|2.5|x"
    // becomes "...|2.5|null".
    QStringList expected = rows(QStringLiteral("Zdroj"));
    for (QString &row : expected)
        row = row.left(row.lastIndexOf(u'|')) + QStringLiteral("|null");
    EXPECT_EQ(rows(QStringLiteral("Cil")), expected);
}

TEST_P(XMLRowset, RefusedRowLeavesNothingAndIsNamed)
{
    TDataSet source(conn.get());
    source.setSQL(QStringLiteral("select * from Zdroj order by Kod"));
    source.open();
    saveDataSetToXML(source, file());
    // Lowered only after the export, so the file is complete. On import records 1 and 2 are
    // accepted, record 3 is refused, and the first two must disappear again.
    services.maxKod = 3;
    try {
        importXMLRowset(loadXMLRowset(file()).value(), *conn, QStringLiteral("Cil"));
        ADD_FAILURE() << "imported";
    } catch (const TXMLRowsetException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("na záznamu 3")) && e.message().contains(QStringLiteral("omezení")))
            << e.what();
    }
    EXPECT_EQ(rows(QStringLiteral("Cil")), QStringList());
}

TEST_P(XMLRowset, ControlCharactersAreLeftOutAndNamedAndAFailedWriteSaysWhy)
{
    // A tab and a line break XML holds; the other control characters no form
    // of XML 1.0 does.
    conn->execute(QStringLiteral("insert into Zdroj values (4, :n, null, null, null, null)"),
                  {QStringLiteral("a\tb\nc") + QChar(0x01) + QStringLiteral("d") + QChar(0x1F)});
    // Two affected records show that the list collects them all instead of stopping at the first.
    conn->execute(QStringLiteral("insert into Zdroj values (5, :n, null, null, null, null)"),
                  {QStringLiteral("e") + QChar(0x0B) + QStringLiteral("f")});
    TDataSet source(conn.get());
    source.setSQL(QStringLiteral("select Kod, Nazev from Zdroj order by Kod"));
    source.open();
    QStringList leftOut;
    // Record 4 loses two characters but is named once, so an entry stands for a record and column
    // and not for a character.
    ASSERT_TRUE(saveDataSetToXML(source, file(), nullptr, &leftOut));
    // Firebird names its columns in capitals.
    EXPECT_EQ(leftOut.join(u'|').toLower(), QStringLiteral("záznam 4, sloupec nazev|záznam 5, sloupec nazev"));
    EXPECT_TRUE(xmlLeftOutNotice(leftOut).contains(QStringLiteral("záznam 4, sloupec")));
    const TXMLRowset rowset = loadXMLRowset(file()).value();
    ASSERT_EQ(rowset.rows.size(), 5);
    // Rows count from 0, so index 3 is record 4, and value 1 is Nazev. The tab and the line break
    // are kept, and the text closes up around what was left out.
    EXPECT_EQ(rowset.rows[3].value(1).toString(), QStringLiteral("a\tb\ncd"));
    EXPECT_EQ(rowset.rows[4].value(1).toString(), QStringLiteral("ef"));

    // A write the disk refuses names the reason in words and leaves the file as it was.
    const QByteArray before = [&] {
        // Keeps the bytes of the good export, both to choose the limit and to compare with
        // afterwards.
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    try {
        // Half the size of the same export makes the write fail partway, after some data has gone
        // out. The limit ends with the try block, before the handler runs.
        const ScopedFullDisk full(before.size() / 2);
        saveDataSetToXML(source, file());
        ADD_FAILURE() << "written";
    } catch (const TXMLRowsetException &e) {
        // The message starts with the path and ends with the system's own text for the error, here
        // EFBIG.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n").arg(file()))) << e.what();
        EXPECT_TRUE(e.message().endsWith(systemErrorInWords(EFBIG))) << e.what();
    }
    // An interrupted export must not replace or shorten the earlier file, so the content is
    // compared byte for byte.
    QFile after(file());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_P(XMLRowset, ForeignFilesFailWithTheirReason)
{
    // The cases get further one by one: text that does not parse, XML that parses but describes no
    // columns, and a complete rowset whose int column holds "abc".
    struct Case {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"not XML", "Kod;Nazev\r\n1;a\r\n"},
        {"XML without a schema", "<xml><data/></xml>"},
        {"a value the column type refuses",
         "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
         "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
         "<s:ElementType name='row' content='eltOnly'><s:AttributeType name='Kod'><s:datatype dt:type='int'/>"
         "</s:AttributeType></s:ElementType></s:Schema><rs:data><z:row Kod='abc'/></rs:data></xml>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        // Closing writes out the buffered bytes; loadXMLRowset opens the file by itself and would
        // otherwise find it incomplete.
        f.close();
        EXPECT_THROW(loadXMLRowset(file()), TXMLRowsetException);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, XMLRowset, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

} // namespace
