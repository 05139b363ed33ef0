// The manager in a worker thread: the handlers and questions run in the
// application's thread, which keeps handling its events meanwhile; a cancel
// and a handler's failure end the job with their error.

#include "CarFixtures.h"
#include "TCompressionJob.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Both tests pack one file of 700,000 bytes that zlib cannot shrink, enough for several blocks and
// so for several progress reports. The manager is a member: handlers and flags set by one run of a
// test stay in force for the next one until the test changes them.
class CompressionJobTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.path() + QStringLiteral("/src.bin");
        fixture::writeFile(source, fixture::noise(700000));
        m.ArchiveFileName = dir.path() + QStringLiteral("/a.CAR");
        m.FileMasks = source;
        m.IncludeSubdirectories = false;
    }
    // Turns the outcome of a job into one string to compare. EAbort has a catch of its own ahead
    // of TGException, so a silent stop is told apart from an error with a text; an exception of
    // another type leaves the method and fails the test.
    QString jobError(TCompressionJob::TOperation operation)
    {
        try {
            TCompressionJob::run(m, operation);
        } catch (const EAbort &) {
            return QStringLiteral("<abort>");
        } catch (const TGException &e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    QTemporaryDir dir;
    QString source;
    TCompressionManager m;
};

} // namespace

TEST_F(CompressionJobTest, HandlersRunInTheApplicationThreadWhileItStaysLive)
{
    QThread *const gui = QThread::currentThread();
    // The handlers only note a wrong thread here; the check waits until the job has returned to
    // the test body.
    QStringList threadsWrong;
    int progress = 0;
    m.OnVolumeOpened = [&](TCompressionManager &, const QString &, qint64) {
        if (QThread::currentThread() != gui)
            threadsWrong << QStringLiteral("volume");
    };
    m.OnFileStart = [&](TCompressionManager &, const QString &, qint64) {
        if (QThread::currentThread() != gui)
            threadsWrong << QStringLiteral("file");
    };
    m.OnProgress = [&](TCompressionManager &, qint64 total, qint64) {
        if (QThread::currentThread() != gui)
            threadsWrong << QStringLiteral("progress");
        // Overwritten by each report, so after the run it holds the total of the last one.
        progress = int(total);
    };
    bool returned = false, timerBeforeReturn = false;
    // A zero timer fires only when this thread gets back to its event loop. The test body is held
    // inside compress() meanwhile, so the flag turns true only if the job itself lets events
    // through before it returns.
    QTimer::singleShot(0, [&] { timerBeforeReturn = !returned; });
    TCompressionJob::compress(m);
    returned = true;
    EXPECT_TRUE(threadsWrong.isEmpty()) << threadsWrong.join(' ').toStdString();
    EXPECT_TRUE(timerBeforeReturn) << "the application's events waited for the job";
    EXPECT_EQ(progress, 700000); // the last progress is always shown

    // The overwrite question of the next run is asked in the application's thread.
    QStringList asked;
    m.OnQuestion = [&](const QString &q, bool) {
        asked << (QThread::currentThread() == gui ? q : QStringLiteral("wrong thread"));
        return true;
    };
    // The first run left a.CAR behind and overwriting without asking is not switched on, so this
    // run has to ask, exactly once.
    TCompressionJob::compress(m);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Soubor: \"")));
    EXPECT_FALSE(m.OnQuestion == nullptr); // the caller's handlers are back
}

TEST_F(CompressionJobTest, CancelAndFailuresEndTheJob)
{
    // The cancel is called from inside a handler, while the job is still busy with that same
    // manager.
    m.OnProgress = [&](TCompressionManager &sender, qint64, qint64) { sender.cancel(); };
    EXPECT_EQ(jobError(TCompressionJob::TOperation::Compress), QStringLiteral("Komprimace přerušena!"));

    m.OnProgress = nullptr;
    // From here on a volume left by an earlier run must not raise a question, as no question
    // handler is set.
    m.OverwriteWithoutAsking = true;
    m.OnBeforeVolume = [](TCompressionManager &, const QString &, bool &proceed) { proceed = false; };
    EXPECT_EQ(jobError(TCompressionJob::TOperation::Compress), QStringLiteral("<abort>"));

    // An exception thrown by a handler has to come out of run() with its text unchanged.
    m.OnBeforeVolume = [](TCompressionManager &, const QString &, bool &) {
        throw TGException(QStringLiteral("handler failed"));
    };
    EXPECT_EQ(jobError(TCompressionJob::TOperation::Compress), QStringLiteral("handler failed"));

    m.OnBeforeVolume = nullptr;
    m.OnProgress = [](TCompressionManager &, qint64, qint64) { throw TGException(QStringLiteral("progress failed")); };
    EXPECT_EQ(jobError(TCompressionJob::TOperation::Compress), QStringLiteral("progress failed"));

    m.OnProgress = nullptr;
    // A run without handlers has to succeed after the four that failed. It also leaves a whole
    // archive, so the missing folder is the one thing the next job can complain about.
    TCompressionJob::compress(m);
    m.Directory = dir.path() + QStringLiteral("/missing");
    EXPECT_EQ(jobError(TCompressionJob::TOperation::Decompress),
              QStringLiteral("Cílový adresář: \"%1\" neexistuje!").arg(m.Directory));
}
