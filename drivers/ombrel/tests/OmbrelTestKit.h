#pragma once
// The Ombrel driver opened as the program opens it, a terminal registered in
// it with parameters of the test's choosing, and the history read through the
// exports the way the host reads it.

#include "DriverLibrary.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

const char16_t *u16(const QString &text);

// Settings of a terminal with the given identifier, driver parameters and
// sub-terminal identifiers, as the host streams them.
QByteArray terminalSettings(const QString &id, const QString &params, const QStringList &subTerminals = {});

QByteArray readBytes(const QString &path);
// An import file's bytes without the message the mailbox import notes after each line.
QByteArray withoutMailOrigins(QByteArray bytes);
void writeBytes(const QString &path, const QByteArray &bytes);

// One history record as the exports gave it, or the failure.
struct ReceivedRecord {
    bool ok = false;
    QString terminalID, keyID, operationID;
    double timeStamp = 0;
    bool last = false;
    bool canContinue = false;
    QString error;
    // The message it came in and which of its identical lines it is (historyRecordOrigin).
    QString mail;
    int copy = 0;
};

// Each test has a private state folder of its own (XDG_STATE_HOME), so the
// import files of one test never meet another's.
class OmbrelDriver : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a terminal; fails the test when the driver refuses it.
    int registerTerminal(const QString &id, const QString &params, const QStringList &subTerminals = {});
    QString registrationError(const QString &id, const QString &params);

    // beginHistoryReceiving: the count, or nullopt with the error in lastError.
    std::optional<int> begin(int handle);
    ReceivedRecord receive(int handle);
    bool end(int handle);
    // A whole read as the host does it: begin, records until the last (going
    // on after failures that allow it), end. The records that arrived.
    std::vector<ReceivedRecord> readAll(int handle);

    // A log-message read as the host runs it: whether the terminal has a log,
    // then each message as "description|category|comment"; nullopt when a call failed.
    std::optional<QStringList> readLog(int handle);

    QString importFile(const QString &terminalID = QStringLiteral("T1")) const;

    DriverLibrary driver{OMBREL_DRIVER_PATH};
    QTemporaryDir state;
    QTemporaryDir work;
};
