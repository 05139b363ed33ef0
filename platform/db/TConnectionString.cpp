/*
 * Turns a connection string of "key=value" pairs joined by ";" into an ordered list, and the list
 * back into text. The constructor feeds each pair through setValue(), so parsing and later changes
 * follow the same rule: keys match without regard to case and keep their first place and spelling.
 * toString() quotes values so that the constructor reads them back unchanged. The display form
 * works on raw text instead of the list, which lets it take a string that was never parsed.
 */
#include "TConnectionString.h"

TConnectionString::TConnectionString(const QString &text)
{
    // Values may be double-quoted so that they can hold ";".
    int i = 0;
    const int n = text.size();
    while (i < n) {
        int eq = text.indexOf(QLatin1Char('='), i);
        // A rest without "=" holds no pair, so a trailing ";" or blanks end the loop here.
        if (eq < 0)
            break;
        QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        // Blanks go first so that a quote behind them is still recognised; otherwise the value
        // would be cut at a ";" inside the quotes.
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // A doubled quote stands for one quote in the value: "a""b" yields a"b. A
                    // value whose closing quote is missing runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Text between the closing quote and the next ";" is dropped.
            int semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            int semi = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // A key given twice keeps the later value, in the place of the first.
        if (!key.isEmpty())
            setValue(key, value);
    }
}

QString TConnectionString::value(const QString &key) const
{
    for (const auto &item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return item.second;
    // A missing key and an empty value look alike here; contains() tells them apart.
    return {};
}

bool TConnectionString::contains(const QString &key) const
{
    for (const auto &item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TConnectionString::setValue(const QString &key, const QString &value)
{
    for (auto &item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    m_items.append({key, value});
}

// A value goes in double quotes when it would not read back as it is: one with
// ";" or a quote, and one with blanks at either end, which reading trims.
static QString quoted(const QString &v)
{
    const bool blankAtAnEnd = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace());
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) && !blankAtAnEnd)
        return v;
    QString q = v;
    // Doubling undoes what the constructor folds: a"b;c is written as "a""b;c".
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString TConnectionString::toString() const
{
    QStringList parts;
    for (const auto &item : m_items)
        parts << item.first + QLatin1Char('=') + quoted(item.second);
    return parts.join(QLatin1Char(';'));
}

QString TConnectionString::toDisplayString() const
{
    return connectionStringForDisplay(toString());
}

QString TConnectionString::driverName() const
{
    const QString p = provider();
    // Matching a part of the name also accepts providers with a version suffix, such as SQLNCLI11.
    // An unrecognised provider gives an empty driver name.
    auto has = [&](const char *s) { return p.contains(QLatin1String(s), Qt::CaseInsensitive); };
    if (has("SQLite"))
        return QStringLiteral("QSQLITE");
    if (has("Firebird") || has("IBProvider") || has("IBOLE") || has("sibprovider") || has("Interbase"))
        return QStringLiteral("QIBASE");
    if (has("SQLOLEDB") || has("MSOLEDBSQL") || has("SQLNCLI") || has("MSDASQL"))
        return QStringLiteral("QODBC");
    return {};
}

QStringList TConnectionString::keys() const
{
    QStringList keys;
    for (const auto &item : m_items)
        keys << item.first;
    return keys;
}

bool TConnectionString::isPasswordKey(const QString &key)
{
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive)
           || key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0;
}

// Empties password values and copies the rest as it stands: "Password=abc;User=x" becomes
// "Password=;User=x".
QString connectionStringForDisplay(const QString &connectionString)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = connectionString.size();
    while (i < n) {
        qsizetype end = connectionString.indexOf(u';', i);
        if (end < 0)
            end = n;
        const qsizetype eq = connectionString.indexOf(u'=', i);
        // An "=" beyond this piece's end belongs to a later pair, so the piece has no key.
        if (eq < 0 || eq > end || !TConnectionString::isPasswordKey(connectionString.mid(i, eq - i).trimmed())) {
            out += QStringView(connectionString).mid(i, end - i);
        } else {
            out += QStringView(connectionString).mid(i, eq + 1 - i);
            // A quoted or braced value may hold ";": skip to its closing mark.
            qsizetype v = eq + 1;
            while (v < n && connectionString[v] == u' ')
                ++v;
            if (v < n) {
                const QChar open = connectionString[v];
                const QChar close = open == u'{' ? u'}' : open;
                if (open == u'\'' || open == u'"' || open == u'{') {
                    qsizetype c = connectionString.indexOf(close, v + 1);
                    // A doubled quote is part of the value, so the search resumes behind the pair.
                    while (c >= 0 && close != u'}' && c + 1 < n && connectionString[c + 1] == close)
                        c = connectionString.indexOf(close, c + 2);
                    // Without a closing mark the whole rest counts as the value and is left out.
                    if (c < 0)
                        c = n - 1;
                    end = connectionString.indexOf(u';', c + 1);
                    if (end < 0)
                        end = n;
                }
            }
        }
        if (end < n)
            out += u';';
        i = end + 1;
    }
    return out;
}
