/*
 * Checks how a database platform is recognised from a connection string, a Qt database or a
 * TConnection, and how SQL literals and functions are then written in its dialect. Most tests only
 * compare text and need no server, taking their connections from a shared table indexed by
 * platform. Two tests go further and execute the text: one on SQLite in memory, the other on
 * SQLite and Firebird against rows stored through TDataSet. Expected texts are listed in platform
 * order, so that order must stay the same throughout.
 */
#include "DBPlatform.h"
#include "DbTestDatabase.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "QtPrinters.h"

#include <QDate>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTime>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The position of each string must equal its TDBPlatformCode value, because the tests pass both
// loop numbers and codes such as dbpSQLite as the index. The strings are only parsed; no
// connection is opened from them.
const char *const kConnections[] = {
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/kvorix.mdb",
    "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=kvorix",
    "Provider=LCPI.IBProvider.3;Data Source=localhost:kvorix",
    "Provider=OraOLEDB.Oracle.1;Data Source=orcl",
    "Provider=ASAProv.90;Data Source=kvorix",
    "Provider=SQLite;Data Source=/data/data.db",
};

// The platform has to lie between 0 and 5; the index is not checked.
TDBConnectionInfo connectionOf(int platform)
{
    return TDBConnectionInfo(QString::fromLatin1(kConnections[platform]));
}

