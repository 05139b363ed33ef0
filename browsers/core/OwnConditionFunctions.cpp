#include "OwnConditionFunctions.h"

#include "DBPlatform.h"

#include <QHash>

namespace {

using OwnForm = TOwnFunctionForm;
using OwnValue = TOwnFunctionValue;

struct FunctionEntry {
    const char *name;
    TOwnFunction function;
};

// Every database: the standard's forms and functions.
const FunctionEntry kStandard[] = {
    {"CAST", {OwnForm::Cast, OwnValue::Number}},
    {"EXTRACT", {OwnForm::Extract, OwnValue::Number}},
    {"POSITION", {OwnForm::Position, OwnValue::Number}},
    {"SUBSTRING", {OwnForm::Substring, OwnValue::Part, 2}},
    {"TRIM", {OwnForm::Trim, OwnValue::Same}},
    {"ABS", {OwnForm::Call, OwnValue::Number}},
    {"ROUND", {OwnForm::Call, OwnValue::Number}},
    {"FLOOR", {OwnForm::Call, OwnValue::Number}},
    {"COALESCE", {OwnForm::Call, OwnValue::Choice}},
    {"NULLIF", {OwnForm::Call, OwnValue::Same}},
    {"UPPER", {OwnForm::Call, OwnValue::Same}},
    {"LOWER", {OwnForm::Call, OwnValue::Same}},
    {"REPLACE", {OwnForm::Call, OwnValue::Replace}},
};

const FunctionEntry kSQLite[] = {
    {"CHAR", {OwnForm::Call, OwnValue::Characters}},
    {"FORMAT", {OwnForm::Call, OwnValue::Printf}},
    {"PRINTF", {OwnForm::Call, OwnValue::Printf}},
    {"GLOB", {OwnForm::Call, OwnValue::Number}},
    {"HEX", {OwnForm::Call, OwnValue::Hex}},
    {"IFNULL", {OwnForm::Call, OwnValue::Choice}},
    {"IIF", {OwnForm::Call, OwnValue::ChoiceOfLast}},
    {"INSTR", {OwnForm::Call, OwnValue::Number}},
    {"LENGTH", {OwnForm::Call, OwnValue::Number}},
    {"LIKELY", {OwnForm::Call, OwnValue::Same}},
    {"UNLIKELY", {OwnForm::Call, OwnValue::Same}},
    {"LIKELIHOOD", {OwnForm::Call, OwnValue::Same}},
    {"LTRIM", {OwnForm::Call, OwnValue::Same}},
    {"RTRIM", {OwnForm::Call, OwnValue::Same}},
    {"MAX", {OwnForm::Call, OwnValue::Choice}},
    {"MIN", {OwnForm::Call, OwnValue::Choice}},
    {"QUOTE", {OwnForm::Call, OwnValue::Quote}},
    {"SIGN", {OwnForm::Call, OwnValue::Number}},
    {"SUBSTR", {OwnForm::Call, OwnValue::Part, 2}},
    {"TYPEOF", {OwnForm::Call, OwnValue::Fixed, 7}},
    {"UNICODE", {OwnForm::Call, OwnValue::Number}},
    {"DATE", {OwnForm::Call, OwnValue::Number}},
    {"TIME", {OwnForm::Call, OwnValue::Number}},
    {"DATETIME", {OwnForm::Call, OwnValue::Number}},
    {"JULIANDAY", {OwnForm::Call, OwnValue::Number}},
    {"UNIXEPOCH", {OwnForm::Call, OwnValue::Number}},
    {"STRFTIME", {OwnForm::Call, OwnValue::Formatted}},
};

const FunctionEntry kFirebird[] = {
    {"ASCII_CHAR", {OwnForm::Call, OwnValue::Fixed, 1}},
    {"ASCII_VAL", {OwnForm::Call, OwnValue::Number}},
    {"BIT_LENGTH", {OwnForm::Call, OwnValue::Number}},
    {"CHAR_LENGTH", {OwnForm::Call, OwnValue::Number}},
    {"CHARACTER_LENGTH", {OwnForm::Call, OwnValue::Number}},
    {"OCTET_LENGTH", {OwnForm::Call, OwnValue::Number}},
    {"HASH", {OwnForm::Call, OwnValue::Number}},
    {"LEFT", {OwnForm::Call, OwnValue::Part, 1}},
    {"RIGHT", {OwnForm::Call, OwnValue::Part, 1}},
    {"LPAD", {OwnForm::Call, OwnValue::Pad}},
    {"RPAD", {OwnForm::Call, OwnValue::Pad}},
    {"OVERLAY", {OwnForm::Overlay, OwnValue::Overlay}},
    {"REVERSE", {OwnForm::Call, OwnValue::Same}},
    {"IIF", {OwnForm::Call, OwnValue::ChoiceOfLast}},
    {"DECODE", {OwnForm::Call, OwnValue::Decode}},
    {"MAXVALUE", {OwnForm::Call, OwnValue::Choice}},
    {"MINVALUE", {OwnForm::Call, OwnValue::Choice}},
    {"DATEADD", {OwnForm::DateAdd, OwnValue::Number}},
    {"DATEDIFF", {OwnForm::DateDiff, OwnValue::Number}},
    {"CURRENT_TIME", {OwnForm::Call, OwnValue::Number}},
    {"CURRENT_TIMESTAMP", {OwnForm::Call, OwnValue::Number}},
    {"LOCALTIME", {OwnForm::Call, OwnValue::Number}},
    {"LOCALTIMESTAMP", {OwnForm::Call, OwnValue::Number}},
    {"COT", {OwnForm::Call, OwnValue::Number}},
    {"BIN_AND", {OwnForm::Call, OwnValue::Number}},
    {"BIN_NOT", {OwnForm::Call, OwnValue::Number}},
    {"BIN_OR", {OwnForm::Call, OwnValue::Number}},
    {"BIN_SHL", {OwnForm::Call, OwnValue::Number}},
    {"BIN_SHR", {OwnForm::Call, OwnValue::Number}},
    {"BIN_XOR", {OwnForm::Call, OwnValue::Number}},
    {"UUID_TO_CHAR", {OwnForm::Call, OwnValue::Fixed, 36}},
    {"CHAR_TO_UUID", {OwnForm::Call, OwnValue::Fixed, 16}},
};

// Functions of numbers, SQLite's and Firebird's alike.
const char *const kMathematics[] = {
    "ACOS", "ASIN", "ATAN", "ATAN2", "CEIL", "CEILING", "COS", "COSH", "EXP", "LN", "LOG", "LOG10", "MOD", "PI",
    "POWER", "SIGN", "SIN", "SINH", "SQRT", "TAN", "TANH", "TRUNC",
};
const char *const kSQLiteMathematics[] = {"DEGREES", "LOG2", "POW", "RADIANS"};

const FunctionEntry kJet[] = {
    {"ASC", {OwnForm::Call, OwnValue::Number}},
    {"CHR", {OwnForm::Call, OwnValue::Fixed, 1}},
    {"CDATE", {OwnForm::Call, OwnValue::Number}},
    {"CDBL", {OwnForm::Call, OwnValue::Number}},
    {"CINT", {OwnForm::Call, OwnValue::Number}},
    {"CLNG", {OwnForm::Call, OwnValue::Number}},
    {"CSTR", {OwnForm::Call, OwnValue::Same}},
    {"DATEADD", {OwnForm::Call, OwnValue::Number}},
    {"DATEDIFF", {OwnForm::Call, OwnValue::Number}},
    {"DATEPART", {OwnForm::Call, OwnValue::Number}},
    {"DATESERIAL", {OwnForm::Call, OwnValue::Number}},
    {"DATEVALUE", {OwnForm::Call, OwnValue::Number}},
    {"DAY", {OwnForm::Call, OwnValue::Number}},
    {"FIX", {OwnForm::Call, OwnValue::Number}},
    {"FORMAT", {OwnForm::Call, OwnValue::Formatted}},
    {"HOUR", {OwnForm::Call, OwnValue::Number}},
    {"IIF", {OwnForm::Call, OwnValue::ChoiceOfLast}},
    {"INSTR", {OwnForm::Call, OwnValue::Number}},
    {"INT", {OwnForm::Call, OwnValue::Number}},
    {"ISNULL", {OwnForm::Call, OwnValue::Number}},
    {"LCASE", {OwnForm::Call, OwnValue::Same}},
    {"LEFT", {OwnForm::Call, OwnValue::Part, 1}},
    {"LEN", {OwnForm::Call, OwnValue::Number}},
    {"LTRIM", {OwnForm::Call, OwnValue::Same}},
    {"MID", {OwnForm::Call, OwnValue::Part, 2}},
    {"MINUTE", {OwnForm::Call, OwnValue::Number}},
    {"MONTH", {OwnForm::Call, OwnValue::Number}},
    {"RIGHT", {OwnForm::Call, OwnValue::Part, 1}},
    {"RTRIM", {OwnForm::Call, OwnValue::Same}},
    {"SECOND", {OwnForm::Call, OwnValue::Number}},
    {"SGN", {OwnForm::Call, OwnValue::Number}},
    {"STRCOMP", {OwnForm::Call, OwnValue::Number}},
    {"UCASE", {OwnForm::Call, OwnValue::Same}},
    {"VAL", {OwnForm::Call, OwnValue::Number}},
    {"WEEKDAY", {OwnForm::Call, OwnValue::Number}},
    {"YEAR", {OwnForm::Call, OwnValue::Number}},
};

const FunctionEntry kSQLServer[] = {
    {"CEILING", {OwnForm::Call, OwnValue::Number}},
    {"CHARINDEX", {OwnForm::Call, OwnValue::Number}},
    {"CONVERT", {OwnForm::Convert, OwnValue::Number}},
    {"DATEADD", {OwnForm::DateAdd, OwnValue::Number}},
    {"DATEDIFF", {OwnForm::DateDiff, OwnValue::Number}},
    {"DATEPART", {OwnForm::DatePart, OwnValue::Number}},
    {"DAY", {OwnForm::Call, OwnValue::Number}},
    {"IIF", {OwnForm::Call, OwnValue::ChoiceOfLast}},
    {"ISNULL", {OwnForm::Call, OwnValue::Choice}},
    {"LEFT", {OwnForm::Call, OwnValue::Part, 1}},
    {"LEN", {OwnForm::Call, OwnValue::Number}},
    {"LTRIM", {OwnForm::Call, OwnValue::Same}},
    {"MONTH", {OwnForm::Call, OwnValue::Number}},
    {"PATINDEX", {OwnForm::Call, OwnValue::Number}},
    {"REVERSE", {OwnForm::Call, OwnValue::Same}},
    {"RIGHT", {OwnForm::Call, OwnValue::Part, 1}},
    {"RTRIM", {OwnForm::Call, OwnValue::Same}},
    {"SIGN", {OwnForm::Call, OwnValue::Number}},
    {"YEAR", {OwnForm::Call, OwnValue::Number}},
};

const FunctionEntry kOracle[] = {
    {"ADD_MONTHS", {OwnForm::Call, OwnValue::Number}},
    {"CEIL", {OwnForm::Call, OwnValue::Number}},
    {"DECODE", {OwnForm::Call, OwnValue::Decode}},
    {"INSTR", {OwnForm::Call, OwnValue::Number}},
    {"LAST_DAY", {OwnForm::Call, OwnValue::Number}},
    {"LENGTH", {OwnForm::Call, OwnValue::Number}},
    {"LPAD", {OwnForm::Call, OwnValue::Pad}},
    {"LTRIM", {OwnForm::Call, OwnValue::Same}},
    {"MOD", {OwnForm::Call, OwnValue::Number}},
    {"MONTHS_BETWEEN", {OwnForm::Call, OwnValue::Number}},
    {"NVL", {OwnForm::Call, OwnValue::Choice}},
    {"NVL2", {OwnForm::Call, OwnValue::ChoiceOfLast}},
    {"RPAD", {OwnForm::Call, OwnValue::Pad}},
    {"RTRIM", {OwnForm::Call, OwnValue::Same}},
    {"SIGN", {OwnForm::Call, OwnValue::Number}},
    {"SUBSTR", {OwnForm::Call, OwnValue::Part, 2}},
    {"TO_CHAR", {OwnForm::Call, OwnValue::Formatted}},
    {"TO_DATE", {OwnForm::Call, OwnValue::Number}},
    {"TO_NUMBER", {OwnForm::Call, OwnValue::Number}},
    {"TRUNC", {OwnForm::Call, OwnValue::Number}},
};

const FunctionEntry kASA[] = {
    {"CEILING", {OwnForm::Call, OwnValue::Number}},
    {"CHARINDEX", {OwnForm::Call, OwnValue::Number}},
    {"CONVERT", {OwnForm::Convert, OwnValue::Number}},
    {"DATE", {OwnForm::Call, OwnValue::Number}},
    {"DATEADD", {OwnForm::DateAdd, OwnValue::Number}},
    {"DATEDIFF", {OwnForm::DateDiff, OwnValue::Number}},
    {"DATEPART", {OwnForm::DatePart, OwnValue::Number}},
    {"DAY", {OwnForm::Call, OwnValue::Number}},
    {"DAYS", {OwnForm::Call, OwnValue::Number}},
    {"IFNULL", {OwnForm::Call, OwnValue::Choice}},
    {"ISNULL", {OwnForm::Call, OwnValue::Choice}},
    {"LCASE", {OwnForm::Call, OwnValue::Same}},
    {"LEFT", {OwnForm::Call, OwnValue::Part, 1}},
    {"LENGTH", {OwnForm::Call, OwnValue::Number}},
    {"LOCATE", {OwnForm::Call, OwnValue::Number}},
    {"LTRIM", {OwnForm::Call, OwnValue::Same}},
    {"MOD", {OwnForm::Call, OwnValue::Number}},
    {"MONTH", {OwnForm::Call, OwnValue::Number}},
    {"MONTHS", {OwnForm::Call, OwnValue::Number}},
    {"RIGHT", {OwnForm::Call, OwnValue::Part, 1}},
    {"RTRIM", {OwnForm::Call, OwnValue::Same}},
    {"SIGN", {OwnForm::Call, OwnValue::Number}},
    {"SUBSTR", {OwnForm::Call, OwnValue::Part, 2}},
    {"UCASE", {OwnForm::Call, OwnValue::Same}},
    {"YEAR", {OwnForm::Call, OwnValue::Number}},
    {"YEARS", {OwnForm::Call, OwnValue::Number}},
};

using FunctionTable = QHash<QString, TOwnFunction>;

template <size_t N>
void addEntries(FunctionTable &table, const FunctionEntry (&entries)[N])
{
    for (const FunctionEntry &e : entries)
        table.insert(QString::fromLatin1(e.name), e.function);
}

template <size_t N>
void addNumbers(FunctionTable &table, const char *const (&names)[N])
{
    for (const char *name : names)
        table.insert(QString::fromLatin1(name), TOwnFunction{});
}

FunctionTable functionTableOf(TDBPlatformCode platform)
{
    FunctionTable table;
    addEntries(table, kStandard);
    switch (platform) {
    case dbpSQLite:
        addNumbers(table, kMathematics);
        addNumbers(table, kSQLiteMathematics);
        addEntries(table, kSQLite);
        break;
    case dbpInterBase:
        addNumbers(table, kMathematics);
        addEntries(table, kFirebird);
        break;
    case dbpJet: addEntries(table, kJet); break;
    case dbpSQLServer: addEntries(table, kSQLServer); break;
    case dbpOracle: addEntries(table, kOracle); break;
    case dbpSybaseASA: addEntries(table, kASA); break;
    }
    return table;
}

struct CastWords {
    const char *const *numbers;
    size_t numberCount;
    const char *const *texts;
    size_t textCount;
};

const char *const kServerNumbers[] = {"SMALLINT", "INTEGER", "INT", "BIGINT", "FLOAT", "REAL", "DOUBLE", "NUMERIC",
                                      "DECIMAL", "DATE", "TIME", "TIMESTAMP", "BOOLEAN", "NUMBER", "DATETIME",
                                      "BIT", "MONEY", "CURRENCY", "TINYINT"};
const char *const kServerTexts[] = {"VARCHAR", "CHAR", "CHARACTER", "NCHAR", "NVARCHAR", "VARCHAR2", "NVARCHAR2"};
const char *const kFirebirdNumbers[] = {"SMALLINT", "INTEGER", "INT", "BIGINT", "FLOAT", "REAL", "DOUBLE",
                                        "NUMERIC", "DECIMAL", "DATE", "TIME", "TIMESTAMP", "BOOLEAN"};
const char *const kFirebirdTexts[] = {"VARCHAR", "CHAR", "CHARACTER", "NCHAR", "NATIONAL"};
// SQLite converts to the type's affinity: every text type to TEXT, without
// cutting anything off.
const char *const kSQLiteNumbers[] = {"INTEGER", "INT", "BIGINT", "SMALLINT", "TINYINT", "REAL", "FLOAT", "DOUBLE",
                                      "NUMERIC", "DECIMAL", "BOOLEAN", "DATE", "DATETIME"};
const char *const kSQLiteTexts[] = {"TEXT", "VARCHAR", "CHAR", "CHARACTER", "NCHAR", "NVARCHAR", "CLOB"};

bool castWordListed(const QString &word, const char *const *words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (word == QLatin1StringView(words[i]))
            return true;
    return false;
}

} // namespace

