// The records of Firebird restores: a restore that runs in another copy of the
// program keeps its record, its scratch database and its safety backup while
// this copy recovers what killed runs left; once its program lets go, the
// record is dealt with as a killed run's: a database that was being replaced
// and cannot be reached keeps its safety backup.

#include "FirebirdBackup.h"
#include "FirebirdRestoreJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using TPhase = TFirebirdRestoreJournal::TPhase;

class FirebirdRestoreJournalTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The records of this test alone, whatever else runs as this user.
        ASSERT_TRUE(dataHome.isValid());
        savedDataHome = qgetenv("XDG_DATA_HOME");
        hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", savedDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // A record as a running restore writes it, with its safety backup on disk.
    TFirebirdRestoreJournal running(TPhase phase)
    {
        TFirebirdRestoreJournal journal =
            TFirebirdRestoreJournal::start(kDatabase, QStringLiteral("SYSDBA"), QStringLiteral("heslo"));
        journal.phase = phase;
        journal.save();
        QFile safety(journal.safetyFile);
        EXPECT_TRUE(safety.open(QIODevice::WriteOnly));
        safety.write("safety backup");
        return journal;
    }

    const QString kDatabase = QStringLiteral("127.0.0.1/3050:/data/firma.fdb");
    QTemporaryDir dataHome;
    QByteArray savedDataHome;
    bool hadDataHome = false;
};

TEST_F(FirebirdRestoreJournalTest, ARunningRestoreIsLeftAloneUntilItsProgramLetsGo)
{
    struct Case {
        const char *what;
        TPhase phase;
        QStringList whileRunning;
        QString afterwards; // the start of the message
        bool safetyStays;
    } cases[] = {
        {"checking the backup on its scratch database", TPhase::Checking, {}, QString(), false},
        // No server answers: nothing proves the database whole.
        {"replacing the database", TPhase::Replacing, {QStringLiteral("Obnova databáze: \"%1\" stále probíhá.")},
         QStringLiteral("Obnova databáze: \"%1\" byla přerušena a databázi nelze vrátit ze bezpečnostní zálohy: "), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<TFirebirdRestoreJournal> journal = running(c.phase);
        const QString record = journal->file, safety = journal->safetyFile;

        QStringList expected;
        for (const QString &m : c.whileRunning)
            expected << m.arg(kDatabase);
        EXPECT_EQ(recoverInterruptedFirebirdRestores(), expected);
        EXPECT_TRUE(QFileInfo::exists(record)) << "the running restore's record stays";
        EXPECT_TRUE(QFileInfo::exists(safety)) << "the running restore's safety backup stays";
        const QList<TFirebirdRestoreJournal> pending = TFirebirdRestoreJournal::pending();
        ASSERT_EQ(pending.size(), 1);
        EXPECT_TRUE(pending.first().running);
        // Nothing backs up or replaces the database meanwhile; another database is free.
        EXPECT_THROW(refuseWhileRestoreUnfinished({kDatabase, {}, {}}), EFirebirdBackupError);
        EXPECT_NO_THROW(refuseWhileRestoreUnfinished({QStringLiteral("127.0.0.1/3050:/data/jina.fdb"), {}, {}}));

        // Its program ends without finishing: the record is a killed run's now.
        journal.reset();
        const QStringList after = recoverInterruptedFirebirdRestores();
        if (c.afterwards.isEmpty()) {
            EXPECT_EQ(after, QStringList());
        } else {
            ASSERT_EQ(after.size(), 1);
            EXPECT_TRUE(after.first().startsWith(c.afterwards.arg(kDatabase))) << after.first().toStdString();
            EXPECT_TRUE(after.first().contains(safety)) << "the message names the safety backup";
        }
        EXPECT_EQ(QFileInfo::exists(record), c.safetyStays);
        EXPECT_EQ(QFileInfo::exists(safety), c.safetyStays);
        EXPECT_EQ(TFirebirdRestoreJournal::pending().isEmpty(), !c.safetyStays);
    }
}

} // namespace
