// A statement run through SQLite's own interface stores what QSqlQuery would
// store and fails with the same words.
#include "DbFixture.h"
#include "TSQLiteStatement.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
class SQLiteStatementTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conn = std::make_unique<TConnection>(newDatabase(Backend::SQLite, dir));
        conn->open();
    }
    std::shared_ptr<QSqlQuery> prepared(const QString &sql)
    {
        auto q = std::make_shared<QSqlQuery>(conn->database());
        EXPECT_TRUE(q->prepare(sql)) << q->lastError().text().toStdString();
        return q;
    }
    // What a column of the row holds: its storage class and its SQL literal.
    QString stored(const QString &table, int n)
    {
        QSqlQuery q(conn->database());
        q.exec(QStringLiteral("select typeof(v) || ' ' || quote(v) from %1 where n = %2").arg(table).arg(n));
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
};
} // namespace

TEST_F(SQLiteStatementTest, StoresEveryValueAsQSqlQueryDoes)
{
    // A column without a type stores each value in the class it is bound with.
    conn->execute(QStringLiteral("create table Qt (n integer, v)"));
    conn->execute(QStringLiteral("create table Own (n integer, v)"));
    const QVariantList values = {
        QVariant(), QVariant(QMetaType(QMetaType::QString)), QString(), QString(QLatin1String("")),
        QStringLiteral("Žluťoučký kůň"), QStringLiteral("C0042"), QString(32, u'x'), QString(33, u'y'),
        QStringLiteral("ABC\u007f"), QStringLiteral("ABC\u0080"), 7, true, false, qint64(1) << 40, 4000000000u, 2.5, QByteArray("\0\1x", 3),
        QByteArray(), QByteArray(""),
        // Kinds the driver converts first, run through the query.
        QDate(2024, 2, 29), QTime(23, 59, 59, 999), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC),
        QVariant::fromValue(qulonglong(18000000000000000000ull)), QVariant::fromValue(short(-3)), QVariant(1.5f),
    };
    auto viaQt = prepared(QStringLiteral("insert into Qt (n, v) values (?, ?)"));
    TSQLiteStatement own(prepared(QStringLiteral("insert into Own (n, v) values (?, ?)")));
    for (int n = 0; n < values.size(); ++n) {
        viaQt->bindValue(0, n);
        viaQt->bindValue(1, values[n]);
        ASSERT_TRUE(viaQt->exec()) << n;
        own.bindValue(0, n);
        own.bindValue(1, values[n]);
        EXPECT_EQ(own.exec(), QVariant(qint64(n + 1))) << n;
    }
    // ASCII given as characters is the text a QString of it would be.
    const int ascii = int(values.size());
    viaQt->bindValue(0, ascii);
    viaQt->bindValue(1, QStringLiteral("2024-01-02 03:04:05.006"));
    ASSERT_TRUE(viaQt->exec());
    own.bindValue(0, ascii);
    own.bindAscii(1, "2024-01-02 03:04:05.006", 23);
    own.exec();
    for (int n = 0; n < values.size(); ++n)
        EXPECT_EQ(stored(QStringLiteral("Own"), n), stored(QStringLiteral("Qt"), n)) << n << ": " << values[n].typeName();
    EXPECT_EQ(stored(QStringLiteral("Own"), ascii), stored(QStringLiteral("Qt"), ascii));
}

TEST_F(SQLiteStatementTest, FailsInQSqlQuerysWordsAndRunsOnAfterwards)
{
    conn->execute(QStringLiteral("create table Osoba (Kod integer primary key, Jmeno varchar(20) not null check (Jmeno <> 'X'))"));
    conn->execute(QStringLiteral("insert into Osoba values (1, 'A')"));
    const QString sql = QStringLiteral("insert into Osoba (Kod, Jmeno) values (?, ?)");
    struct Case {
        const char *name;
        QVariant kod, jmeno;
    };
    const Case cases[] = {
        {"key taken", 1, QStringLiteral("B")},
        {"required column NULL", 2, QVariant()},
        // No words of the system for this one: the driver's and SQLite's own.
        {"check refused", 3, QStringLiteral("X")},
    };
    TSQLiteStatement own(prepared(sql));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto viaQt = prepared(sql);
        viaQt->bindValue(0, c.kod);
        viaQt->bindValue(1, c.jmeno);
        const QString expected = messageOf([&] {
            if (!viaQt->exec())
                TConnection::raise(viaQt->lastError());
        });
        EXPECT_NE(expected, QStringLiteral("<no error>"));
        own.bindValue(0, c.kod);
        own.bindValue(1, c.jmeno);
        EXPECT_EQ(messageOf([&] { own.exec(); }), expected);
    }
    // The same statement stores the next row, and gives its key.
    own.bindValue(0, QVariant());
    own.bindValue(1, QStringLiteral("C"));
    EXPECT_EQ(own.exec(), QVariant(qint64(2)));
}
