// The text import and the XML rowset import under a progress: a cancel asked
// for before the first row (while the XML file is read), after some row or
// after the last one rolls the file back and leaves the table as it was; a
// cancel seen in the middle stops the rows that follow; a run that goes
// through ends with its bar full.

#include "ImportedRowChecks.h"
#include "TTextImport.h"
#include "TXMLRowset.h"

#include "AnsiCodePage.h"
#include "DbTestDatabase.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"
#include "THeadlessProgress.h"
#include "TPacedProgress.h"

#include <QFile>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

constexpr int kFileRows = 5;

// Counts the rows the import posts and asks the progress for the cancel as
// row `cancelAfter` is posted; with `thenWait` the import's next look at the
// progress comes before the next row.
class CancellingEvents : public TBrowserScriptEvents {
public:
    explicit CancellingEvents(TAbstractProgress &progress) : m_progress(progress) {}
    void fireEvent(const QString &code, TDataSet *) override
    {
        if (code != QLatin1String("AFTER_POST") || ++posted != cancelAfter)
            return;
        m_progress.requestCancel();
        if (thenWait)
            std::this_thread::sleep_for(std::chrono::milliseconds(TPacedProgress::kShowEveryMs + 5));
    }
    int posted = 0;
    int cancelAfter = -1;
    bool thenWait = false;

private:
    TAbstractProgress &m_progress;
};

class ImportCancel : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table Imp (Kod integer not null primary key, Nazev varchar(20))"));
        conn->execute(QStringLiteral("insert into Imp values (1, 'před')"));
        conn->execute(QStringLiteral("insert into Imp values (2, 'importem')"));
    }
    QStringList rows()
    {
        TDataSet d(conn.get());
        d.setSQL(QStringLiteral("select Kod, Nazev from Imp order by Kod"));
        d.open();
        QStringList r;
        for (d.first(); !d.eof(); d.next())
            r << d.field(0)->asString() + u'|' + d.field(1)->asString();
        return r;
    }
    std::optional<int> importText(TAbstractProgress &progress, TBrowserScriptEvents &events)
    {
        QString text = QStringLiteral("Kod;Nazev\r\n");
        for (int i = 1; i <= kFileRows; ++i)
            text += QStringLiteral("%1;řádek %1\r\n").arg(10 + i);
        const QString name = dir.filePath(QStringLiteral("import.csv"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toAnsi(text));
        f.close();
        TTextImport import(*conn, QStringLiteral("Imp"), &events);
        return import.importFile(name, QString(), &progress);
    }
    std::optional<int> importXML(TAbstractProgress &progress, TBrowserScriptEvents &events)
    {
        QString text = QStringLiteral(
            "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
            "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
            "<s:ElementType name='row' content='eltOnly'>"
            "<s:AttributeType name='Kod'><s:datatype dt:type='int'/></s:AttributeType>"
            "<s:AttributeType name='Nazev'><s:datatype dt:type='string'/></s:AttributeType>"
            "</s:ElementType></s:Schema><rs:data>");
        for (int i = 1; i <= kFileRows; ++i)
            text += QStringLiteral("<z:row Kod='%1' Nazev='řádek %1'/>").arg(10 + i);
        text += QStringLiteral("</rs:data></xml>");
        const QString name = dir.filePath(QStringLiteral("import.xml"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        // Read and imported under one progress, as the list window does.
        const std::optional<TXMLRowset> rowset = loadXMLRowset(name, &progress);
        if (!rowset)
            return std::nullopt;
        return importXMLRowset(*rowset, *conn, QStringLiteral("Imp"), &events, &progress);
    }
};

TEST_P(ImportCancel, CancelRollsTheFileBackAndARunThroughFillsTheBar)
{
    enum Kind { Text, XML };
    struct Case {
        const char *name;
        Kind kind;
        int cancelAfter; // 0: before the first row, -1: never
        bool thenWait;
        int postedRows; // rows posted before the import stopped
    } cases[] = {
        {"text, before the first row", Text, 0, false, 0},
        {"text, seen in the middle", Text, 2, true, 2},
        {"text, after the last row", Text, kFileRows, false, kFileRows},
        {"text, no cancel", Text, -1, false, kFileRows},
        {"XML, while the file is read", XML, 0, false, 0},
        {"XML, seen in the middle", XML, 2, true, 2},
        {"XML, after the last row", XML, kFileRows, false, kFileRows},
        {"XML, no cancel", XML, -1, false, kFileRows},
    };
    const QStringList before = rows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        THeadlessProgress progress(QStringLiteral("Import"));
        CancellingEvents events(progress);
        events.cancelAfter = c.cancelAfter;
        events.thenWait = c.thenWait;
        if (c.cancelAfter == 0)
            progress.requestCancel();
        const std::optional<int> imported = c.kind == Text ? importText(progress, events) : importXML(progress, events);
        EXPECT_EQ(events.posted, c.postedRows);
        if (c.cancelAfter >= 0) {
            EXPECT_FALSE(imported.has_value());
            EXPECT_EQ(rows(), before);
        } else {
            EXPECT_EQ(imported, kFileRows);
            EXPECT_EQ(progress.row(0).barValue(), TProgressRow::barMaximum);
            EXPECT_EQ(rows().size(), before.size() + kFileRows);
            conn->execute(QStringLiteral("delete from Imp where Kod > 10"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ImportCancel, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
