// 100,000 inserts into SQLite in one transaction: through data-set posts,
// through the layer's prepared command, and through plain QSqlQuery.

#include "TCommand.h"
#include "TDataSet.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kRows = 100000;

struct Db {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    Db()
    {
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("b.db"));
        conn->execute(QStringLiteral("create table Zaznam (Id integer primary key, Karta varchar(20), Kdy datetime, Kod integer)"));
    }
};

QDateTime when(int i) { return QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addMSecs(qint64(i) * 1000); }

void BM_PlainQSqlQuery(benchmark::State &state)
{
    for (auto _ : state) {
        Db db;
        QSqlDatabase d = db.conn->database();
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("insert into Zaznam (Karta, Kdy, Kod) values (?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, QStringLiteral("K%1").arg(i));
            q.bindValue(1, when(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            q.bindValue(2, i);
            q.exec();
        }
        d.commit();
    }
}

void BM_PreparedCommand(benchmark::State &state)
{
    for (auto _ : state) {
        Db db;
        db.conn->beginTransaction();
        TCommand cmd(db.conn.get());
        cmd.setCommandText(QStringLiteral("insert into Zaznam (Karta, Kdy, Kod) values (:karta, :kdy, :kod)"));
        TParameter &karta = cmd.parameters().paramByName("karta");
        TParameter &kdy = cmd.parameters().paramByName("kdy");
        TParameter &kod = cmd.parameters().paramByName("kod");
        for (int i = 0; i < kRows; ++i) {
            karta.setValue(QStringLiteral("K%1").arg(i));
            kdy.setValue(when(i));
            kod.setValue(i);
            cmd.execute();
        }
        db.conn->commit();
    }
}

void BM_DataSetPosts(benchmark::State &state)
{
    for (auto _ : state) {
        Db db;
        db.conn->beginTransaction();
        TDataSet ds(db.conn.get());
        ds.setSQL(QStringLiteral("select * from Zaznam where 0 = 1"));
        ds.open();
        TField &karta = ds.fieldByName("Karta");
        TField &kdy = ds.fieldByName("Kdy");
        TField &kod = ds.fieldByName("Kod");
        for (int i = 0; i < kRows; ++i) {
            ds.append();
            karta.setValue(QStringLiteral("K%1").arg(i));
            kdy.setValue(when(i));
            kod.setValue(i);
            ds.post();
        }
        db.conn->commit();
    }
}
} // namespace

BENCHMARK(BM_PlainQSqlQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreparedCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataSetPosts)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
