/*
 * Runs a terminal's connection test through its driver and returns the text as lines. The row
 * supplies the driver's settings, and the handle from registration links the later calls: begin,
 * test, end, unregister. Errors up to registration go to the caller, while a later TGException
 * becomes part of the result or, during clean-up, is dropped.
 */
#include "TerminalConnectionTest.h"

#include "TConnectionString.h"
#include "TDataSet.h"
#include "TTerminalDriverInterface.h"

#include <QRegularExpression>

namespace {

QString text(const TDataSet &row, const char *field)
{
    const TField *f = row.findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

int integer(const TDataSet &row, const char *field)
{
    // A missing or null column reads as 0, which for useRemoteBroker means no broker.
    const TField *f = row.findField(QLatin1String(field));
    return f && !f->isNull() ? f->asInteger() : 0;
}

} // namespace

void checkTerminalDriver(const TDataSet &row)
{
    if (text(row, "Driver").trimmed().isEmpty())
        throw ETerminalFormError(QStringLiteral("Aktuální terminál nemá nastavený driver!"));
}

TDriverFactory defaultDriverFactory()
{
    return [](const QString &driver, bool useBroker, const QString &lineCode, const QString &host, int port,
              int brokerTimeoutMs, const std::function<void()> &keepAnswering) {
        return TTerminalDriverInterface::Create(driver, useBroker, lineCode, host, port, nullptr, brokerTimeoutMs,
                                                keepAnswering);
    };
}

QStringList runTerminalConnectionTest(TDataSet &row, const QString &connectionString, const TDriverFactory &factory,
                                      const std::function<void()> &keepAnswering)
{
    checkTerminalDriver(row);
    std::unique_ptr<TTerminalDriverInterface> driver =
        factory(text(row, "Driver"), integer(row, "useRemoteBroker") != 0, text(row, "remoteBrokerLineCode"),
                text(row, "remoteBrokerHost"), integer(row, "remoteBrokerPort"),
                TTerminalDriverInterface::brokerTimeoutMs(text(row, "Parametry")), keepAnswering);
    // Stands outside the try because without a handle there is nothing to end or unregister.
    const int handle = driver->registerTerminalRows(row, nullptr);
    QString result;
    try {
        // If this throws, endCommunication is skipped, but the terminal is still unregistered
        // below.
        driver->beginCommunication(handle, kConnectionTestReason, connectionStringForDisplay(connectionString));
        try {
            // The result is set only when the test returns, so after a failed test the error
            // message stands alone.
            result = driver->testOfConnection(handle);
        } catch (...) {
            // The test's own failure is what the user is told, not that of the
            // end of a communication it left unusable.
            try {
                driver->endCommunication(handle);
            } catch (const TGException &) {
            }
            throw;
        }
        driver->endCommunication(handle);
    } catch (const TGException &e) {
        // Below what the test said, after an empty line.
        result += (result.isEmpty() ? QString() : QStringLiteral("\r\r")) + e.message();
    }
    try {
        driver->unRegisterTerminal(handle);
    } catch (const TGException &) {
        // The result of the test stands; the driver forgets the handle with its library.
    }
    // Splitting an empty string would give one empty line instead of none.
    if (result.isEmpty())
        return {};
    // "\r\n" comes first in the pattern so that the pair counts as one break, not two.
    return result.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}
