#pragma once
// The functions an own SQL condition may call, by database: those that
// compute their value from their arguments alone (no generator or sequence,
// no context variable, nothing that reads or writes the session, loads code or
// is stored in the database), each with the form its arguments are written in
// and how long a text it can make of them.

#include <QString>

enum TDBPlatformCode : quint8;

// How a call's arguments are written.
enum class TOwnFunctionForm {
    Call,      // f(a, b, ...)
    Cast,      // CAST(x AS type)
    Convert,   // CONVERT(type, x [, style])
    Extract,   // EXTRACT(part FROM x)
    Position,  // POSITION(a IN b), POSITION(a, b [, start])
    Substring, // SUBSTRING(s FROM a [FOR n]), SUBSTRING(s, a [, n])
    Trim,      // TRIM([LEADING|TRAILING|BOTH] [chars] FROM s), TRIM(s [, chars])
    Overlay,   // OVERLAY(s PLACING t FROM a [FOR n])
    DateAdd,   // DATEADD(n unit TO d), DATEADD(unit, n, d)
    DateDiff,  // DATEDIFF(unit FROM a TO b), DATEDIFF(unit, a, b)
    DatePart,  // DATEPART(unit, d)
};

// What a call gives, as far as its length as text goes.
enum class TOwnFunctionValue {
    Number,        // a number, a date or a yes/no; reads any argument, a BLOB too
    Fixed,         // a text of at most `fixed` characters (UUID_TO_CHAR, TYPEOF)
    Characters,    // one character per argument (SQLite's CHAR)
    Same,          // a text no longer than its first argument (UPPER, TRIM, REVERSE)
    Part,          // a part of its first argument, no longer than its count (the argument at `fixed`)
                   // when that is a number written out (LEFT, SUBSTR)
    Choice,        // one of its arguments (COALESCE, MAX)
    ChoiceOfLast,  // one of its arguments after the first (IIF, NVL2)
    Decode,        // one of its results: DECODE(x, v1, r1, ..., [default])
    Replace,       // its first argument with every match of the second replaced by the third
    Pad,           // exactly as long as its second argument, which must be a number written out (LPAD)
    Overlay,       // its first argument with the second put in
    Printf,        // SQLite's printf: its format's text with the arguments put in
    Hex,           // two digits per byte of its argument
    Quote,         // its argument as an SQL literal
    Formatted,     // a date or number written by a format given as its last argument (STRFTIME, TO_CHAR)
};

struct TOwnFunction {
    TOwnFunctionForm form = TOwnFunctionForm::Call;
    TOwnFunctionValue value = TOwnFunctionValue::Number;
    // Fixed: its length; Part: where its count stands among the arguments.
    int fixed = 0;
};

// The function of the name (upper case) an own condition may call on the
// platform's database; nullptr when it may call none of that name.
const TOwnFunction *findOwnConditionFunction(const QString &name, TDBPlatformCode platform);

// What a CAST to a type gives.
enum class TOwnCastTarget {
    Refused, // a BLOB, a domain or column's type (TYPE OF), a type the database does not have
    Number,  // a number, a date, a yes/no
    Text,    // a text: of its declared length on the server databases; SQLite's texts keep their length
};
// The kind of the type named by the word (upper case) on the platform.
TOwnCastTarget ownConditionCastTarget(const QString &typeWord, TDBPlatformCode platform);
