// Packing and unpacking 200 MB of mixed files (a database-like file, text,
// incompressible bytes, mostly empty pages, and 400 small files) into one
// archive, beside `tar czf`, `tar -I pigz -cf` and `tar xzf` of the same files
// in the same run: each iteration times the archive and its peers in turn,
// and the counters give the median ratio of the iterations (with the lowest
// and highest) and the cores each used (CPU time over real time). Goals:
// packing within 0.5 times `tar czf` and 1.0 times pigz, unpacking (which
// syncs what it wrote before it ends) within 1.2 times `tar xzf`.

#include "Compress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <sys/resource.h>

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

// Real seconds and the cores used (CPU time of this process and its children
// over real time) of one piece of work.
struct TMeasure {
    double seconds = 0;
    double cores = 0;
};

double cpuSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

TMeasure measure(const std::function<void()> &work)
{
    const double cpu = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    work();
    TMeasure m;
    m.seconds = double(timer.nsecsElapsed()) / 1e9;
    m.cores = (cpuSeconds() - cpu) / m.seconds;
    return m;
}

void runTar(const QStringList &arguments)
{
    if (QProcess::execute(QStringLiteral("tar"), arguments) != 0)
        throw std::runtime_error("tar failed");
}

void packCar(int threads = 0)
{
    TCompressionManager m;
    m.PackingThreads = threads;
    m.ArchiveFileName = files().archive;
    m.FileMasks = files().source + QLatin1Char('/');
    m.OverwriteWithoutAsking = true;
    m.compress();
}

void packTar()
{
    runTar({QStringLiteral("czf"), files().tarball, QStringLiteral("-C"), files().source, QStringLiteral(".")});
}

void packPigz()
{
    runTar({QStringLiteral("-I"), QStringLiteral("pigz"), QStringLiteral("-cf"), files().tarball + QStringLiteral(".pigz"),
            QStringLiteral("-C"), files().source, QStringLiteral(".")});
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the ratios and their spread, and the mean cores, as counters.
void report(benchmark::State &state, const std::string &name, const std::vector<double> &ratios)
{
    state.counters[name] = median(ratios);
    state.counters[name + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[name + "_max"] = *std::max_element(ratios.begin(), ratios.end());
}

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

void PackBesideTar(benchmark::State &state)
{
    Files &f = files();
    if (QProcess::execute(QStringLiteral("pigz"), {QStringLiteral("--version")}) != 0) {
        state.SkipWithError("pigz is not installed (setup.sh installs it)");
        return;
    }
    std::vector<double> toTar, toPigz, toOneThread, carCores, tarCores, pigzCores;
    for (auto _ : state) {
        const TMeasure car = measure([] { packCar(); });
        const TMeasure one = measure([] { packCar(1); });
        const TMeasure tar = measure(packTar);
        const TMeasure pigz = measure(packPigz);
        state.SetIterationTime(car.seconds);
        toTar.push_back(car.seconds / tar.seconds);
        toPigz.push_back(car.seconds / pigz.seconds);
        toOneThread.push_back(car.seconds / one.seconds);
        carCores.push_back(car.cores);
        tarCores.push_back(tar.cores);
        pigzCores.push_back(pigz.cores);
    }
    report(state, "ratio_tar", toTar);
    report(state, "ratio_pigz", toPigz);
    // The same packing on one thread: what the pool gains on this machine now.
    report(state, "ratio_one_thread", toOneThread);
    state.counters["cores_car"] = mean(carCores);
    state.counters["cores_tar"] = mean(tarCores);
    state.counters["cores_pigz"] = mean(pigzCores);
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
        packTar();
    const QString carTarget = f.root.path() + QStringLiteral("/car-out");
    const QString tarTarget = f.root.path() + QStringLiteral("/tar-out");
    std::vector<double> toTar, carCores, tarCores;
    for (auto _ : state) {
        QDir(carTarget).removeRecursively();
        QDir(tarTarget).removeRecursively();
        QDir().mkpath(carTarget);
        QDir().mkpath(tarTarget);
        const TMeasure car = measure([&] {
            TCompressionManager m;
            m.ArchiveFileName = f.archive;
            m.Directory = carTarget;
            m.OverwriteWithoutAsking = true;
            m.decompress();
        });
        const TMeasure tar = measure([&] { runTar({QStringLiteral("xzf"), f.tarball, QStringLiteral("-C"), tarTarget}); });
        state.SetIterationTime(car.seconds);
        toTar.push_back(car.seconds / tar.seconds);
        carCores.push_back(car.cores);
        tarCores.push_back(tar.cores);
    }
    report(state, "ratio_tar", toTar);
    state.counters["cores_car"] = mean(carCores);
    state.counters["cores_tar"] = mean(tarCores);
}

} // namespace

BENCHMARK(PackBesideTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(UnpackBesideTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
