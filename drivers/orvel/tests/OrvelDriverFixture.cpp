/*
 * Drives the loaded driver library through its exported calls against a simulator on the loopback
 * address. registerTerminal() serialises a configuration into the settings stream, registers it
 * and keeps the handle, which TearDown() gives back. Driver calls answer -1 for success, and the
 * text of a failure comes from lastError(). A history read is a nested sequence of communication,
 * history and single records: readHistory() runs it whole, while beginHistory() and
 * receiveRecord() let a test go step by step and end the session itself.
 */
#include "OrvelDriverFixture.h"

#include "TGConfigurationContainer.h"

#include <dlfcn.h>

void OrvelDriverTest::SetUp()
{
    // A failed ASSERT here keeps the test body from running, so tests need not check the library
    // again.
    ASSERT_TRUE(driver.isOpen()) << dlerror();
    // The message is built only when the assertion fails, so front() is never taken from an empty
    // list.
    ASSERT_TRUE(driver.missing().empty()) << driver.missing().front();
}

// Runs after failed tests too, so a terminal does not stay registered into the next one.
void OrvelDriverTest::TearDown()
{
    for (int handle : handles)
        driver.unRegisterTerminal(handle);
}

QByteArray OrvelDriverTest::settingsStream(int port, const OrvelTerminalConfig &config) const
{
    TGConfigurationContainer c;
    // Writes into whichever context the container is in at the moment, so the same four keys serve
    // the terminal itself and each entry under STList/0, STList/1 and so on.
    auto terminal = [&c](const QString &id, int readerMask, int relayMask) {
        c.setString(QStringLiteral("ID"), id, true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Terminál ") + id, true);
        c.setInteger(QStringLiteral("ReaderMask"), readerMask, true);
        c.setInteger(QStringLiteral("RelayMask"), relayMask, true);
    };
    terminal(config.id, config.readerMask, config.relayMask);
    c.setString(QStringLiteral("Type"), config.type, true);
    c.setString(QStringLiteral("CTCode"), config.ctCode, true);
    c.setInteger(QStringLiteral("CommType"), 1, true);
    c.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
    c.setInteger(QStringLiteral("Port"), port, true);
    c.setString(QStringLiteral("Params"), config.params, true);
    for (size_t i = 0; i < config.subs.size(); ++i) {
        c.setContext(QStringLiteral("STList/%1").arg(i), true);
        terminal(config.subs[i].id, config.subs[i].readerMask, config.subs[i].relayMask);
        c.setContext(QString(), false);
    }
    return c.saveToByteArray();
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value. The test
// therefore goes on after a failure and gets the bad handle, which is not kept for TearDown().
int OrvelDriverTest::registerTerminal(const kvorix::testkit::OrvelSimulator &sim, const OrvelTerminalConfig &config)
{
    QString error;
    const int handle = driver.registerBytes(config.id, settingsStream(sim.port(), config), &error);
    EXPECT_GT(handle, 0) << error.toStdString();
    if (handle > 0)
        handles.push_back(handle);
    return handle;
}

::testing::AssertionResult OrvelDriverTest::succeeded(int handle, std::int32_t result)
{
    if (result == -1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "answer " << result << ": " << driver.lastError(handle).toStdString();
}

HistoryRead OrvelDriverTest::readHistory(int handle, const std::function<void(const DeliveredRecord &)> &afterEach)
{
    HistoryRead read;
    // When the communication does not begin there is nothing to end, so this path returns without
    // endCommunication; the next one has to call it.
    if (!succeeded(handle, driver.beginCommunication(handle, 1, u""))) {
        read.errors << driver.lastError(handle);
        return read;
    }
    std::int32_t count = 0, threaded = 0;
    if (driver.beginHistoryReceiving(handle, &count, &threaded) != -1) {
        read.errors << driver.lastError(handle);
        driver.endCommunication(handle);
        return read;
    }
    read.announced = count;
    // Starts at 0, so a first call that fails without setting it ends the read.
    std::int32_t canContinue = 0;
    // A failed record uses up one pass, so the driver is asked at most count times. With 3
    // announced and only the second failing in a way that allows going on, the result holds two
    // records and one error.
    for (int i = 0; i < count; ++i) {
        TextBuffer terminal(256), key(256), operation(256);
        double stamp = 0;
        std::int32_t last = 0;
        if (driver.receiveOfHistoryRecord(handle, terminal.data(), key.data(), operation.data(), &stamp, &canContinue,
                                          &last)
            != -1) {
            read.errors << driver.lastError(handle);
            if (!canContinue)
                break;
            continue;
        }
        read.records.push_back({terminal.text(), key.text(), operation.text(), stamp});
        if (afterEach)
            afterEach(read.records.back());
        // The driver's mark ends the read even if fewer records came than were announced.
        if (last)
            break;
    }
    // Also reached after a break on a failed record, so a history that was begun is ended too.
    if (driver.endHistoryReceiving(handle) != -1)
        read.errors << driver.lastError(handle);
    driver.endCommunication(handle);
    return read;
}

// On success the communication and the history stay open, and the test has to end both. threaded
// starts at -1 so that the check for 0 shows the driver really wrote it.
int OrvelDriverTest::beginHistory(int handle)
{
    std::int32_t count = 0, threaded = -1;
    if (!succeeded(handle, driver.beginCommunication(handle, 1, u""))
        || !succeeded(handle, driver.beginHistoryReceiving(handle, &count, &threaded)))
        return -1;
    EXPECT_EQ(threaded, 0); // the host stores each record before it asks for the next
    return count;
}

// The buffers are copied whatever the answer was, so a test can also look at what a failed call
// left in them.
OrvelDriverTest::RecordCall OrvelDriverTest::receiveRecord(int handle)
{
    RecordCall call;
    TextBuffer terminal(256), key(256), operation(256);
    call.answer = driver.receiveOfHistoryRecord(handle, terminal.data(), key.data(), operation.data(),
                                                &call.record.timeStamp, &call.canContinue, &call.last);
    call.record.terminal = terminal.text();
    call.record.key = key.text();
    call.record.operation = operation.text();
    return call;
}
