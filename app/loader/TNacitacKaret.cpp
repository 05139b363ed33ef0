/*
 * Polls one terminal on a worker thread and emits each non-empty code, repeats included, so the
 * receiver has to drop duplicates. Construction starts the loop; stop(), which the destructor also
 * calls, interrupts and joins it. A failed driver call ends the loop, becomes a signal, and still
 * passes through the release steps at the end of run(). readsCards() stands apart from the thread
 * and queries a short-lived driver of its own.
 */
#include "TNacitacKaret.h"

#include "TConnectionString.h"
#include "TGException.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"

TNacitacKaret::TNacitacKaret(std::unique_ptr<TTerminalSettings> terminal, const QString &connectionString,
                             QObject *parent)
    : QThread(parent), m_terminal(std::move(terminal)), m_connectionString(connectionStringForDisplay(connectionString))
{
    // Must stay after the member initialisers: run() reads both members from the new thread.
    start();
}

TNacitacKaret::~TNacitacKaret()
{
    stop();
}

void TNacitacKaret::stop()
{
    requestInterruption();
    wait();
}

bool TNacitacKaret::readsCards(const TTerminalSettings &terminal)
{
    if (terminal.Driver.trimmed().isEmpty() || terminal.UseRB)
        return true;
    try {
        const auto driver = TTerminalDriverInterface::Create(terminal.Driver, false, QString(), QString(), 0, nullptr);
        const int handle = driver->registerTerminalSettings(terminal);
        bool supported = true;
        // A failed query leaves supported at true and still reaches the unregistering below.
        try {
            supported = driver->readCurrentKeyIDSupported(handle);
        } catch (const TGException &) {
        }
        driver->unRegisterTerminal(handle);
        return supported;
    } catch (const TGException &) {
        return true;
    }
}

void TNacitacKaret::pause()
{
    // Sleeps in 10 ms slices so that an interruption is noticed without waiting out the full 100
    // ms.
    for (int waited = 0; waited < kIdlePauseMs && !isInterruptionRequested(); waited += 10)
        msleep(10);
}

void TNacitacKaret::run()
{
    std::unique_ptr<TTerminalDriverInterface> driver;
    int handle = -1;
    bool communicating = false;
    try {
        driver = TTerminalDriverInterface::Create(m_terminal->Driver, m_terminal->UseRB, m_terminal->LCode,
                                                  m_terminal->RBHost, m_terminal->RBPort, nullptr,
                                                  TTerminalDriverInterface::brokerTimeoutMs(m_terminal->Params));
        handle = driver->registerTerminalSettings(*m_terminal);
        driver->beginCommunication(handle, 16, m_connectionString);
        communicating = true;
        QString previous;
        while (!isInterruptionRequested()) {
            const QString code = driver->readCurrentKeyID(handle, kReadTimeoutMs, false).trimmed();
            if (isInterruptionRequested())
                break;
            if (!code.isEmpty())
                emit cardRead(code);
            // For K1, K1, K2 only the second K1 is followed by a pause; a changed code is followed
            // by another read at once.
            if (code.isEmpty() || code == previous)
                pause();
            previous = code;
        }
        // Cleared before the call, so that if endCommunication throws, the cleanup below does not
        // call it a second time.
        communicating = false;
        driver->endCommunication(handle);
    } catch (const TGException &e) {
        emit readingFailed(e.message());
    } catch (const std::exception &e) {
        emit readingFailed(QString::fromLocal8Bit(e.what()));
    }
    // The driver is null when Create threw. Exceptions are swallowed here because one leaving
    // run() would terminate the program.
    if (driver) {
        if (communicating) {
            try {
                driver->endCommunication(handle);
            } catch (...) {
            }
        }
        try {
            driver->unRegisterTerminal(handle);
        } catch (...) {
        }
    }
}
