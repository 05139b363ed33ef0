/*
 * Turns the ":name" marks of a statement into "?" places and keeps the list of values that goes
 * with them. parseSQL finds its names through toPositional, so both agree on what counts as a
 * parameter. Names compare without regard to case: "a = :x OR b = :X" gives two "?" and the names
 * x and X, but one parameter, x.
 */
#include "TParameters.h"

TParameter *TParameters::findParam(const QString &name)
{
    for (auto &p : m_items)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParameter *TParameters::findParam(const QString &name) const
{
    return const_cast<TParameters *>(this)->findParam(name);
}

TParameter &TParameters::paramByName(const QString &name)
{
    if (TParameter *p = findParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// Adds without looking for the name first; of two equal names findParam gives the earlier. The
// reference points into m_items, so the next addition may invalidate it.
TParameter &TParameters::addParameter(const QString &name, TFieldType type, TParameterDirection dir, int size)
{
    TParameter p;
    p.name = name;
    p.dataType = type;
    p.direction = dir;
    p.size = size;
    m_items.push_back(p);
    return m_items.back();
}

static bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QString TParameters::toPositional(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote needs no case of its own: 'it''s' is copied as two strings side by side.
        // An unclosed one runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = sql.indexOf(close, i + 1);
            j = j < 0 ? n : j + 1;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1])
                   && (i == 0 || (sql[i - 1] != QLatin1Char(':') && !isNameChar(sql[i - 1])))) {
            // Neither colon of "a::int" gets here, nor the one in "a:b", as a name character
            // stands before it.
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void TParameters::parseSQL(const QString &sql)
{
    QStringList names;
    toPositional(sql, &names);
    std::vector<TParameter> items;
    for (const QString &name : std::as_const(names)) {
        bool seen = false;
        for (const auto &p : items)
            seen = seen || p.name.compare(name, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        if (TParameter *old = findParam(name)) {
            // The old entry is copied whole, so it keeps its former spelling of the name too.
            items.push_back(*old);
        } else {
            TParameter p;
            p.name = name;
            items.push_back(p);
        }
    }
    // Replaced only now, since findParam above still searches the old list.
    m_items = std::move(items);
}
