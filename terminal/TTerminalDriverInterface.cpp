/*
 * Chooses how a terminal's driver is reached, in this process or through the broker, and adds the
 * conveniences both roads share. Settings, whether given directly or read from data rows, are
 * written into a container and handed to the virtual registerTerminal or editParams, so the chosen
 * road does the actual call. The template size check and the reading of the broker's time-out need
 * no driver at all.
 */
#include "TTerminalDriverInterface.h"

#include <QRegularExpression>

#include "TGConfigurationContainer.h"
#include "TTerminalBrokerClient.h"
#include "TTerminalDriverLibrary.h"
#include "TTerminalSettings.h"

std::unique_ptr<TTerminalDriverInterface> TTerminalDriverInterface::Create(const QString &driverName,
                                                                           bool useRemoteBroker,
                                                                           const QString &lineCode,
                                                                           const QString &brokerHost, int brokerPort,
                                                                           TAgentStatusNotificator *notificator,
                                                                           int brokerTimeoutMs,
                                                                           std::function<void()> keepAnswering)
{
    // The retry pause is passed at its default only because keepAnswering comes after it in the
    // constructor's parameters.
    if (useRemoteBroker)
        return std::make_unique<TTerminalBrokerClient>(driverName, lineCode, brokerHost, brokerPort, notificator,
                                                       brokerTimeoutMs, TTerminalBrokerClient::defaultLockedRetryPauseMs,
                                                       std::move(keepAnswering));
    auto library = std::make_unique<TTerminalDriverLibrary>(driverName);
    // The library is already loaded here; an empty function is skipped, so calls simply hold the
    // caller.
    if (keepAnswering)
        library->setWaitingHandler(std::move(keepAnswering));
    return library;
}

int TTerminalDriverInterface::registerTerminalSettings(const TTerminalSettings &settings)
{
    TGConfigurationContainer container;
    settings.SaveToContainer(container);
    return registerTerminal(settings.ID, container);
}

int TTerminalDriverInterface::registerTerminalRows(TDataSet &terminalRow, TDataSet *subTerminals)
{
    const TTerminalSettings settings(terminalRow, subTerminals);
    return registerTerminalSettings(settings);
}

bool TTerminalDriverInterface::editTerminalRowParams(QString &paramsText, TDataSet &terminalRow, bool serviceCommands)
{
    TTerminalSettings settings(terminalRow);
    // Has to be set before SaveToContainer, because editParams sees only the container.
    settings.ServiceCommands = serviceCommands;
    TGConfigurationContainer container;
    settings.SaveToContainer(container);
    return editParams(paramsText, container);
}

void TTerminalDriverInterface::checkTemplateSize(const TUserInfoRecord &user)
{
    // Exactly 4096 bytes still pass; 4097 are refused.
    if (user.templateBytes.size() > templateBufferSize)
        throw TTerminalDriverInterfaceException(
            QStringLiteral("Chyba posílání záznamu osoby: '%1 %2' do terminálu!\r").arg(user.firstName, user.lastName)
            + QStringLiteral("Biometrická šablona má %1 bajtů, do terminálu lze poslat nejvýše %2 bajtů.")
                  .arg(user.templateBytes.size())
                  .arg(templateBufferSize));
}

int TTerminalDriverInterface::brokerTimeoutMs(const QString &driverParams)
{
    static const QRegularExpression line(QStringLiteral("^\\s*RBTimeout\\s*=\\s*(\\d{1,4})\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::MultilineOption);
    // The first matching line decides. "RBTimeout = 45" gives 45000 ms; 0 and 4000 are out of
    // range and give the default, and so does 12345, whose five digits do not match at all.
    const QRegularExpressionMatch match = line.match(driverParams);
    const int seconds = match.hasMatch() ? match.captured(1).toInt() : 0;
    return seconds >= 1 && seconds <= 3600 ? seconds * 1000 : defaultBrokerTimeoutMs;
}
