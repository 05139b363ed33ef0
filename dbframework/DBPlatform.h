#pragma once
// The pieces of SQL text that differ between database platforms: date and value
// literals, date parts, date arithmetic and string concatenation. The rest of the
// program writes one SQL text and asks here for the platform's pieces.

#include "TConnection.h"
#include "TConnectionString.h"
#include "TDateTime.h"
#include "TGException.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

class TDataSet;

// The platform behind a connection.
enum TDBPlatformCode : quint8 {
    dbpJet = 0,        // Jet (Access files)
    dbpSQLServer = 1,  // SQL Server
    dbpInterBase = 2,  // InterBase / Firebird
    dbpOracle = 3,
    dbpSybaseASA = 4,  // SQL Anywhere
    dbpSQLite = 5,     // dates stored as text 'YYYY-MM-DD hh:nn:ss.zzz'
};

// An unsupported provider, or a value that has no SQL literal.
KVORIX_EXCEPTION(EDBPlatformError, TGException)

// What the dialect needs to know of a connection: its ADO-style connection string
// and provider name, or an open Qt database. Built on the spot at every call, so
// the platform is always read anew from the connection. Default-constructed it
// stands for "no connection".
class TDBConnectionInfo {
public:
    TDBConnectionInfo() = default;
    TDBConnectionInfo(const QString &connectionString, const QString &provider = QString());
    TDBConnectionInfo(const char *connectionString);
    TDBConnectionInfo(const QSqlDatabase &database);
    // A connection of the program: its connection string and provider name, read
    // now (the connection need not be open).
    TDBConnectionInfo(const TConnection &connection);
    // A connection known only by its platform (texts written for a platform chosen by the user).
    static TDBConnectionInfo forPlatform(TDBPlatformCode code);

    bool isAbsent() const { return m_absent; }
    // The platform; raises EDBPlatformError for an unknown provider.
    TDBPlatformCode platform() const;

private:
    bool m_absent = true;
    std::optional<TDBPlatformCode> m_fixed;
    QString m_connectionString;
    QString m_provider;
};

// The value of one key of a connection string ("key=value;..."), or an empty text.
QString getConnectionStringParameter(const QString &connectionString, const QString &key);


// The platform named by the Provider entry of the connection string, or else by
// the provider name; raises EDBPlatformError for an unknown one.
TDBPlatformCode getDBPlatformFromConnectionString(const QString &connectionString, const QString &provider);
TDBPlatformCode getDBPlatform(const TDBConnectionInfo &connection);
// The platform whose database runs the connection's statements, and so the
// lexicon in which their texts are read (SQLTokenizer.h).
TDBPlatformCode getDBPlatformOfConnection(const TConnection &connection);
// The same of a data set's connection; a data set without one raises
// EDBPlatformError, as an unknown provider does.
TDBPlatformCode getDBPlatformOfDataSet(const TDataSet &dataSet);

// Date-time and date literals; "NULL" for 0 when nullForZero is set. A value
// outside the years 1 to 9999 (or NaN) raises EDBPlatformError.
QString DB_DateTimeToSQLConst(const TDBConnectionInfo &connection, bool nullForZero, TDateTime dt);
QString DB_DateToSQLConst(const TDBConnectionInfo &connection, bool nullForZero, TDateTime d);

// The SQL literal of a value. Texts are quoted with inner quotes doubled; dates need
// the connection (may be absent otherwise). A QDateTime is written as its own date
// and time, whatever its time zone kind, as a bound parameter stores it (see TDateTime.h).
// True is 1, as the program stores it on Firebird and SQLite (and without a
// connection); -1, Jet's True, on the platforms it only writes texts for. False is 0.
QString DB_VariantToSQLConst(const TDBConnectionInfo &connection, const QVariant &_val,
                             bool _emptyStringToNull = true);

QString SQLFunc_ExtractYear(const TDBConnectionInfo &connection, const QString &fieldName);
QString SQLFunc_ExtractMonth(const TDBConnectionInfo &connection, const QString &fieldName);
QString SQLFunc_ExtractDay(const TDBConnectionInfo &connection, const QString &fieldName);

QString SQL_StrConcatOperator(const TDBConnectionInfo &connection);

QString SQLFunc_AddDay(const TDBConnectionInfo &connection, const QString &fieldName,
                       const QString &dayCount_Expression);
QString SQLFunc_AddMonth(const TDBConnectionInfo &connection, const QString &fieldName,
                         const QString &monthCount_Expression);
QString SQLFunc_AddYear(const TDBConnectionInfo &connection, const QString &fieldName,
                        const QString &yearCount_Expression);
