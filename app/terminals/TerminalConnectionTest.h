#pragma once
// The connection test of a terminal row: the row's driver (locally or through
// its broker) registers the terminal, begins a communication for the test,
// tests and ends it. The test's text comes back line by line; a failure after
// the terminal was registered follows the text after two empty lines. The
// database's connection string goes to the driver (and over the broker's
// plain channel) without its password.
//
// A missing driver or a registration the driver refuses is raised.

#include "TGException.h"

#include <QStringList>
#include <functional>
#include <memory>

class TDataSet;
class TTerminalDriverInterface;

KVORIX_EXCEPTION(ETerminalFormError, TGException)

// The reason a communication is begun with for the test.
constexpr int kConnectionTestReason = 8;

// "Aktuální terminál nemá nastavený driver!" when the row names no driver.
void checkTerminalDriver(const TDataSet &row);

// brokerTimeoutMs: the time-out of the broker's replies; keepAnswering: the
// driver's waiting handler (none when empty).
using TDriverFactory = std::function<std::unique_ptr<TTerminalDriverInterface>(
    const QString &driver, bool useBroker, const QString &lineCode, const QString &host, int port,
    int brokerTimeoutMs, const std::function<void()> &keepAnswering)>;
// TTerminalDriverInterface::Create without a status reporter.
TDriverFactory defaultDriverFactory();

// keepAnswering, when given, is told every twentieth of a second while the
// driver waits for the terminal or the broker (see
// TTerminalDriverInterface::setWaitingHandler).
QStringList runTerminalConnectionTest(TDataSet &row, const QString &connectionString,
                                      const TDriverFactory &factory = defaultDriverFactory(),
                                      const std::function<void()> &keepAnswering = {});
