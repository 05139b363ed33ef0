#pragma once
// A fresh database with every table of the shipped definition, and the rows a
// terminal task needs: attendance operations, persons with their employments
// and cards, and terminals of the test driver. The test driver journals its
// calls into a file of the test and keeps its confirmed records in another.

#include "DbTestDatabase.h"
#include "TerminalTestSupport.h"

#include "TDateTime.h"
#include "TTestBroker.h"

#include <QTemporaryDir>

class TTerminalTaskRunner;

class TerminalDbTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The day the tests run on: Tuesday 5 March 2024, and a time of it.
    static TDateTime day() { return EncodeDate(2024, 3, 5); }
    static TDateTime at(int hour, int minute, int second = 0) { return day() + EncodeTime(hour, minute, second, 0); }
    static QDateTime wall(TDateTime value) { return dateTimeToQDateTime(value); }
    // "RecordN=terminal|card|operation|stamp" lines of the test driver.
    struct Record {
        QString terminal, card, operation;
        TDateTime stamp;
    };
    static QString recordLines(const QList<Record> &records);

    void exec(const QString &sql, const QVariantList &params = {}) { conn->execute(sql, params); }
    // A person with one employment (from 1 January 2024) and one card assigned then.
    void addPerson(const QString &rc, const QString &personalNumber, const QString &card,
                   const QString &lastName = QStringLiteral("Novák"), const QString &firstName = QStringLiteral("Jan"));
    // A terminal of the test driver; kind as KodUrceni (1 attendance, 2 passage, 6 both).
    void addTerminal(const QString &code, int kodUrceni, const QString &params, const QString &master = QString());
    // The driver parameters of the terminal, with the journal and (unless the
    // terminal is to forget nothing) the confirmation file added.
    void setParams(const QString &code, const QString &params, bool confirming = true);
    // The terminal reached through the test broker (started on first use), or directly.
    void useBroker(const QString &code, bool on);
    void permitOperation(const QString &terminal, const QString &operation, int order, const QString &codeInTerminal);
    // An Orvel attendance terminal on the real driver, listening on the port
    // (a simulator's), with operation 01 permitted as code 1.
    void addOrvel(const QString &code, const QString &description, int port);

    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {});
    // The calls the test driver received since the journal was last cleared.
    QStringList journal() const;
    QStringList journalNames() const;
    void clearJournal();
    QString journalPath() const { return files.filePath(QStringLiteral("journal")); }
    QString confirmPath() const { return files.filePath(QStringLiteral("confirmed")); }
    int confirmed() const;

    // A runner on the test's connection, headless, on the test's clock.
    std::unique_ptr<TTerminalTaskRunner> runner();

    QTemporaryDir files;
    std::unique_ptr<kvorix::testkit::TTestBroker> broker;
};
