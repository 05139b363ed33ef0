#pragma once
// Shared kinds, types and failures of the data-access layer.

#include "TGException.h"

#include <QString>

// A failure reported by the database engine or by the data-access layer.
KVORIX_EXCEPTION(EDatabaseError, TGException)

// A write refused because another connection holds the data (SQLite's write
// lock, a Firebird lock conflict), in the system's words; on Firebird with
// the transaction that holds the data (0 when the server did not name it).
class EDatabaseLocked : public EDatabaseError {
public:
    EDatabaseLocked(const QString &message, qint64 holderTransaction)
        : EDatabaseError(message), m_holderTransaction(holderTransaction)
    {
    }
    qint64 holderTransaction() const { return m_holderTransaction; }

private:
    qint64 m_holderTransaction;
};

enum class TFieldKind { Data, Calculated, Lookup, InternalCalc };

enum class TFieldType {
    Unknown, String, FixedChar, WideString, SmallInt, Integer, LargeInt, Word, Boolean, Float, Currency, BCD,
    Date, Time, DateTime, TimeStamp, Memo, WideMemo, Blob
};

enum class TDataSetState { Inactive, Browse, Edit, Insert, CalcFields, Filter };

// What a post-error or delete-error hook decides.
enum class TDataAction { Fail, Abort, Retry };

enum class TParameterDirection { Input, Output, InputOutput, ReturnValue };

// Whether values of the type are date, time or both.
inline bool isDateTimeType(TFieldType t)
{
    return t == TFieldType::Date || t == TFieldType::Time || t == TFieldType::DateTime || t == TFieldType::TimeStamp;
}
inline bool isBlobType(TFieldType t) { return t == TFieldType::Memo || t == TFieldType::WideMemo || t == TFieldType::Blob; }
inline bool isTextType(TFieldType t)
{
    return t == TFieldType::String || t == TFieldType::FixedChar || t == TFieldType::WideString || t == TFieldType::Memo
        || t == TFieldType::WideMemo;
}
inline bool isIntegerType(TFieldType t)
{
    return t == TFieldType::SmallInt || t == TFieldType::Integer || t == TFieldType::LargeInt || t == TFieldType::Word;
}
inline bool isNumericType(TFieldType t)
{
    return isIntegerType(t) || t == TFieldType::Float || t == TFieldType::Currency || t == TFieldType::BCD;
}
