#pragma once
// The family data module over the test database: a program folder of its own
// (for kvorix.CCF, maintenance.txt, data.db and the definition files), the
// application configuration pointed at the test database, the scripted user of
// the security tests answering every question and login.

#include "SecurityFixture.h"
#include "TQORAbstractDataModule.h"

#include <QTemporaryDir>

class DataModuleTest : public SecurityTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the configuration at the test database (a SQLite file or the
    // Firebird connection string).
    void useTestDatabase();
    // A new module that starts with the arguments given.
    TQORAbstractDataModule &startModule(const QStringList &arguments = {});
    int rows(const QString &table);

    QTemporaryDir programDir;
    std::unique_ptr<TQORAbstractDataModule> module;
    TStartResult started;
    QStringList infos;
};
