#pragma once
// A database with the script table, the event log and the public variables,
// and script rows written straight into it.

#include "DbTestDatabase.h"
#include "TGConfigurationContainer.h"

class ScriptDbTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    // Writes a row: the source (none: a null script container), the user values, the description.
    void putScript(const QString &category, const QString &name, const std::optional<QString> &source,
                   const TGConfigurationContainer *values = nullptr, const QString &comment = {},
                   bool system = false);
    void putScript(const QString &category, const QString &name, const TGConfigurationContainer &script,
                   const TGConfigurationContainer *values = nullptr);
    // The row's containers as stored.
    std::unique_ptr<TGConfigurationContainer> storedScript(const QString &category, const QString &name);
    std::unique_ptr<TGConfigurationContainer> storedValues(const QString &category, const QString &name);
    int rowCount();
    static inline const QString kApp = QStringLiteral("KVORIX");
};
