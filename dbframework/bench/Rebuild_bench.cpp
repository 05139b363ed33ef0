// Rebuilding a SQLite table of 100,000 rows as a restructuring does: the rows
// copied into the table's copy, the table made anew and the rows back, all in
// one transaction, alternately gaining and losing a required column.

#include "DBCreator.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kRows = 100000;

std::unique_ptr<TGConfigurationContainer> tableDefinition(bool withFlag)
{
    auto t = std::make_unique<TGConfigurationContainer>();
    t->currentSetInteger(QStringLiteral("Number"), 300, true);
    TGConfigurationContainer *fields = t->setUnSortedContext(QStringLiteral("Fields"), true);
    const auto field = [&](const char *name, const char *type, bool primary, const char *defaultValue = nullptr) {
        auto f = std::make_unique<TGConfigurationContainer>();
        f->currentSetString(QStringLiteral("Type"), QLatin1String(type), true);
        if (primary || defaultValue)
            f->currentSetBoolean(QStringLiteral("Required"), true, true);
        if (primary)
            f->currentSetBoolean(QStringLiteral("Primary"), true, true);
        if (defaultValue)
            f->currentSetString(QStringLiteral("DefaultValue"), QLatin1String(defaultValue), true);
        fields->currentAddItem(QLatin1String(name), std::move(f));
    };
    field("Id", "INTEGER", true);
    field("Karta", "CHAR(20)", false);
    field("Kdy", "TIMESTAMP", false);
    field("Kod", "INTEGER", false);
    if (withFlag)
        field("Platna", "SMALLINT", false, "1");
    t->setContext(QString(), false);
    return t;
}

void BM_RebuildTable(benchmark::State &state)
{
    QTemporaryDir dir;
    TConnection conn(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("t.db")));
    TDatabaseCreator creator(&conn, QStringLiteral("KVORIX"));
    creator.createTable(QStringLiteral("Pruchod"), *tableDefinition(false), true);
    conn.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                "insert into Pruchod select i, 'K' || i, '2024-01-01 00:00:00.000', i % 7 from n")
                     .arg(kRows));
    bool withFlag = true;
    for (auto _ : state) {
        creator.createOrRestructureTable(nullptr, QStringLiteral("Pruchod"), true, *tableDefinition(withFlag));
        withFlag = !withFlag;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
} // namespace

BENCHMARK(BM_RebuildTable)->Unit(benchmark::kMillisecond)->Iterations(2);
