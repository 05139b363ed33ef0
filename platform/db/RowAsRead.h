#pragma once
// The check before a save: a row is changed only while it still is what the
// form read, every column it read taken into account (long texts and blobs
// too). A data set's post makes the check itself (TDataSet::writeUpdate); a
// form that reads a row, lets the user work on it and stores it later through
// a data set opened anew keeps the row as read here and has it compared with
// the row read again. A row gone or changed meanwhile is not written; the save
// fails with rowNotLocatedMessage() and the user may read it again.
//
// Values are compared as the database holds them, not as they are written
// again: a date read from a text without milliseconds is the same instant as
// the one the program writes, a fixed-length text the same without the blanks
// the database pads it with.

#include "TDbTypes.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

class TConnection;
class TDataSet;

// Whether two values of a field of the type, each as a data set reads it,
// are the same stored value.
bool sameStoredValue(TFieldType type, const QVariant &read, const QVariant &now);

// The condition that a column of the type holds the instant of a value read
// from it, whatever form the database keeps it in: on SQLite any text its date
// functions read (with or without milliseconds, a date alone) and any number
// they read (a Julian day or a unix time, sqliteDateTimeOfNumber), found through
// an index on the column; on Firebird the ten-thousandths within the
// millisecond read. The values go to `values` in the order of their marks,
// "?" or, given a parameter name, ":name_1", ":name_2" ...
QString sameInstantCondition(const TConnection &connection, const QString &column, TFieldType type,
                             const QDateTime &value, QVariantList &values, const QString &parameterName = {});

// The condition that a key column (its name quoted) holds the value read: a
// null by "is null", a date or time by sameInstantCondition(), anything else
// by equality. Marks and values as sameInstantCondition().
QString keyColumnCondition(const TConnection &connection, const QString &column, TFieldType type,
                           const QVariant &value, QVariantList &values, const QString &parameterName = {});

// The values of one row as a form read them: the columns of one table in the
// current record of a data set (the values before the edit while it is edited).
// A data set looked in for the row and found without it (at its end) reads the
// row as absent: it may be made only while nobody made it meanwhile.
class TRowAsRead {
public:
    TRowAsRead() = default;
    // The table is the data set's update table when none is given.
    explicit TRowAsRead(const TDataSet &dataSet, const QString &table = {});

    // Nothing read (a row this program makes anew) or the row read absent.
    bool isEmpty() const { return m_columns.isEmpty(); }
    bool isAbsent() const { return m_absent; }
    QString table() const { return m_table; }
    QVariant value(const QString &column) const;
    // A column this program changed itself (a key that followed its master's
    // change) holds the value now.
    void setValue(const QString &column, const QVariant &value);

    // Raises EDatabaseError(rowNotLocatedMessage()) unless the current record
    // of `now` (the row read again) holds the values read; the columns `now`
    // does not read are not compared. An empty `now` raises too.
    void check(const TDataSet &now) const;
    // The one store of a row read earlier. `now` is positioned on the row as
    // it is read again (at its end when there is none). The row is edited
    // while it is as read, or appended while it was read absent (or nothing
    // was read: a row this program makes) and still is absent; `fill` sets
    // the values (`made` for a new row);
    // the post checks the row once more as it writes. Otherwise nothing is
    // written and rowNotLocatedMessage() is raised. Afterwards this holds the
    // row as it is stored.
    void store(TDataSet &now, const std::function<void(TDataSet &row, bool made)> &fill);
    // Reads the row again by its key (every column of the table), checks it,
    // and posts the values given to its columns through the data set's post,
    // which checks the row once more under a lock as it writes. Afterwards
    // this holds the row as it is stored.
    void update(TConnection &connection, const QList<QPair<QString, QVariant>> &changes);

private:
    struct TColumn {
        QString name;
        TFieldType type = TFieldType::Unknown;
        QVariant value;
        bool key = false;
    };
    QString m_table;
    QList<TColumn> m_columns;
    bool m_absent = false;
};
