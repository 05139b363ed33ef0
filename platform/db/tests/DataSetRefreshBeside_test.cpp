// A data set reading its rows again beside its thread: the old rows stay
// usable meanwhile, the new ones take their place as after refresh(), and the
// rest come from the reading thread as they are reached.
#include "DbFixture.h"
#include "TDataSet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {

class RefreshBeside : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("create table Zaznam (Kod integer not null primary key, Popis varchar(20))"));
        conn->beginTransaction();
        for (int i = 1; i <= kRows; ++i)
            conn->execute(QStringLiteral("insert into Zaznam values (%1, 'r%1')").arg(i));
        conn->commit();
        ds = query(QStringLiteral("select Kod, Popis from Zaznam order by Kod"));
        ds->open();
    }
    // Starts the read and runs the event loop until its end is told; what it told.
    struct Told {
        bool told = false;
        QString error;
        QVariant value;
    };
    void start(Told &told)
    {
        ds->refreshBeside([](TDataSet &reader) { return QVariant(reader.fieldCount()); },
                          [&told](const QString &error, const QVariant &value) {
                              told.told = true;
                              told.error = error;
                              told.value = value;
                          });
    }
    static bool waitFor(const Told &told)
    {
        for (QDeadlineTimer deadline(60000); !told.told && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return told.told;
    }
    QString popis() const { return ds->fieldByName(QStringLiteral("Popis")).asString(); }
    int kod() const { return ds->fieldByName(QStringLiteral("Kod")).asInteger(); }

    static constexpr int kRows = 700;
    std::unique_ptr<TDataSet> ds;
};

TEST_P(RefreshBeside, NewRowsTakeThePlaceOfTheOldAndTheCurrentRecordStays)
{
    ensureWidgetApplication();
    ds->setRecNo(300);
    exec(QStringLiteral("update Zaznam set Popis = 'nový' where Kod = 300"));
    exec(QStringLiteral("update Zaznam set Popis = 'poslední' where Kod = %1").arg(kRows));
    exec(QStringLiteral("delete from Zaznam where Kod = 1"));
    Told told;
    start(told);
    // Meanwhile the old rows, usable.
    EXPECT_TRUE(ds->refreshingBeside());
    EXPECT_EQ(popis(), QStringLiteral("r300"));
    ds->next();
    EXPECT_EQ(kod(), 301);
    ds->prior();
    ASSERT_TRUE(waitFor(told));
    EXPECT_EQ(told.error, QString());
    EXPECT_EQ(told.value.toInt(), 2);
    EXPECT_FALSE(ds->refreshingBeside());
    EXPECT_EQ(kod(), 300);
    EXPECT_EQ(popis(), QStringLiteral("nový"));
    EXPECT_EQ(ds->recNo(), 299);
    // The rest from the reading thread, to the end.
    ds->last();
    EXPECT_EQ(popis(), QStringLiteral("poslední"));
    EXPECT_EQ(ds->recordCount(), kRows - 1);
    ds->first();
    EXPECT_EQ(kod(), 2);
}

// What the data set itself writes while the read is under way shows once it
// ends: the read begins again after the edit.
TEST_P(RefreshBeside, AnEditMeanwhileIsReadAgainAfterwards)
{
    ensureWidgetApplication();
    ds->setRecNo(5);
    ds->edit();
    ds->fieldByName(QStringLiteral("Popis")).setValue(QStringLiteral("upraveno"));
    Told told;
    start(told);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(popis(), QStringLiteral("upraveno"));
    ds->post();
    exec(QStringLiteral("update Zaznam set Popis = 'jinde' where Kod = 6"));
    ASSERT_TRUE(waitFor(told));
    EXPECT_EQ(told.error, QString());
    EXPECT_EQ(kod(), 5);
    EXPECT_EQ(popis(), QStringLiteral("upraveno"));
    ds->next();
    EXPECT_EQ(popis(), QStringLiteral("jinde"));
}

// A read that fails leaves the rows as they were; one dropped by a close is
// never told.
TEST_P(RefreshBeside, AFailedOrDroppedReadLeavesTheRowsAsTheyWere)
{
    ensureWidgetApplication();
    exec(QStringLiteral("create table Docasna (Kod integer not null primary key, Popis varchar(20))"));
    exec(QStringLiteral("insert into Docasna values (1, 'jediný')"));
    auto temporary = query(QStringLiteral("select Kod, Popis from Docasna"));
    temporary->open();
    ASSERT_EQ(temporary->recordCount(), 1);
    conn->executeDirect(QStringLiteral("drop table Docasna"));
    Told failed;
    temporary->refreshBeside({}, [&failed](const QString &error, const QVariant &) {
        failed.told = true;
        failed.error = error;
    });
    ASSERT_TRUE(waitFor(failed));
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_TRUE(temporary->active());
    EXPECT_EQ(temporary->fieldByName(QStringLiteral("Popis")).asString(), QStringLiteral("jediný"));

    Told dropped;
    start(dropped);
    ds->close();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(dropped.told);
    EXPECT_FALSE(ds->refreshingBeside());
}

