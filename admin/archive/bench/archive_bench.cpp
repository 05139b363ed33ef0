// Packing and unpacking 200 MB of mixed files (a database-like file, text,
// incompressible bytes, mostly empty pages, and 400 small files) into one
// archive, beside `tar czf` and `tar xzf` of the same files in the same run:
// each iteration times both in turn and reports their ratio. The goal: the
// archive within 1.5 times tar.

#include "Compress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr qint64 kMB = 1024 * 1024;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the benchmark's files");
}

QByteArray noise(qint64 size, std::mt19937 &g)
{
    QByteArray b(int(size), Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(b.data());
    for (qint64 i = 0; i < size / 4; ++i)
        words[i] = g();
    return b;
}

QByteArray csvText(qint64 size, std::mt19937 &g)
{
    QByteArray b;
    b.reserve(int(size));
    while (b.size() < size)
        b += QByteArray("2024-03-") + QByteArray::number(int(1 + g() % 28)) + ";" +
             QByteArray::number(int(g() % 5000)) + ";Novák Jan;příchod;terminál " + QByteArray::number(int(g() % 9)) +
             "\r\n";
    b.truncate(int(size));
    return b;
}

// Pages of records with repeated structure and a little noise, as a database file has.
QByteArray databaseLike(qint64 size, std::mt19937 &g)
{
    QByteArray b;
    b.reserve(int(size));
    while (b.size() < size) {
        QByteArray page(4096, '\0');
        for (int at = 16; at + 64 < 4096; at += 64 + int(g() % 32)) {
            const QByteArray row = "PuvodniDochazka|" + QByteArray::number(g() % 100000) + "|" +
                                   QByteArray::number(g()) + "|2024-01-01 08:00:00.000";
            page.replace(at, row.size(), row);
        }
        b += page;
    }
    b.truncate(int(size));
    return b;
}

struct Files {
    QTemporaryDir root;
    QString source, archive, tarball;
    qint64 bytes = 0;

    Files()
    {
        std::mt19937 g(20240301);
        source = root.path() + QStringLiteral("/source");
        QDir().mkpath(source + QStringLiteral("/small"));
        auto add = [&](const QString &name, const QByteArray &b) {
            writeFile(source + QLatin1Char('/') + name, b);
            bytes += b.size();
        };
        add(QStringLiteral("data.db"), databaseLike(60 * kMB, g));
        add(QStringLiteral("export.csv"), csvText(40 * kMB, g));
        add(QStringLiteral("photos.bin"), noise(40 * kMB, g));
        QByteArray sparse(20 * kMB, '\0');
        for (int i = 0; i < sparse.size(); i += 65536)
            sparse[i] = char(g());
        add(QStringLiteral("sparse.img"), sparse);
        for (int i = 0; i < 400; ++i)
            add(QStringLiteral("small/report%1.txt").arg(i),
                i % 2 ? csvText(100 * 1024, g) : databaseLike(50 * 1024, g) + noise(50 * 1024, g));
        archive = root.path() + QStringLiteral("/bench.CAR");
        tarball = root.path() + QStringLiteral("/bench.tgz");
    }
};

Files &files()
{
    static Files f;
    return f;
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

void runTar(const QStringList &arguments)
{
    if (QProcess::execute(QStringLiteral("tar"), arguments) != 0)
        throw std::runtime_error("tar failed");
}

void packCar()
{
    TCompressionManager m;
    m.ArchiveFileName = files().archive;
    m.FileMasks = files().source + QLatin1Char('/');
    m.OverwriteWithoutAsking = true;
    m.compress();
}

void PackBesideTar(benchmark::State &state)
{
    Files &f = files();
    double car = 0, tar = 0;
    for (auto _ : state) {
        const double c = seconds(packCar);
        const double t = seconds([&] { runTar({QStringLiteral("czf"), f.tarball, QStringLiteral("-C"), f.source, QStringLiteral(".")}); });
        state.SetIterationTime(c + t);
        car += c;
        tar += t;
    }
    const double n = double(state.iterations());
    state.counters["car_s"] = car / n;
    state.counters["tar_s"] = tar / n;
    state.counters["ratio"] = car / tar;
    state.counters["car_MB"] = double(QFile(f.archive).size()) / kMB;
    state.counters["tar_MB"] = double(QFile(f.tarball).size()) / kMB;
    state.counters["source_MB"] = double(f.bytes) / kMB;
}

void UnpackBesideTar(benchmark::State &state)
{
    Files &f = files();
    if (!QFile::exists(f.archive))
        packCar();
    if (!QFile::exists(f.tarball))
        runTar({QStringLiteral("czf"), f.tarball, QStringLiteral("-C"), f.source, QStringLiteral(".")});
    const QString carTarget = f.root.path() + QStringLiteral("/car-out");
    const QString tarTarget = f.root.path() + QStringLiteral("/tar-out");
    double car = 0, tar = 0;
    for (auto _ : state) {
        QDir(carTarget).removeRecursively();
        QDir(tarTarget).removeRecursively();
        QDir().mkpath(carTarget);
        QDir().mkpath(tarTarget);
        const double c = seconds([&] {
            TCompressionManager m;
            m.ArchiveFileName = f.archive;
            m.Directory = carTarget;
            m.OverwriteWithoutAsking = true;
            m.decompress();
        });
        const double t = seconds([&] { runTar({QStringLiteral("xzf"), f.tarball, QStringLiteral("-C"), tarTarget}); });
        state.SetIterationTime(c + t);
        car += c;
        tar += t;
    }
    const double n = double(state.iterations());
    state.counters["car_s"] = car / n;
    state.counters["tar_s"] = tar / n;
    state.counters["ratio"] = car / tar;
}

} // namespace

BENCHMARK(PackBesideTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(UnpackBesideTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
