#pragma once
// A small lexer for the SQL texts that users and definitions write: enough to
// tell keywords and names from string literals, quoted names and comments, so
// that statements are taken apart only where the database itself would see them.
//
// A text is always read as the database of its platform reads it ('...', "...",
// -- and /* */ comments everywhere; [...] and `...` names on Jet and SQL
// Server), because a text from outside must stay inside its place wherever it is
// read again: SQLite ends [...] at the first ] and reads $name(...), :name(...)
// and the like as one parameter; Firebird and Oracle have q'{...}' literals and
// no [...] or `...` names; SQL Anywhere has // comments. There is no reading
// without a platform: a statement read one way to check it and another way to
// rework it would run as neither.

#include <QString>
#include <QStringView>
#include <vector>

enum class TSQLTokenKind {
    Blank,      // a run of blanks, tabs and line breaks
    Comment,    // -- to the end of the line, or /* ... */
    Word,       // a name, keyword or number: letters, digits, _ $ # @; on SQLite
                // also a parameter as SQLite reads it (:name, $name(...), ?1)
    String,     // '...' with '' inside; q'{...}' on Firebird and Oracle
    QuotedName, // "...", [...] or `...`
    Symbol,     // any other single character: ( ) , . ; = and the like
};

enum TDBPlatformCode : quint8;

struct TSQLToken {
    TSQLTokenKind kind;
    qsizetype pos;
    qsizetype length;
    // Whether a string, quoted name or block comment lacks its closing mark.
    bool unterminated = false;
};

std::vector<TSQLToken> tokenizeSQL(QStringView text, TDBPlatformCode platform);

// The text of a token.
inline QStringView tokenText(QStringView text, const TSQLToken &token)
{
    return text.mid(token.pos, token.length);
}

// Whether the token is the word given, ignoring case.
bool isSQLWord(QStringView text, const TSQLToken &token, QLatin1StringView word);

// Whether the token is the one character given (outside any quotes).
inline bool isSQLSymbol(QStringView text, const TSQLToken &token, QChar symbol)
{
    return token.kind == TSQLTokenKind::Symbol && text[token.pos] == symbol;
}

// A name token without its quotes ("a""b" gives a"b); other tokens as they stand.
QString unquotedSQLName(QStringView text, const TSQLToken &token);

// The text with every comment and run of blanks made one blank, trimmed; literals
// and quoted names are kept as they are written.
QString normalizeSQLText(QStringView text, TDBPlatformCode platform);
