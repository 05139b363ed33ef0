#pragma once
// Copying a data set's rows into the table of another in one INSERT ... SELECT,
// where the program would only pass the values through or convert them as SQL
// can: both on one connection, every column of the destination taken from the
// source's column of its name with the conversions of SQL_transferData as
// expressions (flags to numbers and back, fractions cut to integers, a
// required column's fill value for NULL), and no hook that would see the rows
// one by one. Values of the same kind are copied as they are stored.

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class TDataSet;
class TField;

struct TTransferStatement {
    QString sql;
    QVariantList values; // bound in order
};

// The value a required destination field takes for a missing or NULL source
// value; raises when it cannot be made.
using TRequiredFill = std::function<QVariant(const TField &destination)>;

// The statement copying the source's rows from its current row on, when one
// statement can; none when the rows must pass through the program.
std::optional<TTransferStatement> transferStatement(const TDataSet &source, const TDataSet &destination,
                                                    const TRequiredFill &requiredFill);
