#pragma once
// How SQL_transferData copies a data set's rows into the table of another
// without passing each row through the data sets: every column of the
// destination taken from the source's column of its name, and no hook that
// would see the rows one by one.
// - Where both share a connection, in one INSERT ... SELECT with the
//   conversions of SQL_transferData as expressions (flags to numbers and
//   back, fractions cut to integers, a required column's fill for NULL);
//   values of the same kind are copied as they are stored.
// - Otherwise, where every column passes unconverted, by one prepared insert
//   bound with each row the source's statement gives, each value made what
//   the destination's field would hold.

#include "TDbTypes.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class TConnection;
class TDataSet;
class TField;

struct TTransferColumn {
    QString name;          // the destination's column, quoted
    int source = -1;       // the source's column in its statement; -1 for none
    TFieldType from = TFieldType::Unknown, to = TFieldType::Unknown;
    QString expression;    // its value in the INSERT ... SELECT; empty when SQL cannot convert it
    bool filled = false;   // a NULL takes the fill value
    QVariant fill;         // as it is bound
};

struct TTransferPlan {
    QString table; // quoted
    std::vector<TTransferColumn> columns;
    QString sourceSQL;                 // the source's statement with "?" parameters
    QVariantList sourceParameters;     // bound in order
    bool sameConnection = false;
    // The statement copying every row on the destination's connection.
    std::optional<std::pair<QString, QVariantList>> insertSelect() const;
    // The insert of one row: the columns' values bound in order.
    QString insertValues() const;
    // Whether every column passes unconverted (the copy by one prepared insert).
    bool unconverted() const;
};

// The value a required destination field takes for a missing or NULL source
// value; raises when it cannot be made.
using TRequiredFill = std::function<QVariant(const TField &destination)>;

// The plan for copying the source's rows from its first row on; none when the
// rows must pass through the data sets.
std::optional<TTransferPlan> transferPlan(const TDataSet &source, const TDataSet &destination,
                                          const TRequiredFill &requiredFill);

// A value read by the source's statement as the destination's field holds it.
QVariant transferValue(const TTransferColumn &column, const QVariant &read);
// The same as it is bound to the destination's insert (TConnection::toDbValue).
QVariant transferBoundValue(const TTransferColumn &column, const QVariant &read, const TConnection &destination);
