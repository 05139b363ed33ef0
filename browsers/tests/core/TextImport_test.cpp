// Text import: the field-list language, rows made by serial numbers and
// "$CNT", and a file that fails on a line leaving nothing in the table, also
// when a row breaks the user's field rights, row restriction or scripts.

#include "TTextImport.h"

#include "AnsiCodePage.h"
#include "DbTestDatabase.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Item = TTextImportItem;

TEST(TextImportFieldList, ItemsByTheirForms)
{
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
    EXPECT_EQ(parseImportFieldList(QStringLiteral("Kod;;$cnt;#Cislo;Stav=1;Stav==2;Popis<Nazev;Popis/neuvedeno;Pole=;")),
              expected);
}

class ImportServices : public TBrowserServices {
public:
    ImportServices() { install(this); }
    ~ImportServices() override { install(nullptr); }
    bool fieldEditRight(const TField &field) const override
    {
        return field.fieldName().compare(noEdit, Qt::CaseInsensitive) != 0;
    }
    void checkRecordRestrictions(TDataSet &dataSet) const override
    {
        if (dataSet.fieldByName(QStringLiteral("Kod")).asInteger() > 100)
            throw TGException(QStringLiteral("Záznam je mimo omezení."));
    }
    QString noEdit;
};

class Events : public TBrowserScriptEvents {
public:
    void fireEvent(const QString &code, TDataSet *dataSet) override
    {
        fired << code;
        if (code == QLatin1String("BEFORE_POST") && dataSet->fieldByName(QStringLiteral("Nazev")).asString() == u"veto")
            throw TGException(QStringLiteral("Skript odmítl záznam."));
    }
    QStringList fired;
};

class TextImport : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table Imp (Kod integer not null primary key, Nazev varchar(20), "
                                     "Stav integer, Popis varchar(20))"));
    }
    QString write(const QString &text)
    {
        const QString name = dir.filePath(QStringLiteral("import.csv"));
        QFile f(name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(toAnsi(text));
        return name;
    }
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

TEST_P(TextImport, FieldListOfTheFirstLine)
{
    TTextImport import(*conn, QStringLiteral("Imp"), &events);
    const QString file = write(QStringLiteral("Kod;;Nazev;Stav=1;Popis/neuvedeno\r\n"
                                              "1;x;Žluťoučký;;\r\n"
                                              "   \r\n"
                                              "2;x;;popis;navíc\r\n"
                                              "3\r\n"));
    EXPECT_EQ(import.importFile(file, QString()), 3);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1|Žluťoučký|1|neuvedeno"), QStringLiteral("2|null|1|popis"),
                                   QStringLiteral("3|null|1|neuvedeno")}));
    EXPECT_EQ(events.fired.count(QStringLiteral("BEFORE_POST")), 3);
}

TEST_P(TextImport, SerialNumbersAndRepeatedLines)
{
    TTextImport import(*conn, QStringLiteral("Imp"));
    const QString file = write(QStringLiteral("3;a\r\nx;b\r\n"));
    EXPECT_EQ(import.importFile(file, QStringLiteral("#Kod;$CNT;Nazev;Popis<Nazev")), 2);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1|a|null|a"), QStringLiteral("2|a|null|a"),
                                   QStringLiteral("3|a|null|a"), QStringLiteral("4|b|null|b")}));
}

TEST_P(TextImport, FailingLineLeavesNothingAndIsNamed)
{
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
            ADD_FAILURE() << "imported";
        } catch (const TTextImportException &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Při importu došlo k chybě na řádku 5:"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive)) << e.what();
        }
        EXPECT_EQ(rows(), QStringList());
    }
}

TEST_P(TextImport, MissingFileOrFieldIsNamed)
{
    TTextImport import(*conn, QStringLiteral("Imp"));
    EXPECT_THROW(import.importFile(dir.filePath(QStringLiteral("chybi.csv")), QStringLiteral("Kod")),
                 TTextImportException);
    try {
        import.importFile(write(QStringLiteral("1;x\r\n")), QStringLiteral("Kod;Chybi"));
        ADD_FAILURE() << "imported";
    } catch (const TTextImportException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("řádku 1")) && e.message().contains(QStringLiteral("Chybi"), Qt::CaseInsensitive))
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TextImport, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