// A TDateTime counts days from 30 December 1899, with the time as a fraction, so date and time can
// be added. That holds from that day on. Earlier values are negative and their fraction counts by
// its size, so -1 + 0.25 would not mean six o'clock on 29 December. The tests therefore pass
// earlier dates without a time.
TDateTime dateTime(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

// The message is returned as text so it can be compared directly. The fixed answer for a call that
// raised nothing makes a missing error show up as a plain mismatch.
QString platformError(const QString &connectionString, const QString &provider = QString())
{
    try {
        getDBPlatformFromConnectionString(connectionString, provider);
    } catch (const EDBPlatformError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(ConnectionString, ParameterIsReadByTrimmedKeyIgnoringCase)
{
    // The rows also fix the answers for odd input: a missing key and a key without "=" both give
    // an empty text, the first of two equal keys wins, and blanks around key and value are
    // dropped. In "Password==a=b" the doubled sign counts as one, so the value is "a".
    struct Case {
        const char *connectionString, *key, *value;
    } cases[] = {
        {"", "Provider", ""},
        {"Provider=SQLOLEDB.1;Data Source=x", "provider", "SQLOLEDB.1"},
        {" provider = sqloledb.1 ;;;Data Source=x", "Provider", "sqloledb.1"},
        {"Data Source=x", "Provider", ""},
        {"Provider;Data Source=x", "Provider", ""},
        {"Data Source=x;Provider=A;Provider=B", "Provider", "A"},
        // A value holding "=" or a quoted ";" comes back cut.
        {"Password=a=b;User ID=u", "Password", "a"},
        {"Password==a=b", "password", "a"},
        {"Extended Properties=\"a;b\"", "Extended Properties", "\"a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getConnectionStringParameter(QString::fromUtf8(c.connectionString), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value))
            << c.connectionString << " / " << c.key;
}

TEST(ConnectionString, DisplayFormDropsPasswords)
{
    // The key and its "=" remain and only the value goes, so the reader still sees that a password
    // was given. Quoted and braced values must be removed as a whole: stopping at the first
    // semicolon in 'se;cret''s' would leave the rest of it on display. PWD counts as a password
    // too, as does a longer key such as "Jet OLEDB:Database Password", in either letter case.
    struct Case {
        const char *connectionString, *shown;
    } cases[] = {
        {"Provider=SQLite;Data Source=/a.db", "Provider=SQLite;Data Source=/a.db"},
        {"Provider=MSDASQL;DSN=x;UID=sa;PWD=secret", "Provider=MSDASQL;DSN=x;UID=sa;PWD="},
        {"Password='se;cret''s';User ID=u", "Password=;User ID=u"},
        {"Jet OLEDB:Database Password=secret;Data Source=a", "Jet OLEDB:Database Password=;Data Source=a"},
        {"Driver={X};pwd={a;b};Server=s;", "Driver={X};pwd=;Server=s;"},
        {"password = \"se;cret\"", "password ="},
    };
    for (const Case &c : cases)
        EXPECT_EQ(connectionStringForDisplay(QString::fromUtf8(c.connectionString)), QString::fromUtf8(c.shown))
            << c.connectionString;
}

TEST(DBPlatform, ProviderChoosesThePlatform)
{
    // MSDASQL is the bridge to ODBC and does not tell which database lies behind it. The two rows
    // with it are recognised by the word Sybase elsewhere in the string, once in the DSN and once
    // in a comment; the next test shows the same provider refused when that word is missing.
    struct Case {
        const char *connectionString, *provider;
        TDBPlatformCode code;
    } cases[] = {
        {kConnections[0], "", dbpJet},
        {kConnections[1], "", dbpSQLServer},
        {kConnections[2], "", dbpInterBase},
        {kConnections[3], "", dbpOracle},
        {kConnections[4], "", dbpSybaseASA},
        {kConnections[5], "", dbpSQLite},
        // Without a Provider entry the connection's provider counts; with one, the entry.
        {"Data Source=srv", "SQLOLEDB.1", dbpSQLServer},
        {"Provider=MSDAORA.1;Data Source=x", "SQLOLEDB.1", dbpOracle},
        {" provider = sqloledb.1 ;Data Source=x", "", dbpSQLServer},
        {"Provider=IBOLE", "", dbpInterBase},
        {"Provider=SIBProvider", "", dbpInterBase},
        {"Provider=Vendor.Oracle", "", dbpOracle},
        {"Provider=MSDASQL.1;DSN=SybaseDemo", "", dbpSybaseASA},
        {"Provider=MSDASQL.1;Driver=Adaptive Server Anywhere;Comment=sybase", "", dbpSybaseASA},
        {"Provider=sqlite;Data Source=:memory:", "", dbpSQLite},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getDBPlatformFromConnectionString(QString::fromUtf8(c.connectionString), QString::fromUtf8(c.provider)),
                  c.code)
            << c.connectionString;
}

TEST(DBPlatform, UnknownProviderNamesTheConnectionWithoutItsPassword)
{
    // The message ends with the connection string after a carriage return. With nothing to show,
    // only this prefix remains.
    const QString prefix = QStringLiteral("Nepodporovaná DB platforma, nebo řetězec spojení!\r");
    EXPECT_EQ(platformError(QStringLiteral("Provider=MSDASQL;DSN=kvorix")), prefix + "Provider=MSDASQL;DSN=kvorix");
    EXPECT_EQ(platformError(QString(), QString()), prefix);
    EXPECT_EQ(platformError(QStringLiteral("Provider=MSDASQL;DSN=kvorix;UID=sa;PWD=tajne")),
              prefix + "Provider=MSDASQL;DSN=kvorix;UID=sa;PWD=");
    // The dialect functions raise the same error type for a provider they cannot place, and for an
    // info object with no connection data, instead of falling back to some default dialect.
    EXPECT_THROW(DB_DateToSQLConst(TDBConnectionInfo("Provider=Unknown"), false, 1), EDBPlatformError);
    EXPECT_THROW(SQL_StrConcatOperator(TDBConnectionInfo()), EDBPlatformError);
}

TEST(DBPlatform, QtDatabaseByDriver)
{
    {
        // The inner block makes the database handles go out of scope before removeDatabase is
        // called below. Qt warns about a connection that is still in use when a handle outlives
        // that call.
        QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dialect-platform"));
        // The platform is known from the driver name alone, so the answer must be the same before
        // the database is opened and after.
        EXPECT_EQ(getDBPlatform(sqlite), dbpSQLite);
        sqlite.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(sqlite.open());
        EXPECT_EQ(getDBPlatform(sqlite), dbpSQLite);
        // No such driver exists, so the platform cannot be found. The error text is then put
        // together from the driver name and the empty database name, in the form of a connection
        // string.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QNOSUCHDRIVER"), QStringLiteral("dialect-other"));
        try {
            getDBPlatform(other);
            ADD_FAILURE() << "no error for an unknown driver";
        } catch (const EDBPlatformError &e) {
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("\rProvider=QNOSUCHDRIVER;Data Source="))) << e.what();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dialect-platform"));
    QSqlDatabase::removeDatabase(QStringLiteral("dialect-other"));
}

// The program's connections are judged by their connection strings, without opening them.
TEST(DBPlatform, ConnectionByItsConnectionString)
{
    const TConnection server(QStringLiteral("Provider=SQLOLEDB.1;Data Source=nowhere;Initial Catalog=x"));
    EXPECT_EQ(getDBPlatform(server), dbpSQLServer);
    // Day 40000 is 6 July 2009: 1 January 2009 is day 39814, and 186 days later comes 6 July.
    EXPECT_EQ(DB_DateToSQLConst(server, false, 40000), QStringLiteral("{ d '2009-07-06'}"));
    EXPECT_EQ(getDBPlatform(TConnection(QStringLiteral("Provider=SQLite;Data Source=:memory:"))), dbpSQLite);
    EXPECT_EQ(getDBPlatform(TConnection(QStringLiteral("Provider=Firebird;Data Source=localhost:x"))), dbpInterBase);
    // The server named above does not exist, so this confirms that asking for the platform and
    // writing a literal did not try to connect.
    EXPECT_FALSE(server.connected());
}

TEST(DBPlatform, DateAndDateTimeLiterals)
{
    // Jet wants the month first and its time with dots. Jet and Oracle texts stop at seconds, so
    // the 123 milliseconds are lost there. SQLite writes a date with a zero time, because it
    // compares dates as text and needs the same form for dates and moments.
    struct Case {
        const char *dateTime, *date, *zeroDateTime, *lastDate;
    } cases[] = {
        {"#3/7/2009 14.05.09#", "#3/7/2009#", "#12/30/1899 00.00.00#", "#12/31/2009#"},
        {"{ ts '2009-03-07 14:05:09.123'}", "{ d '2009-03-07'}", "{ ts '1899-12-30 00:00:00.000'}", "{ d '2009-12-31'}"},
        {"'2009-03-07 14:05:09.123'", "'2009-03-07'", "'1899-12-30 00:00:00.000'", "'2009-12-31'"},
        {"TO_DATE('2009-03-07 14:05:09','YYYY-MM-DD HH24:MI:SS')", "TO_DATE('2009-03-07','YYYY-MM-DD')",
         "TO_DATE('1899-12-30 00:00:00','YYYY-MM-DD HH24:MI:SS')", "TO_DATE('2009-12-31','YYYY-MM-DD')"},
        {"'2009-03-07 14:05:09.123'", "'2009-03-07'", "'1899-12-30 00:00:00.000'", "'2009-12-31'"},
        {"'2009-03-07 14:05:09.123'", "'2009-03-07 00:00:00.000'", "'1899-12-30 00:00:00.000'",
         "'2009-12-31 00:00:00.000'"},
    };
    const TDateTime march7 = dateTime(2009, 3, 7, 14, 5, 9, 123);
    // The last millisecond of the year shows that the date routine cuts the time off and does not
    // round: the literal must stay 31 December on each platform.
    const TDateTime lastMoment = dateTime(2009, 12, 31, 23, 59, 59, 999);
    for (int p = 0; p < 6; ++p) {
        const TDBConnectionInfo c = connectionOf(p);
        SCOPED_TRACE(kConnections[p]);
        EXPECT_EQ(DB_DateTimeToSQLConst(c, false, march7), QString::fromUtf8(cases[p].dateTime));
        EXPECT_EQ(DB_DateToSQLConst(c, true, march7), QString::fromUtf8(cases[p].date));
        // The flag decides what zero means. With false it is the real day 30 December 1899; with
        // true it stands for no value and gives NULL. A value other than zero is written normally
        // even with true, as the date check above shows.
        EXPECT_EQ(DB_DateTimeToSQLConst(c, false, 0), QString::fromUtf8(cases[p].zeroDateTime));
        EXPECT_EQ(DB_DateTimeToSQLConst(c, true, 0), QStringLiteral("NULL"));
        EXPECT_EQ(DB_DateToSQLConst(c, true, 0), QStringLiteral("NULL"));
        EXPECT_EQ(DB_DateToSQLConst(c, false, lastMoment), QString::fromUtf8(cases[p].lastDate));
    }
    // NULL for zero needs no platform at all.
    EXPECT_EQ(DB_DateTimeToSQLConst(TDBConnectionInfo("Provider=Unknown"), true, 0), QStringLiteral("NULL"));
}

TEST(DBPlatform, DateTimeLiteralEdges)
{
    const TDBConnectionInfo sqlite = connectionOf(dbpSQLite);
    // Rounded to the millisecond, a moment before midnight may carry into the next day.
    EXPECT_EQ(DB_DateTimeToSQLConst(sqlite, false, dateTime(2009, 12, 31) + 0.99999999999),
              QStringLiteral("'2010-01-01 00:00:00.000'"));
    // Before 30 December 1899 the fraction still counts forward within its day.
    EXPECT_EQ(DB_DateTimeToSQLConst(sqlite, false, -1.25), QStringLiteral("'1899-12-29 06:00:00.000'"));
    // Jet's month and day are written without leading zeros, but the year always gets four digits,
    // so 999 becomes 0999.
    EXPECT_EQ(DB_DateTimeToSQLConst(connectionOf(dbpJet), false, dateTime(999, 1, 2)),
              QStringLiteral("#1/2/0999 00.00.00#"));
    EXPECT_EQ(DB_DateTimeToSQLConst(sqlite, false, dateTime(9999, 12, 31, 23, 59, 59, 999)),
              QStringLiteral("'9999-12-31 23:59:59.999'"));
    EXPECT_EQ(DB_DateToSQLConst(sqlite, false, dateTime(1, 1, 1)), QStringLiteral("'0001-01-01 00:00:00.000'"));

    // A value outside the years 1 to 9999 has no literal.
    const QString invalid = QString::fromUtf16(kDateEncodeError);
    // The last two values are the nearest whole days outside the range, 1 January 10000 and the
    // day before 1 January of year 1. The limits themselves are accepted by the checks above. NaN
    // and infinity are included because they cannot be turned into a date at all.
    for (const TDateTime v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e9,
                              -1e9, dateTime(9999, 12, 31) + 1, dateTime(1, 1, 1) - 1}) {
        for (int p = 0; p < 6; ++p) {
            try {
                // The flag that allows NULL is set, so this also proves that an impossible date
                // raises an error and is not quietly written as NULL.
                DB_DateTimeToSQLConst(connectionOf(p), true, v);
                ADD_FAILURE() << "no error for " << v << " on " << kConnections[p];
            } catch (const EDBPlatformError &e) {
                EXPECT_EQ(e.message(), invalid);
            }
            EXPECT_THROW(DB_DateToSQLConst(connectionOf(p), true, v), EDBPlatformError) << v;
        }
    }
}

TEST(DBPlatform, ValueLiterals)
{
    // Czech writes a decimal comma, which would split 2.5 into two values inside SQL. Running the
    // table under this locale proves that the literals do not depend on it.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const TDBConnectionInfo none;
    // The values are written without a connection, since text, numbers and flags need no dialect
    // here. Quotes are doubled, so input cannot end the literal early. Real numbers keep 15
    // significant digits: 2.0 / 3 ends in 7, and 1e15, which needs 16 digits, changes to an
    // exponent. The largest and smallest 64-bit integers must come out exact.
    struct Case {
        QVariant value;
        const char *literal;
    } cases[] = {
        {QVariant(), "NULL"},
        {QVariant(QMetaType::fromType<QString>()), "NULL"},
        {QVariant(QMetaType::fromType<int>()), "NULL"},
        {QString(), "NULL"},
        {QStringLiteral("abc"), "'abc'"},
        {QStringLiteral("O'Brien ''x"), "'O''Brien ''''x'"},
        {QStringLiteral("x'); delete from SYS_USR; --"), "'x''); delete from SYS_USR; --'"},
        {QStringLiteral("Žluťoučký kůň"), "'Žluťoučký kůň'"},
        // Half a surrogate pair would take the closing quote along on SQLite.
        {QStringLiteral("x") + QChar(0xD800), "'x\uFFFD'"},
        {QChar(0xDC00) + QStringLiteral("'\U0001D400"), "'\uFFFD''\U0001D400'"},
        {true, "1"},
        {false, "0"},
        {-5, "-5"},
        {QVariant::fromValue<short>(-3), "-3"},
        {QVariant::fromValue<uchar>(200), "200"},
        {QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        {QVariant::fromValue<quint64>(std::numeric_limits<quint64>::max()), "18446744073709551615"},
        {2.5, "2.5"},
        {-1234.5, "-1234.5"},
        {100.0, "100"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},
        {0.0000012, "1.2E-6"},
        {0.0, "0"},
        {QVariant::fromValue(0.5f), "0.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DB_VariantToSQLConst(none, c.value), QString::fromUtf8(c.literal)) << c.literal;
    // The default locale applies to the whole process, so it is set back before later checks and
    // tests run.
    QLocale::setDefault(QLocale::c());

    // A null string becomes NULL by default; with false as the last argument it becomes an empty
    // literal. The setting does not affect a string that has content, as the final check shows.
    EXPECT_EQ(DB_VariantToSQLConst(none, QString(), false), QStringLiteral("''"));
    // True as each platform holds it: 1 where this program stores flags, Jet's -1 elsewhere.
    const char *const trueLiterals[] = {"-1", "-1", "1", "-1", "-1", "1"};
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(DB_VariantToSQLConst(connectionOf(p), true), QString::fromUtf8(trueLiterals[p])) << kConnections[p];
        EXPECT_EQ(DB_VariantToSQLConst(connectionOf(p), false), QStringLiteral("0")) << kConnections[p];
    }
    EXPECT_EQ(DB_VariantToSQLConst(none, QStringLiteral("a"), false), QStringLiteral("'a'"));
}

TEST(DBPlatform, DateValuesNeedTheConnection)
{
    const QDateTime march7(QDate(2009, 3, 7), QTime(14, 5, 9, 123));
    const char *const expected[] = {
        "#3/7/2009 14.05.09#",
        "{ ts '2009-03-07 14:05:09.123'}",
        "'2009-03-07 14:05:09.123'",
        "TO_DATE('2009-03-07 14:05:09','YYYY-MM-DD HH24:MI:SS')",
        "'2009-03-07 14:05:09.123'",
        "'2009-03-07 14:05:09.123'",
    };
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(DB_VariantToSQLConst(connectionOf(p), march7), QString::fromUtf8(expected[p])) << p;

    const TDBConnectionInfo sqlite = connectionOf(dbpSQLite);
    // A date without a time counts as midnight, and a time without a date falls on day zero, 30
    // December 1899. A null QDateTime becomes NULL, although its type is a date type.
    EXPECT_EQ(DB_VariantToSQLConst(sqlite, QDate(2009, 3, 7)), QStringLiteral("'2009-03-07 00:00:00.000'"));
    EXPECT_EQ(DB_VariantToSQLConst(sqlite, QTime(6, 0)), QStringLiteral("'1899-12-30 06:00:00.000'"));
    EXPECT_EQ(DB_VariantToSQLConst(sqlite, QDateTime()), QStringLiteral("NULL"));

    const QString badType = QStringLiteral("Špatný datový typ v metodě VariantToSQLConst!");
    // The first two values are valid dates and fail only because no platform is given to choose
    // the form. Bytes, a list and NaN have no literal here, and each must raise the same message.
    const QVariant unsupported[] = {QVariant(march7), QVariant(QDate(2009, 3, 7)), QVariant(QByteArray("x")),
                                    QVariant(QVariantList{1, 2}), QVariant(std::numeric_limits<double>::quiet_NaN())};
    for (const QVariant &v : unsupported) {
        try {
            DB_VariantToSQLConst(TDBConnectionInfo(), v);
            ADD_FAILURE() << "no error for " << v.typeName();
        } catch (const EDBPlatformError &e) {
            EXPECT_EQ(e.message(), badType);
        }
    }
}

TEST(DBPlatform, FunctionsAndOperators)
{
    // The field and the amount are inserted as text, so an amount may be an expression. Brackets
    // keep it together: 12*(a-1) on Oracle would mean something else as 12*a-1. InterBase finds
    // the target date first and then moves the original by the number of days between them, which
    // leaves its time of day unchanged.
    struct Case {
        const char *year, *month, *day, *concat, *addDay, *addMonth, *addYear;
    } cases[] = {
        {"YEAR(Datum)", "MONTH(Datum)", "DAY(Datum)", "+", "DATEADD(day,-2,Datum)", "DATEADD(month,3,Datum)",
         "DATEADD(year,a-1,Datum)"},
        {"YEAR(Datum)", "MONTH(Datum)", "DAY(Datum)", "+", "DATEADD(day,-2,Datum)", "DATEADD(month,3,Datum)",
         "DATEADD(year,a-1,Datum)"},
        {"EXTRACT(YEAR FROM Datum)", "EXTRACT(MONTH FROM Datum)", "EXTRACT(DAY FROM Datum)", "||",
         "DATEADD(day,-2,Datum)",
         "DATEADD(day,DATEDIFF(day,CAST(Datum AS DATE),CAST(DATEADD(month,3,Datum) AS DATE)),Datum)",
         "DATEADD(day,DATEDIFF(day,CAST(Datum AS DATE),CAST(DATEADD(year,a-1,Datum) AS DATE)),Datum)"},
        {"EXTRACT(YEAR FROM Datum)", "EXTRACT(MONTH FROM Datum)", "EXTRACT(DAY FROM Datum)", "||",
         "(Datum+-2)", "ADD_MONTHS(Datum,3)", "ADD_MONTHS(Datum,12*(a-1))"},
        {"YEAR(Datum)", "MONTH(Datum)", "DAY(Datum)", "+", "DATEADD(day,-2,Datum)", "DATEADD(month,3,Datum)",
         "DATEADD(year,a-1,Datum)"},
        {"CAST(strftime('%Y',Datum) AS INTEGER)", "CAST(strftime('%m',Datum) AS INTEGER)",
         "CAST(strftime('%d',Datum) AS INTEGER)", "||", "strftime('%Y-%m-%d %H:%M:%f',Datum,(-2)||' days')",
         nullptr, nullptr},
    };
    const QString f = QStringLiteral("Datum");
    for (int p = 0; p < 6; ++p) {
        const TDBConnectionInfo c = connectionOf(p);
        const Case &e = cases[p];
        SCOPED_TRACE(kConnections[p]);
        EXPECT_EQ(SQLFunc_ExtractYear(c, f), QString::fromUtf8(e.year));
        EXPECT_EQ(SQLFunc_ExtractMonth(c, f), QString::fromUtf8(e.month));
        EXPECT_EQ(SQLFunc_ExtractDay(c, f), QString::fromUtf8(e.day));
        EXPECT_EQ(SQL_StrConcatOperator(c), QString::fromUtf8(e.concat));
        EXPECT_EQ(SQLFunc_AddDay(c, f, QStringLiteral("-2")), QString::fromUtf8(e.addDay));
        // SQLite's month arithmetic is checked by running it.
        if (e.addMonth) {
            EXPECT_EQ(SQLFunc_AddMonth(c, f, QStringLiteral("3")), QString::fromUtf8(e.addMonth));
            EXPECT_EQ(SQLFunc_AddYear(c, f, QStringLiteral("a-1")), QString::fromUtf8(e.addYear));
        }
    }
}

// The SQLite texts run on SQLite: literals compare as dates, date parts are numbers,
// and month arithmetic stays within the target month as on the other platforms.
TEST(DBPlatform, SQLiteTextsRunOnSQLite)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dialect-run"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        const TDBConnectionInfo c(db);
        // The check inside is an EXPECT because an ASSERT can only be used in a function that
        // returns nothing. When no row comes back the result is an invalid QVariant, which the
        // comparisons then report.
        const auto eval = [&db](const QString &expression) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("select ") + expression)) << expression.toStdString();
            return q.next() ? q.value(0) : QVariant();
        };
        const auto literal = [&c](int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
            return DB_DateTimeToSQLConst(c, false, dateTime(y, m, d, h, n, s, ms));
        };
        const QString jan31 = literal(2009, 1, 31, 14, 5, 9, 123);

        // Comparing with a 64-bit integer also checks the type: the text "2009", which strftime
        // alone returns, would not be equal.
        EXPECT_EQ(eval(SQLFunc_ExtractYear(c, jan31)), QVariant(qint64(2009)));
        EXPECT_EQ(eval(SQLFunc_ExtractMonth(c, jan31)).toInt(), 1);
        EXPECT_EQ(eval(SQLFunc_ExtractDay(c, jan31)).toInt(), 31);
        EXPECT_EQ(eval(jan31 + SQL_StrConcatOperator(c) + QStringLiteral("'x'")).toString(),
                  QStringLiteral("2009-01-31 14:05:09.123x"));

        // Plain month arithmetic in SQLite would turn 31 January plus one month into 3 March; the
        // dialect must stop at 28 February. Going back 11 months lands in February 2008, a leap
        // year, hence the 29th. The amounts "2-3" and "5-1" prove that an expression is worked out
        // first, as -1 and 4.
        struct Case {
            QString expression;
            const char *result;
        } cases[] = {
            {SQLFunc_AddDay(c, jan31, QStringLiteral("1")), "2009-02-01 14:05:09.123"},
            {SQLFunc_AddDay(c, jan31, QStringLiteral("2-3")), "2009-01-30 14:05:09.123"},
            {SQLFunc_AddMonth(c, jan31, QStringLiteral("1")), "2009-02-28 14:05:09.123"},
            {SQLFunc_AddMonth(c, jan31, QStringLiteral("-11")), "2008-02-29 14:05:09.123"},
            {SQLFunc_AddMonth(c, jan31, QStringLiteral("13")), "2010-02-28 14:05:09.123"},
            {SQLFunc_AddMonth(c, jan31, QStringLiteral("0")), "2009-01-31 14:05:09.123"},
            {SQLFunc_AddMonth(c, literal(2009, 3, 15), QStringLiteral("-1")), "2009-02-15 00:00:00.000"},
            {SQLFunc_AddYear(c, literal(2008, 2, 29), QStringLiteral("1")), "2009-02-28 00:00:00.000"},
            {SQLFunc_AddYear(c, literal(2008, 2, 29), QStringLiteral("5-1")), "2012-02-29 00:00:00.000"},
            {SQLFunc_AddYear(c, jan31, QStringLiteral("-1")), "2008-01-31 14:05:09.123"},
        };
        for (const Case &e : cases)
            EXPECT_EQ(eval(e.expression).toString(), QString::fromUtf8(e.result)) << e.expression.toStdString();

        // A stored moment lies between its day's date literal and the next day's.
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table t (d text)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into t values (") + jan31 + u')'));
        // The column is text, so these comparisons go letter by letter and work only because dates
        // and moments share one fixed-width form. The lower limit is built from 23:00 on the same
        // day and must still start at midnight, or the moment at 14:05 would be missed.
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from t where d >= ")
                           + DB_DateToSQLConst(c, false, dateTime(2009, 1, 31, 23)) + QStringLiteral(" and d < ")
                           + DB_DateToSQLConst(c, false, dateTime(2009, 2, 1)) + QStringLiteral(" and d = ")
                           + DB_VariantToSQLConst(c, QDateTime(QDate(2009, 1, 31), QTime(14, 5, 9, 123)))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    // This runs after the block has destroyed the queries and the database handle that used the
    // connection.
    QSqlDatabase::removeDatabase(QStringLiteral("dialect-run"));
}

// Every literal and date routine runs on the databases the program uses, against
// values stored through the data layer: what the dialect writes finds what the
// layer stored.
class DialectOnDatabaseTest : public DbFrameworkTest {};

TEST_P(DialectOnDatabaseTest, LiteralsAndDateRoutinesFindStoredValues)
{
    // Firebird has no DATETIME type, so its column is declared as TIMESTAMP. The rest of the table
    // and the rows are the same for both.
    conn->execute(firebird() ? QStringLiteral("create table D (k integer not null primary key, d date, ts timestamp, f smallint)")
                             : QStringLiteral("create table D (k integer not null primary key, d date, ts datetime, f smallint)"));
    TDataSet rows(conn.get());
    rows.setSQL(QStringLiteral("select * from D"));
    rows.open();
    const struct {
        int k;
        TDateTime d, ts;
        bool f;
    } stored[] = {
        {1, dateTime(2009, 1, 31), dateTime(2009, 1, 31, 14, 5, 9, 123), true},
        {2, dateTime(2008, 2, 29), dateTime(2008, 2, 29), false},
    };
    // The rows are stored through the data set and not with INSERT texts, so the literals are
    // measured against what the data layer really writes. Row 1 has a time with milliseconds and a
    // month end; row 2 has a leap day at midnight.
    for (const auto &r : stored) {
        rows.append();
        rows.fieldByName("k").setValue(r.k);
        rows.fieldByName("d").setAsDateTime(r.d);
        rows.fieldByName("ts").setAsDateTime(r.ts);
        rows.fieldByName("f").setAsBoolean(r.f);
        rows.post();
    }

    const TDBConnectionInfo c(*conn);
    const auto date = [&c](int y, int m, int d) { return DB_DateToSQLConst(c, false, dateTime(y, m, d)); };
    const auto stamp = [&c](int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
        return DB_DateTimeToSQLConst(c, false, dateTime(y, m, d, h, n, s, ms));
    };
    const QString d = QStringLiteral("d"), ts = QStringLiteral("ts");
    // The expected text joins the keys of the matching rows, so "12" means both. Adding k months
    // shows that the amount may be a column: row 2 moves from 29 February to 29 April 2008, while
    // row 1 moves to 28 February 2009 and does not match.
    const struct {
        QString condition;
        const char *keys;
    } cases[] = {
        {"f = " + DB_VariantToSQLConst(c, true), "1"},
        {"f = " + DB_VariantToSQLConst(c, false), "2"},
        {"ts = " + stamp(2009, 1, 31, 14, 5, 9, 123), "1"},
        {"d = " + DB_DateToSQLConst(c, false, dateTime(2009, 1, 31, 23)), "1"},
        {"ts >= " + date(2009, 1, 31) + " and ts < " + date(2009, 2, 1), "1"},
        {"d <= " + date(2008, 2, 29) + " and ts <= " + stamp(2008, 2, 29), "2"},
        {SQLFunc_ExtractYear(c, d) + " = 2009 and " + SQLFunc_ExtractMonth(c, d) + " = 1 and "
             + SQLFunc_ExtractDay(c, d) + " = 31",
         "1"},
        {SQLFunc_ExtractYear(c, ts) + " = 2008 and " + SQLFunc_ExtractMonth(c, ts) + " = 2 and "
             + SQLFunc_ExtractDay(c, ts) + " = 29",
         "2"},
        {SQLFunc_AddDay(c, d, "1") + " = " + date(2009, 2, 1), "1"},
        {SQLFunc_AddDay(c, ts, "2-3") + " = " + stamp(2009, 1, 30, 14, 5, 9, 123), "1"},
        {SQLFunc_AddMonth(c, ts, "1") + " = " + stamp(2009, 2, 28, 14, 5, 9, 123), "1"},
        {SQLFunc_AddMonth(c, d, "-11") + " = " + date(2008, 2, 29), "1"},
        {SQLFunc_AddMonth(c, d, "k") + " = " + date(2008, 4, 29), "2"},
        {SQLFunc_AddYear(c, d, "1") + " = " + date(2009, 2, 28), "2"},
        {SQLFunc_AddYear(c, d, "5-1") + " = " + date(2012, 2, 29), "2"},
        {SQLFunc_AddYear(c, ts, "-1") + " = " + stamp(2008, 1, 31, 14, 5, 9, 123), "1"},
        {"'a' " + SQL_StrConcatOperator(c) + " 'b' = 'ab'", "12"},
    };
    for (const auto &e : cases) {
        TDataSet q(conn.get());
        // Sorting by key fixes the order in which the keys are joined; without it "12" could also
        // come back as "21".
        q.setSQL(QStringLiteral("select k from D where ") + e.condition + QStringLiteral(" order by k"));
        QString keys;
        try {
            q.open();
            for (; !q.eof(); q.next())
                keys += q.fieldByName("k").asString();
        } catch (const TGException &x) {
            // An error takes the place of the keys. The comparison then fails with the database's
            // own message next to the condition, and the remaining conditions are still tried.
            keys = x.message();
        }
        EXPECT_EQ(keys, QString::fromUtf8(e.keys)) << e.condition.toStdString();
    }
}

// A parametrised test runs only for the values listed here, so this gives one run per database,
// each labelled by testBackendName.
INSTANTIATE_TEST_SUITE_P(Backends, DialectOnDatabaseTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