// Another statement read beside (a new order): the old one and its rows stay
// until the new rows are read, then the data set has the new statement; a
// statement that fails, or a read given up, leaves the old one in force.
TEST_P(RefreshBeside, AnotherStatementTakesEffectOnlyWithItsRows)
{
    ensureWidgetApplication();
    const QString oldSql = ds->sql();
    const QString descending = QStringLiteral("select Kod, Popis from Zaznam order by Kod desc");
    Told told;
    ds->reopenBeside(descending, nullptr, nullptr, [](TDataSet &reader) { return QVariant(reader.fieldCount()); },
                     [&told](const QString &error, const QVariant &value) {
                         told.told = true;
                         told.error = error;
                         told.value = value;
                     });
    EXPECT_EQ(ds->sql(), oldSql);
    EXPECT_EQ(kod(), 1);
    ASSERT_TRUE(waitFor(told));
    EXPECT_EQ(told.error, QString());
    EXPECT_EQ(ds->sql(), descending);
    ds->first();
    EXPECT_EQ(kod(), kRows);
    ds->last();
    EXPECT_EQ(kod(), 1);
    // Read again, it stays in that order.
    ds->refresh();
    ds->first();
    EXPECT_EQ(kod(), kRows);

    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "a statement that fails" : "a read given up");
        Told other;
        ds->reopenBeside(fails ? QStringLiteral("select Kod, Popis from Zaznam order by Chybi")
                               : QStringLiteral("select Kod, Popis from Zaznam order by Popis"),
                         nullptr, nullptr, {}, [&other](const QString &error, const QVariant &) {
                             other.told = true;
                             other.error = error;
                         });
        if (fails) {
            ASSERT_TRUE(waitFor(other));
            EXPECT_FALSE(other.error.isEmpty());
        } else {
            ds->dropReadBeside();
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_FALSE(other.told);
        }
        EXPECT_FALSE(ds->refreshingBeside());
        EXPECT_EQ(ds->sql(), descending);
        ds->refresh();
        ds->first();
        EXPECT_EQ(kod(), kRows);
    }
}

// A closed data set opened beside: closed until its first rows are read (a
// thread waiting for them woken then), then as open() leaves it (its
// parameters' values, fields that know the key, the hooks, the rest of the
// rows from the reading thread); a statement that fails, or a read given up,
// leaves it closed.
TEST_P(RefreshBeside, AClosedDataSetOpensBesideWithItsParametersAndStaysClosedWhenTheReadEnds)
{
    ensureWidgetApplication();
    auto from = query(QStringLiteral("select Kod, Popis from Zaznam where Kod > :od order by Kod"));
    from->parameters().paramByName(QStringLiteral("od")).value = 100;
    int opened = 0;
    from->afterOpen = [&opened](TDataSet &) { ++opened; };
    Told told;
    from->openBeside([](TDataSet &reader) { return QVariant(reader.recordCount()); },
                     [&told](const QString &error, const QVariant &value) {
                         told.told = true;
                         told.error = error;
                         told.value = value;
                     });
    EXPECT_FALSE(from->active());
    EXPECT_TRUE(from->refreshingBeside());
    // A window thread waiting for the rows wakes as they are read, long
    // before its limit; the event loop then gives them to the data set.
    QElapsedTimer waited;
    waited.start();
    from->awaitReadBeside(30000);
    EXPECT_LT(waited.elapsed(), 20000);
    EXPECT_FALSE(from->active());
    ASSERT_TRUE(waitFor(told));
    EXPECT_EQ(told.error, QString());
    EXPECT_EQ(told.value.toInt(), kRows - 100);
    ASSERT_TRUE(from->active());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(from->fieldByName(QStringLiteral("Kod")).asInteger(), 101);
    EXPECT_TRUE(from->fieldByName(QStringLiteral("Kod")).isKeyField());
    from->last();
    EXPECT_EQ(from->fieldByName(QStringLiteral("Kod")).asInteger(), kRows);
    EXPECT_EQ(from->recordCount(), kRows - 100);
    from->edit();
    from->fieldByName(QStringLiteral("Popis")).setValue(QStringLiteral("poslední"));
    from->post();
    EXPECT_EQ(scalar(QStringLiteral("select Popis from Zaznam where Kod = %1").arg(kRows)).toString(),
              QStringLiteral("poslední"));

    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "a statement that fails" : "a read given up");
        auto closed = query(fails ? QStringLiteral("select Kod, Popis from Zaznam order by Chybi")
                                  : QStringLiteral("select Kod, Popis from Zaznam order by Popis"));
        Told other;
        closed->openBeside({}, [&other](const QString &error, const QVariant &) {
            other.told = true;
            other.error = error;
        });
        if (fails) {
            ASSERT_TRUE(waitFor(other));
            EXPECT_FALSE(other.error.isEmpty());
        } else {
            closed->dropReadBeside();
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_FALSE(other.told);
        }
        EXPECT_FALSE(closed->refreshingBeside());
        EXPECT_FALSE(closed->active());
        closed->setSQL(QStringLiteral("select Kod, Popis from Zaznam order by Kod"));
        closed->open();
        EXPECT_EQ(closed->recordCount(), kRows);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RefreshBeside, testing::Values(Backend::SQLite, Backend::Firebird), backendName);

} // namespace
