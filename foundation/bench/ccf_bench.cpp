// Writing and reading a settings tree of 100,000 and of 1,000,000 elements
// through the container's own stream, beside the same content as a QVariantMap
// through QDataStream. The argument is the number of groups of 99 values each
// (with the groups themselves 100 elements a group).
#include "TDateTime.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QVariantMap>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Both trees take their group size from here, so a change keeps the two sides comparable, but the
// totals given for the sizes below no longer hold.
constexpr int kPerGroup = 99;

// The item number makes a name unique within its group, and the shift by the group gives
// neighbouring groups different stems for the same item: group 1, item 2 takes stem 3 and becomes
// "Příchod2".
QString nameOf(int group, int item)
{
    static const QString stems[] = {QStringLiteral("Terminal"), QStringLiteral("Čtečka"),
                                    QStringLiteral("Osoba"), QStringLiteral("Příchod")};
    return stems[(group + item) % 4] + QString::number(item);
}

// Builds the tree on the first call for a group count and keeps it for the life of the process, so
// the write and read benchmarks, and repeated runs of one benchmark, share one tree and pay for it
// once.
const TGConfigurationContainer &tree(int groups)
{
    static std::map<int, TGConfigurationContainer *> built;
    // A count not seen before gets a null pointer here; being a reference, root fills the map's
    // own slot when it is assigned below.
    TGConfigurationContainer *&root = built[groups];
    if (root)
        return *root;
    root = new TGConfigurationContainer;
    for (int g = 0; g < groups; ++g) {
        TGConfigurationContainer *group = root->setContext(QStringLiteral("Skupina%1").arg(g), true);
        for (int i = 0; i < kPerGroup; ++i) {
            const QString name = nameOf(g, i);
            // Six kinds of value take turns; with 99 items, kinds 0 to 2 occur 17 times in a group
            // and the others 16.
            switch (i % 6) {
            case 0: group->currentSetString(name, QStringLiteral("plain ascii text %1").arg(i), true); break;
            case 1: group->currentSetString(name, QStringLiteral("žluťoučký kůň %1").arg(i), true); break;
            case 2: group->currentSetInteger(name, g * 1000 + i, true); break;
            case 3: group->currentSetFloat(name, g + i / 7.0, true); break;
            case 4: group->currentSetDateTime(name, 45000 + g + i / 100.0, true); break;
            default: group->currentSetBinaryObject(name, QByteArray(32, char(i)), true); break;
            }
        }
    }
    root->setContext(QString(), false);
    return *root;
}

// The counterpart of tree(), cached the same way. Names and values must stay in step with it case
// by case, or the two formats are measured on different content.
const QVariantMap &variantTree(int groups)
{
    static std::map<int, QVariantMap *> built;
    QVariantMap *&root = built[groups];
    if (root)
        return *root;
    root = new QVariantMap;
    for (int g = 0; g < groups; ++g) {
        QVariantMap group;
        for (int i = 0; i < kPerGroup; ++i) {
            const QString name = nameOf(g, i);
            switch (i % 6) {
            case 0: group.insert(name, QStringLiteral("plain ascii text %1").arg(i)); break;
            case 1: group.insert(name, QStringLiteral("žluťoučký kůň %1").arg(i)); break;
            case 2: group.insert(name, g * 1000 + i); break;
            case 3: group.insert(name, g + i / 7.0); break;
            // The same moment as in tree(), converted so that the stream writes a QDateTime and
            // not a bare number.
            case 4: group.insert(name, dateTimeToQDateTime(45000 + g + i / 100.0)); break;
            default: group.insert(name, QByteArray(32, char(i))); break;
            }
        }
        root->insert(QStringLiteral("Skupina%1").arg(g), group);
    }
    return *root;
}

void BM_ContainerWrite(benchmark::State &state)
{
    // Fetched before the loop, so that building the tree is not timed.
    const TGConfigurationContainer &c = tree(int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        c.saveToStream(buffer);
        benchmark::DoNotOptimize(buffer.data().size());
        // Assigned and not added up, so it reports the size of one written tree however many
        // passes are run.
        state.counters["bytes"] = double(buffer.data().size());
    }
}

void BM_ContainerRead(benchmark::State &state)
{
    QByteArray bytes = tree(int(state.range(0))).saveToByteArray();
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Declared inside the loop: each pass loads into an empty container, and destroying it is
        // part of the measured time.
        TGConfigurationContainer c;
        c.loadFromStream(buffer);
        benchmark::DoNotOptimize(c.currentGetCountOfElements());
    }
}

void BM_QDataStreamWrite(benchmark::State &state)
{
    const QVariantMap &m = variantTree(int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out << m;
        benchmark::DoNotOptimize(buffer.data().size());
        state.counters["bytes"] = double(buffer.data().size());
    }
}

void BM_QDataStreamRead(benchmark::State &state)
{
    QByteArray bytes;
    {
        // The block ends the writing stream before the timed reading begins.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << variantTree(int(state.range(0)));
    }
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        QVariantMap m;
        in >> m;
        // Counts the groups only, not their values; it is there to keep the compiler from dropping
        // the read.
        benchmark::DoNotOptimize(m.size());
    }
}

// 1,000 groups: 100,000 elements; 10,000 groups: 1,000,000 elements.
void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

} // namespace

// Registered in pairs, so that each container result is followed by its QDataStream counterpart.
BENCHMARK(BM_ContainerWrite)->Apply(sizes);
BENCHMARK(BM_QDataStreamWrite)->Apply(sizes);
BENCHMARK(BM_ContainerRead)->Apply(sizes);
BENCHMARK(BM_QDataStreamRead)->Apply(sizes);
BENCHMARK_MAIN();
