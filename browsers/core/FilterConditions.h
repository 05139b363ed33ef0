#pragma once
// Filter conditions: the filter container of a named filter (a simple form
// that restricts single fields, or a condition tree of lists and conditions),
// the operators and conjunctions the filter editor offers, and the SQL
// condition a filter container gives over the columns of a data set.
//
// Everything a filter holds is data, whoever wrote it (a user, a .flt file):
// values become validated literals of the field's type (texts quoted, LIKE
// wildcards escaped), conjunctions and operators are taken only from their
// tables, and an own SQL condition must stay inside its parentheses, so that a
// filter narrows the rows and can never undo the row restriction it is joined
// with. An own condition reads nothing but the list's own rows (its rules are
// in OwnSQLCondition.h).

#include "DBPlatform.h"
#include "TDBStructure.h"
#include "TDateTime.h"
#include "TDbTypes.h"
#include "TGException.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class TConnection;
class TDataSet;
class TGConfigurationContainer;

// A filter that cannot be turned into SQL (an unknown operator or conjunction,
// a value that does not fit its field, an own condition that leaves its
// parentheses).
KVORIX_EXCEPTION(EFilterConditionError, TGException)

// Keys of the filter container.
namespace FilterKeys {
inline const QString Line0 = QStringLiteral("Line0");
inline const QString SimpleFilter = QStringLiteral("SimpleFilter");
inline const QString TypPodminky = QStringLiteral("TypPodminky");
inline const QString RozsahHodnotVycet = QStringLiteral("RozsahHodnotVycet");
inline const QString SpojkaSQL = QStringLiteral("SpojkaSQL");
inline const QString FieldName = QStringLiteral("FieldName");
// The operator's caption in the original Czech (what older filters hold) and,
// authoritative where present, its index.
inline const QString Operator = QStringLiteral("Operator");
inline const QString OperatorIndex = QStringLiteral("OperatorIndex");
inline const QString LeftOperand = QStringLiteral("LeftOperand");
inline const QString RightOperand = QStringLiteral("RightOperand");
inline const QString IsOwnCondition = QStringLiteral("IsOwnCondition");
inline const QString OwnCondition = QStringLiteral("OwnCondition");
// "Line" followed by a number.
QString line(int index);
} // namespace FilterKeys

// The operators, by index.
enum TFilterOperatorIndex {
    foEqual = 0, foNotEqual, foLess, foLessEqual, foGreater, foGreaterEqual,
    foStarts, foNotStarts, foEnds, foNotEnds, foContains, foNotContains,
    foEqualsNull, foNotEqualsNull, foIsNull, foIsNotNull,
    foToday, foNotToday, foAfterToday, foFromToday, foBeforeToday, foUntilToday,
    kFilterOperatorCount
};

// The caption shown and stored for an operator (translated through the
// catalogue when the table is refreshed), and the original Czech one.
QString filterOperatorCaption(int index);
QString filterOperatorOriginalCaption(int index);
bool filterOperatorNeedsValue(int index);
// The operator a stored caption names: the current captions first, then the
// original Czech ones; -1 when none.
int findFilterOperatorByCaption(const QString &caption);
// The operator of a field condition container: "OperatorIndex" when present,
// else its "Operator" caption; raises EFilterConditionError when neither names one.
int filterConditionOperator(const TGConfigurationContainer &condition);
// Writes both keys of an operator into a field condition container.
void storeFilterConditionOperator(TGConfigurationContainer &condition, int index);
// The operators the editor offers for a field type, in table order.
QList<int> offeredFilterOperators(TFieldType type);

// Conjunctions: 0 "každá" AND, 1 "alespoň jedna" OR, 2 "žádná" AND NOT.
QString filterConjunctionCaption(int index);
QString filterConjunctionSQL(int index);
// The conjunction a stored "SpojkaSQL" names (the SQL word or a Czech caption);
// -1 for anything else.
int findFilterConjunction(const QString &stored);

// Reloads the captions from the message catalogue (at start and whenever the
// filter editor opens).
void refreshFilterCaptions();

// What turning a filter into SQL needs besides the filter and the data set.
struct TFilterSQLContext {
    TDBConnectionInfo dialect;
    // The connection of the list (sub-queries of the range texts).
    TConnection *connection = nullptr;
    // The definition behind the simple form's field types and columns.
    const TDBStructure *structure = nullptr;
    // A range text of the simple form as an SQL condition on a column of the
    // kind (the row-restriction routine of the security object).
    std::function<QString(const QString &column, const QString &rangeText, TDBFieldKind kind)> rangeCondition;
    // The date TODAY stands for; 0 takes the current date.
    TDateTime today = 0;
    // The names an own condition, a line or a simple condition may not use:
    // the columns of the list's tables that the user may not read, in upper
    // case.
    QSet<QString> unreadableColumns;
};

// The SQL condition of a filter container over the data set's columns; empty
// when the filter holds no condition. The parameter container (may be none or
// empty) gives typed values to ":NAME" in own conditions.
QString GetFilterSQLCondition(TDataSet &dataSet, const TGConfigurationContainer &filter,
                              const TGConfigurationContainer *parameters, const TFilterSQLContext &context);

// What a filter that tests a field the user may not read says.
QString unreadableFilterFieldMessage(const QString &field);
// Raises EFilterConditionError when a line (in any list, used or not), an
// own condition or an item of the simple form of the filter container reads a
// column of context.unreadableColumns (by the field's name or its column's).
// GetFilterSQLCondition refuses the same for what it turns into SQL.
void checkFilterReadsReadableColumns(TDataSet &dataSet, const TGConfigurationContainer &filter,
                                     const TFilterSQLContext &context);

// Whether the condition tree of a filter container holds an own SQL condition
// anywhere (in every nested list, used or not).
bool filterHoldsOwnCondition(const TGConfigurationContainer &filter);

// One field condition over a column (for tests and the designer's preview).
QString filterFieldCondition(const QString &column, TFieldType type, int operatorIndex, const QString &value,
                             const TFilterSQLContext &context);

// A LIKE test of the column against a pattern made of the prefix, the value
// with its wildcards escaped, and the suffix ("%" each or empty). A memo is
// never filled with blanks: its value is tested as it stands (on Firebird
// nothing makes a new BLOB of it).
QString sqlLikeCondition(const TDBConnectionInfo &dialect, const QString &column, const QString &value,
                         bool anyBefore, bool anyAfter, bool negated = false, bool memo = false);
