#include "ReaderProgram.h"

#include "DBSecurity.h"
#include "DisplayedUserName.h"
#include "GTranslate.h"
#include "ReaderJournal.h"
#include "ReaderOptions.h"
#include "TConnection.h"
#include "TReaderDataModule.h"
#include "FirmClock.h"
#include "UnattendedReader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Rounds come at least this often, and a lost database is tried again after this long.
constexpr qint64 kLongestSleepMs = 60 * 1000;
constexpr qint64 kReconnectMs = 30 * 1000;

} // namespace

void TStopRequest::request()
{
    {
        std::lock_guard lock(m_lock);
        m_requested = true;
    }
    m_changed.notify_all();
    // Called under the handler's own lock: a handler replaced (its object
    // about to go) is neither running nor called later.
    std::lock_guard lock(m_handlerLock);
    if (m_handler)
        m_handler();
}

bool TStopRequest::requested() const
{
    std::lock_guard lock(m_lock);
    return m_requested;
}

bool TStopRequest::waitFor(qint64 milliseconds)
{
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_requested || m_woken; });
    m_woken = false;
    return m_requested;
}

void TStopRequest::wake()
{
    {
        std::lock_guard lock(m_lock);
        m_woken = true;
    }
    m_changed.notify_all();
}

void TStopRequest::setHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_handlerLock);
    m_handler = std::move(handler);
}

int runReader(const TReaderOptions &options, TReaderJournal &journal, TStopRequest &stop)
{
    // Until the reads begin, nothing is held that a stop would have to give
    // back: a stop ends the program at once, also one that waits for a
    // database server or a file.
    stop.setHandler([&journal] {
        journal.info(gtr("kvorix-reader končí."));
        std::_Exit(reOk);
    });
    if (stop.requested())
        return reOk;
    std::unique_ptr<TReaderDataModule> module;
    try {
        module = std::make_unique<TReaderDataModule>(options, journal);
        module->start();
    } catch (const TGException &e) {
        journal.error(e.message());
        return reCannotStart;
    }
    journal.info(gtr("kvorix-reader čte terminály databáze %1 jako uživatel %2, %3.")
                     .arg(module->databaseText(), displayedUserName(module->security()->userName()),
                          options.mode == TReaderOptions::Watch ? gtr("průběžně (--watch)") : gtr("jednou (--once)")));
    TUnattendedReader reader(module->connection(), TAbstractDataModule::getApplicationID(),
                             module->security()->userName(), journal, options.every);
    // A read that ends is taken in at once, and the next read of its line begins.
    reader.setReadEnded([&stop] { stop.wake(); });
    stop.setHandler([&reader] { reader.requestStop(); });
    struct HandlerReset {
        TStopRequest &stop;
        ~HandlerReset() { stop.setHandler({}); }
    } reset{stop};
    if (stop.requested())
        return reOk;

    if (options.mode == TReaderOptions::Once) {
        try {
            if (module->maintenanceBlocks())
                return reOk;
            return reader.runRound().failed > 0 ? reReadFailed : reOk;
        } catch (const TGException &e) {
            journal.error(e.message());
            return reReadFailed;
        }
    }

    bool connected = true;
    while (!stop.requested()) {
        qint64 sleepMs = kLongestSleepMs;
        try {
            if (!connected) {
                module->reconnect();
                connected = true;
                journal.info(gtr("Spojení s databází obnoveno."));
            }
            if (!module->maintenanceBlocks()) {
                const TUnattendedReader::TRound round = reader.step();
                if (round.nextDue.isValid())
                    sleepMs = std::clamp<qint64>(firmNow(module->connection()).msecsTo(round.nextDue),
                                                 100, kLongestSleepMs);
            }
        } catch (const TGException &e) {
            journal.error(e.message());
            if (connected)
                journal.warning(gtr("Spojení s databází se naváže znovu za %1 s.").arg(kReconnectMs / 1000));
            connected = false;
            sleepMs = kReconnectMs;
        }
        stop.waitFor(sleepMs);
    }
    // The reads on their way end between two records.
    try {
        reader.finish();
    } catch (const TGException &e) {
        journal.error(e.message());
    }
    journal.info(gtr("kvorix-reader končí."));
    return reOk;
}
