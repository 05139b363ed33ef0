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

using TDriverFactory = std::function<std::unique_ptr<TTerminalDriverInterface>(
    const QString &driver, bool useBroker, const QString &lineCode, const QString &host, int port)>;
// TTerminalDriverInterface::Create without a status reporter.
TDriverFactory defaultDriverFactory();

// How the driver's part of the test (the driver made, the terminal
// registered, the communication begun, tested, ended) runs: in place unless
// given. The terminal window runs it beside its windows (runBesideWindows), so
// that a terminal or broker that does not answer leaves them painted; the row
// is read before, in the caller's thread.
using TWorkRunner = std::function<void(const std::function<void()> &work)>;
QStringList runTerminalConnectionTest(TDataSet &row, const QString &connectionString,
                                      const TDriverFactory &factory = defaultDriverFactory(),
                                      const TWorkRunner &runWork = {});
