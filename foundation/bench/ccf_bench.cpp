// Writing and reading a settings tree of about 100,000 elements through the
// container's own stream, beside the same content as a QVariantMap through
// QDataStream.
#include "TDateTime.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace {

constexpr int kGroups = 1000;
constexpr int kPerGroup = 99; // with the groups themselves: 100,000 elements

QString nameOf(int group, int item)
{
    static const QString stems[] = {QStringLiteral("Terminal"), QStringLiteral("Čtečka"),
                                    QStringLiteral("Osoba"), QStringLiteral("Příchod")};
    return stems[(group + item) % 4] + QString::number(item);
}

TGConfigurationContainer &tree()
{
    static TGConfigurationContainer *root = [] {
        auto *c = new TGConfigurationContainer;
        for (int g = 0; g < kGroups; ++g) {
            TGConfigurationContainer *group = c->setContext(QStringLiteral("Skupina%1").arg(g), true);
            for (int i = 0; i < kPerGroup; ++i) {
                const QString name = nameOf(g, i);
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
        c->setContext(QString(), false);
        return c;
    }();
    return *root;
}

QVariantMap &variantTree()
{
    static QVariantMap *root = [] {
        auto *m = new QVariantMap;
        for (int g = 0; g < kGroups; ++g) {
            QVariantMap group;
            for (int i = 0; i < kPerGroup; ++i) {
                const QString name = nameOf(g, i);
                switch (i % 6) {
                case 0: group.insert(name, QStringLiteral("plain ascii text %1").arg(i)); break;
                case 1: group.insert(name, QStringLiteral("žluťoučký kůň %1").arg(i)); break;
                case 2: group.insert(name, g * 1000 + i); break;
                case 3: group.insert(name, g + i / 7.0); break;
                case 4: group.insert(name, dateTimeToQDateTime(45000 + g + i / 100.0)); break;
                default: group.insert(name, QByteArray(32, char(i))); break;
                }
            }
            m->insert(QStringLiteral("Skupina%1").arg(g), group);
        }
        return m;
    }();
    return *root;
}

void BM_ContainerWrite(benchmark::State &state)
{
    const TGConfigurationContainer &c = tree();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        c.saveToStream(buffer);
        benchmark::DoNotOptimize(buffer.data().size());
        state.counters["bytes"] = double(buffer.data().size());
    }
}

void BM_ContainerRead(benchmark::State &state)
{
    QByteArray bytes = tree().saveToByteArray();
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TGConfigurationContainer c;
        c.loadFromStream(buffer);
        benchmark::DoNotOptimize(c.currentGetCountOfElements());
    }
}

void BM_QDataStreamWrite(benchmark::State &state)
{
    const QVariantMap &m = variantTree();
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
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << variantTree();
    }
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        QVariantMap m;
        in >> m;
        benchmark::DoNotOptimize(m.size());
    }
}

} // namespace

BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QDataStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QDataStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
