#pragma once
// A fresh database per test on each backend: a SQLite file, and a database on
// the Firebird server whose address the environment gives (KVORIX_FB_HOST,
// KVORIX_FB_PORT, KVORIX_FB_USER, KVORIX_FB_PASSWORD, KVORIX_FB_DATA). Without
// those, Firebird cases are skipped, except under CI, where they fail.

#include "TConnection.h"
#include "TDataSet.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>

// Readable failures for texts and values.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << (v.isNull() ? std::string("NULL") : QStringLiteral("%1(%2)").arg(QLatin1String(v.typeName()), v.toString()).toStdString());
}

// The message of what the call throws; "<no error>" when it throws nothing.
QString messageOf(const std::function<void()> &call);
// The application object of the tests that need widgets (made once).
void ensureWidgetApplication();

enum class Backend { SQLite, Firebird };

std::string backendName(const testing::TestParamInfo<Backend> &info);

// The connection string of a new, empty database on the backend; empty when
// the backend is not available here (the test is then skipped or failed).
QString newDatabase(Backend backend, QTemporaryDir &dir);

class DbTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool firebird() const { return GetParam() == Backend::Firebird; }
    // The column types of this backend for the shared test tables.
    QString type(const char *logical) const;
    void exec(const QString &sql);
    // A data set over the statement, not opened yet.
    std::unique_ptr<TDataSet> query(const QString &sql);
    // The first column of the first row of the statement.
    QVariant scalar(const QString &sql);
    // Persons, their cards (lookup source) and auto-numbered events.
    void createSchema();

    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
};

// A fresh database holding the shared test tables.
class DbSchemaTest : public DbTest {
protected:
    void SetUp() override;
};
