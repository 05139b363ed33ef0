// The connection rows of the running copies of the program: one per copy,
// so that a copy that ends takes only its own away; rows that copies on this
// computer left behind are recognised by their process ids and go when the
// next copy registers; a restored database keeps only this copy's row.
#include "ConnectionRows.h"
#include "DbTestDatabase.h"
#include "GStrUtil.h"
#include "GSysUtil.h"
#include "SystemTableNames.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

class ConnectionRowsTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DDEF);
        createSystemTable(SystemTableNames::SYS_VAR_CONTEXT);
        for (const char *application : {"KVORIX", "JINA"})
            conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values (?)"),
                          {QString::fromLatin1(application)});
    }
    void addRow(const QString &application, const QString &name)
    {
        conn->execute(QStringLiteral("insert into SYS_VAR_CONTEXT (applicationID, GContext, Name, Val) "
                                     "values (?, 'CONNECTION', ?, '1.1.2027 8:00:00')"),
                      {application, name});
    }
    QStringList names(const QString &application = QStringLiteral("KVORIX"))
    {
        QStringList out;
        for (const ConnectionRows::TRow &row : ConnectionRows::list(*conn, application))
            out << row.name;
        out.sort();
        return out;
    }
    // A process of this computer that runs (or ended) while the test looks.
    static qint64 processId(QProcess &process, bool ended)
    {
        process.start(QStringLiteral("sleep"), {ended ? QStringLiteral("0") : QStringLiteral("30")});
        process.waitForStarted();
        const qint64 pid = process.processId();
        if (ended)
            process.waitForFinished();
        return pid;
    }
    static QString rowOf(qint64 pid) { return czechUpper(getWindowsComputerName()) + u':' + QString::number(pid); }
};

TEST_P(ConnectionRowsTest, EachCopyKeepsItsOwnRowAndTakesOnlyThatAway)
{
    const QString own = ConnectionRows::ownRowName();
    EXPECT_EQ(own, rowOf(QCoreApplication::applicationPid()));
    QProcess running, ended;
    const QString second = rowOf(processId(running, false));
    const QString stale = rowOf(processId(ended, true));
    addRow(QStringLiteral("KVORIX"), second);
    addRow(QStringLiteral("KVORIX"), stale);
    addRow(QStringLiteral("KVORIX"), QStringLiteral("PC-SKLAD:4711")); // another computer: not judged here
    addRow(QStringLiteral("KVORIX"), QStringLiteral("PC-STARY"));      // an older version's row

    // Registering removes what copies of this computer left behind.
    ConnectionRows::registerOwn(*conn, QStringLiteral("KVORIX"));
    QStringList expected{own, second, QStringLiteral("PC-SKLAD:4711"), QStringLiteral("PC-STARY")};
    expected.sort();
    EXPECT_EQ(names(), expected);

    const QList<ConnectionRows::TRow> rows = ConnectionRows::list(*conn, QStringLiteral("KVORIX"));
    for (const ConnectionRows::TRow &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(ConnectionRows::isOwnRow(row), row.name == own);
        EXPECT_FALSE(ConnectionRows::isStaleRowOfThisComputer(row));
        if (row.name == QLatin1String("PC-STARY"))
            EXPECT_EQ(row.pid, 0);
        else if (row.name.startsWith(QLatin1String("PC-SKLAD")))
            EXPECT_EQ(std::pair(row.computer, row.pid), std::pair(QStringLiteral("PC-SKLAD"), qint64(4711)));
    }
    EXPECT_TRUE(ConnectionRows::isStaleRowOfThisComputer(ConnectionRows::parseName(stale)));

    // The second copy ends: the first one's row stays.
    ConnectionRows::unregisterOwn(*conn, QStringLiteral("KVORIX"));
    expected.removeAll(own);
    EXPECT_EQ(names(), expected);
    running.kill();
    running.waitForFinished();
}

TEST_P(ConnectionRowsTest, ARestoredDatabaseKeepsOnlyThisCopysRow)
{
    ConnectionRows::registerOwn(*conn, QStringLiteral("KVORIX"));
    addRow(QStringLiteral("KVORIX"), QStringLiteral("PC-SKLAD:4711"));
    addRow(QStringLiteral("JINA"), QStringLiteral("PC-KANCELAR:12"));
    ConnectionRows::removeAllButOwn(*conn, QString());
    EXPECT_EQ(names(), QStringList{ConnectionRows::ownRowName()});
    EXPECT_EQ(names(QStringLiteral("JINA")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionRowsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
