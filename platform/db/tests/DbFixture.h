#pragma once
// A fresh database per test on each backend: a SQLite file, and a database on
// the Firebird server whose address the environment gives (KVORIX_FB_HOST,
// KVORIX_FB_PORT, KVORIX_FB_USER, KVORIX_FB_PASSWORD, KVORIX_FB_DATA). Without
// those, Firebird cases are skipped, except under CI, where they fail.

#include "TConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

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
