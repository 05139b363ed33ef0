#pragma once
// A fresh database per test on each backend: a SQLite file, and a database on
// the Firebird server that the environment names (KVORIX_FB_HOST, KVORIX_FB_PORT,
// KVORIX_FB_USER, KVORIX_FB_PASSWORD, KVORIX_FB_DATA); Firebird cases are skipped
// without one, except under CI. Tables are made from the system tables'
// definition or from the shipped structure definition beside the program
// (ShippedDefinition.h) by the program's own creator (DBCreator.h): the
// column types, keys, indexes and foreign keys a real database gets.
//
// Use: a test class derives from DbFrameworkTest and is instantiated with
//   INSTANTIATE_TEST_SUITE_P(Db, MyTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
//                            testBackendName);

#include "TConnection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TDBStructure;

enum class TestBackend { SQLite, Firebird };

std::string testBackendName(const testing::TestParamInfo<TestBackend> &info);

class DbFrameworkTest : public testing::TestWithParam<TestBackend> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool firebird() const { return GetParam() == TestBackend::Firebird; }
    // Creates a system table as its definition describes it.
    void createSystemTable(const QString &table);
    // Creates a table of a definition with its key, indexes and foreign keys;
    // the tables it refers to must exist.
    void createTable(const TDBStructure &structure, const QString &table);
    // Every table of the shipped definition (application and system tables),
    // masters before their details; no rows.
    void createShippedTables();
    // A second connection to the same database (for another thread).
    std::unique_ptr<TConnection> newConnection() const;
    // Firebird: another program attached to the database (Firebird's isql),
    // attached until the process ends; its process id is the attachment's.
    std::unique_ptr<QProcess> attachAnotherProgram() const;
    // Rows written straight into a log table, one second apart from the given moment.
    void insertLogRows(const QString &table, int count, const QDateTime &first, const QString &applicationID);
    // The single value of a query.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    QTemporaryDir dir;
    QString connectionString;
    std::unique_ptr<TConnection> conn;
};
