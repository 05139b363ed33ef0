#include "DbTestDatabase.h"
#include "FirebirdStatementSafety.h"
#include "SafeRemainder.h"
#include "TCommand.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDbTypes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

// Each MOD's divisor taken as its absolute value, found as the server reads
// the text; the rest stays as written.
TEST(SafeRemainder, WritesEachDivisorAsItsAbsoluteValue)
{
    const struct {
        const char *statement;
        const char *sent;
    } cases[] = {
        {"select mod(-9223372036854775808, -1) as M from rdb$database",
         "select mod(-9223372036854775808, ABS(-1)) as M from rdb$database"},
        {"select MOD ( a , b - (1) ) from t", "select MOD ( a , ABS(b - (1)) ) from t"},
        {"select mod(a, mod(b, -1)) from t", "select mod(a, ABS(mod(b, ABS(-1)))) from t"},
        {"select mod(f(a, b), g(c, d)) from t", "select mod(f(a, b), ABS(g(c, d))) from t"},
        {"select Mod/*x*/(a, /*y*/ -1) from t", "select Mod/*x*/(a, /*y*/ ABS(-1)) from t"},
        {"select 'mod(1, -1)', \"MOD\", x.mod(1, 2) -- mod(a, b)\nfrom t",
         "select 'mod(1, -1)', \"MOD\", x.mod(1, 2) -- mod(a, b)\nfrom t"},
        {"select mod(a) from t", "select mod(a) from t"},
        {"select modus(a, b) from t", "select modus(a, b) from t"},
        {"insert into Z values (?, 'K' || ?, dateadd(? second to timestamp '2024-01-01 00:00:00'), mod(?, 7))",
         "insert into Z values (?, 'K' || ?, dateadd(? second to timestamp '2024-01-01 00:00:00'), mod(?, ABS(7)))"},
        {"insert into Z values (:i, 'K' || :i, mod(:i, 7))", "insert into Z values (:i, 'K' || :i, mod(:i, ABS(7)))"},
        {"execute block as declare i integer = 1; begin while (i <= 10) do begin insert into Z values (:i, 'K' || :i, "
         "dateadd(:i second to timestamp '2024-01-01 00:00:00'), mod(:i, 7)); i = i + 1; end end",
         "execute block as declare i integer = 1; begin while (i <= 10) do begin insert into Z values (:i, 'K' || :i, "
         "dateadd(:i second to timestamp '2024-01-01 00:00:00'), mod(:i, ABS(7))); i = i + 1; end end"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withSafeRemainders(QString::fromUtf8(c.statement)), QString::fromUtf8(c.sent)) << c.statement;
    for (const char *unclosed : {"select mod(1, -1 from t", "select mod(a, (b) from t where mod(1, 2) = 1"}) {
        try {
            withSafeRemainders(QString::fromUtf8(unclosed));
            ADD_FAILURE() << unclosed;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(), firebirdStatementRefusal());
        }
    }
}

class SafeRemainderOnServer : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (!firebird())
            GTEST_SKIP() << "MOD traps only on Firebird";
        conn->execute(QStringLiteral("create table T (Id integer not null primary key, V bigint)"));
        conn->execute(QStringLiteral("insert into T values (1, -9223372036854775807)"));
    }

    // The server answers this connection and a new one.
    void expectServerAlive()
    {
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T")).toInt(), 1);
        std::unique_ptr<TConnection> other;
        ASSERT_NO_THROW(other = newConnection());
        QSqlQuery q(other->database());
        EXPECT_TRUE(q.exec(QStringLiteral("select 1 from rdb$database")) && q.next()) << qPrintable(q.lastError().text());
    }

    // A statement's first value as each way of the data layer runs a user's
    // text: a data set opened (lists, categories, favourites, reports and a
    // script's query), a data set's statement executed with and without its
    // parameter check (a script's Execute, the SQL terminal), a command and a
    // bare query (the SQL terminal prepares each statement so).
    struct Way {
        const char *name;
        std::function<QVariant(TConnection &, const QString &)> run;
    };
    static std::vector<Way> ways()
    {
        return {
            {"data set", [](TConnection &c, const QString &sql) {
                 TDataSet d(&c);
                 d.setSQL(sql);
                 d.open();
                 return d.field(0)->value();
             }},
            {"execSQL", [](TConnection &c, const QString &sql) {
                 TDataSet d(&c);
                 d.setSQL(QStringLiteral("update T set V = V where Id = (%1)").arg(sql));
                 d.execSQL();
                 return QVariant();
             }},
            {"direct", [](TConnection &c, const QString &sql) {
                 c.executeDirect(QStringLiteral("update T set V = V where Id = (%1)").arg(sql));
                 return QVariant();
             }},
            {"command", [](TConnection &c, const QString &sql) {
                 TCommand command(&c);
                 command.setCommandText(sql);
                 return command.executeRow().value(0);
             }},
            {"query", [](TConnection &c, const QString &sql) {
                 QSqlQuery q(c.database());
                 if (!q.exec(sql))
                     TConnection::raise(q.lastError(), sql);
                 return q.next() ? q.value(0) : QVariant();
             }},
        };
    }
};

// The smallest BIGINT divided by -1 in MOD, written out, made by a cast or
// taken from a row, through every way a user's statement reaches the server:
// each is answered with an error or a value, and the server lives on.
TEST_P(SafeRemainderOnServer, NoRemainderEndsTheServer)
{
    const char *const traps[] = {
        "select mod(-9223372036854775808, -1) as M from rdb$database",
        "select mod(V - 1, -1) from T",
        "select mod(cast('-9223372036854775808' as bigint), Id - 2) from T",
        "select first 1 mod(-9223372036854775808, (select -1 from rdb$database)) from T",
    };
    for (const Way &way : ways())
        for (const char *trap : traps) {
            SCOPED_TRACE(std::string(way.name) + ": " + trap);
            try {
                way.run(*conn, QString::fromUtf8(trap));
            } catch (const EDatabaseError &) {
            }
            expectServerAlive();
        }
}

// Remainders keep their values and signs: the dividend's sign, NULL from a
// NULL, numerics as whole numbers; a MOD that does not close is refused in
// the program's words and never sent.
TEST_P(SafeRemainderOnServer, RemaindersKeepTheirValues)
{
    const struct {
        const char *expression;
        QVariant value;
    } cases[] = {
        {"mod(7, -3)", 1},
        {"mod(-7, 3)", -1},
        {"mod(-7, -3)", -1},
        {"mod(V, -10)", -7},
        {"mod(null, -3)", QVariant()},
        {"mod(7, cast(null as integer))", QVariant()},
        {"mod(cast(17 as numeric(18, 2)), cast(-5 as numeric(18, 2)))", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        const QVariant v = ways().front().run(*conn, QStringLiteral("select %1 from T").arg(QLatin1StringView(c.expression)));
        EXPECT_EQ(v.isNull(), c.value.isNull());
        if (!c.value.isNull())
            EXPECT_EQ(v.toLongLong(), c.value.toLongLong());
    }
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        try {
            way.run(*conn, QStringLiteral("select mod(1, (-1 from T"));
            ADD_FAILURE() << "ran";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(firebirdStatementRefusal())) << qPrintable(e.message());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, SafeRemainderOnServer, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