const TOwnFunction *findOwnConditionFunction(const QString &name, TDBPlatformCode platform)
{
    static const FunctionTable tables[] = {functionTableOf(TDBPlatformCode(0)), functionTableOf(TDBPlatformCode(1)),
                                   functionTableOf(TDBPlatformCode(2)), functionTableOf(TDBPlatformCode(3)),
                                   functionTableOf(TDBPlatformCode(4)), functionTableOf(TDBPlatformCode(5))};
    const FunctionTable &table = tables[platform < std::size(tables) ? platform : dbpSQLite];
    const auto found = table.constFind(name);
    return found == table.cend() ? nullptr : &*found;
}

TOwnCastTarget ownConditionCastTarget(const QString &typeWord, TDBPlatformCode platform)
{
    CastWords words{kServerNumbers, std::size(kServerNumbers), kServerTexts, std::size(kServerTexts)};
    if (platform == dbpInterBase)
        words = {kFirebirdNumbers, std::size(kFirebirdNumbers), kFirebirdTexts, std::size(kFirebirdTexts)};
    else if (platform == dbpSQLite)
        words = {kSQLiteNumbers, std::size(kSQLiteNumbers), kSQLiteTexts, std::size(kSQLiteTexts)};
    if (castWordListed(typeWord, words.numbers, words.numberCount))
        return TOwnCastTarget::Number;
    if (castWordListed(typeWord, words.texts, words.textCount))
        return TOwnCastTarget::Text;
    return TOwnCastTarget::Refused;
}
