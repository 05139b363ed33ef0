#include "TerminalConnectionTest.h"

#include "TConnectionString.h"
#include "TDataSet.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"

#include <QRegularExpression>

namespace {

QString text(const TDataSet &row, const char *field)
{
    const TField *f = row.findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

int integer(const TDataSet &row, const char *field)
{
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
    return [](const QString &driver, bool useBroker, const QString &lineCode, const QString &host, int port) {
        return TTerminalDriverInterface::Create(driver, useBroker, lineCode, host, port, nullptr);
    };
}

QStringList runTerminalConnectionTest(TDataSet &row, const QString &connectionString, const TDriverFactory &factory,
                                      const TWorkRunner &runWork)
{
    checkTerminalDriver(row);
    const QString driverName = text(row, "Driver");
    const bool useBroker = integer(row, "useRemoteBroker") != 0;
    const QString lineCode = text(row, "remoteBrokerLineCode");
    const QString brokerHost = text(row, "remoteBrokerHost");
    const int brokerPort = integer(row, "remoteBrokerPort");
    const TTerminalSettings settings(row, nullptr);
    const QString shownConnection = connectionStringForDisplay(connectionString);
    QString result;
    const std::function<void()> work = [&] {
        std::unique_ptr<TTerminalDriverInterface> driver =
            factory(driverName, useBroker, lineCode, brokerHost, brokerPort);
        const int handle = driver->registerTerminalSettings(settings);
        try {
            driver->beginCommunication(handle, kConnectionTestReason, shownConnection);
            try {
                result = driver->testOfConnection(handle);
            } catch (...) {
                driver->endCommunication(handle);
                throw;
            }
            driver->endCommunication(handle);
        } catch (const TGException &e) {
            result += QStringLiteral("\r\r") + e.message();
        }
        try {
            driver->unRegisterTerminal(handle);
        } catch (const TGException &) {
            // The result of the test stands; the driver forgets the handle with its library.
        }
    };
    if (runWork)
        runWork(work);
    else
        work();
    if (result.isEmpty())
        return {};
    return result.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}
