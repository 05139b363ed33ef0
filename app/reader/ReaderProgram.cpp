#include "ReaderProgram.h"

#include "DBSecurity.h"
#include "DisplayedUserName.h"
#include "GTranslate.h"
#include "ReaderJournal.h"
#include "ReaderOptions.h"
#include "TConnection.h"
#include "TReaderDataModule.h"
#include "TTerminalLease.h"
#include "UnattendedReader.h"

#include <algorithm>
#include <chrono>

namespace {

// Rounds come at least this often, and a lost database is tried again after this long.
constexpr qint64 kLongestSleepMs = 60 * 1000;
constexpr qint64 kReconnectMs = 30 * 1000;

} // namespace

void TStopRequest::request()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_lock);
        m_requested = true;
        handler = m_handler;
    }
    m_changed.notify_all();
    if (handler)
        handler();
}

bool TStopRequest::requested() const
{
    std::lock_guard lock(m_lock);
    return m_requested;
}

bool TStopRequest::waitFor(qint64 milliseconds)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_requested; });
}

void TStopRequest::setHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_lock);
    m_handler = std::move(handler);
}

int runReader(const TReaderOptions &options, TReaderJournal &journal, TStopRequest &stop)
{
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
                const TUnattendedReader::TRound round = reader.runRound();
                if (round.nextDue.isValid())
                    sleepMs = std::clamp<qint64>(TTerminalLease::databaseNow(module->connection()).msecsTo(round.nextDue),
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
    journal.info(gtr("kvorix-reader končí."));
    return reOk;
}
