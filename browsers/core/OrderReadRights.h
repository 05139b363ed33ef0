#pragma once
// Orderings against the read rights. Row order tells about the values it
// sorts by, so an ordering (of a list window, of a report manager's order or
// grouping, kept or chosen) may sort only by columns the user may read: each
// item of its list must be one of the data set's fields, written as its
// origin or its name (with " desc" after it or not), that holds data, is no
// BLOB and is readable by the user. Anything else (an expression, a
// sub-query, a column whose right went since the ordering was kept) is
// refused where the ordering is used, not only in its editor.

#include "TGException.h"

#include <QString>

class TDataSet;
class TField;

KVORIX_EXCEPTION(EOrderReadRightError, TGException)

// The field an item of an order list names (without " desc"), when it is one
// the user may sort by; none otherwise.
TField *readableOrderField(TDataSet &dataSet, const QString &item);
// Raises EOrderReadRightError for the first item of the order list that names
// no field the user may sort by. An empty list passes.
void checkOrderListReadable(TDataSet &dataSet, const QString &orderList);
