/*
 * Puts ABS( and ) around the divisor of MOD calls in a Firebird statement: the text is cut into
 * tokens, the second argument is found by counting parentheses, and the insertions are made at the
 * end. Initialising the constant at the bottom registers the function as the statement rewrite, so
 * no caller invokes it.
 */
#include "SafeRemainder.h"

#include "DBPlatform.h"
#include "FirebirdStatementSafety.h"
#include "SQLTokenizer.h"
#include "TDbTypes.h"

#include <algorithm>
#include <utility>
#include <vector>

QString withSafeRemainders(const QString &statement)
{
    const std::vector<TSQLToken> all = tokenizeSQL(statement, dbpInterBase);
    std::vector<TSQLToken> t;
    for (const TSQLToken &token : all)
        if (token.kind != TSQLTokenKind::Blank && token.kind != TSQLTokenKind::Comment)
            t.push_back(token);
    std::vector<std::pair<qsizetype, QLatin1StringView>> insertions;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        // A name after a dot, as in PKG.MOD(a, b), belongs to something else and stays as written.
        if (!isSQLWord(statement, t[k], QLatin1StringView("MOD")) || !isSQLSymbol(statement, t[k + 1], u'(')
            || (k > 0 && isSQLSymbol(statement, t[k - 1], u'.')))
            continue;
        // The tokens of the second argument: [second, end).
        size_t second = 0;
        size_t end = 0;
        int depth = 0;
        size_t j = k + 2;
        for (; j < t.size(); ++j) {
            if (isSQLSymbol(statement, t[j], u'(')) {
                ++depth;
            } else if (isSQLSymbol(statement, t[j], u')')) {
                // At depth 0 this parenthesis closes the MOD itself; in MOD(a, F(b, c)) the one
                // after c only brings depth from 1 back to 0.
                if (depth-- == 0)
                    break;
            } else if (depth == 0 && isSQLSymbol(statement, t[j], u',')) {
                if (!second)
                    second = j + 1;
                else if (!end)
                    end = j;
            }
        }
        if (j == t.size())
            throw EDatabaseError(firebirdStatementRefusal());
        if (!end)
            end = j;
        if (!second || second >= end)
            continue; // one argument or none: the server says what is wrong
        insertions.emplace_back(t[second].pos, QLatin1StringView("ABS("));
        insertions.emplace_back(t[end - 1].pos + t[end - 1].length, QLatin1StringView(")"));
    }
    if (insertions.empty())
        return statement;
    // Working from the last position back keeps the earlier positions valid: MOD(A, B) gets its )
    // at 8 first, then ABS( at 7.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QString safe = statement;
    for (const auto &[pos, text] : insertions)
        safe.insert(pos, text);
    return safe;
}

// Every program that links this library sends its Firebird statements so
// (the library's CMakeLists.txt keeps this object in each of them).
extern "C" const bool kvorixSafeRemainderInstalled = [] {
    setFirebirdStatementRewrite(&withSafeRemainders);
    return true;
}();
