/*
 * Keeps parameter text as a list of raw lines, searched by name and joined again on output. Lines
 * read by fromText() stay in the list until clear(), and text() writes them too.
 */
#include "ParameterList.h"

#include "TAbstractTerminalAPI.h"

namespace kvorix::editors {

using driver::TAbstractTerminalAPI;

ParameterList ParameterList::fromText(const QString &text)
{
    ParameterList list;
    list.m_lines = TAbstractTerminalAPI::splitParams(text);
    return list;
}

QString ParameterList::value(const QString &name) const
{
    // A null result means that no line has the name. It becomes an empty text here, while
    // contains() relies on the difference.
    const QString v = TAbstractTerminalAPI::paramValue(name, m_lines);
    return v.isNull() ? QString(QLatin1String("")) : v;
}

bool ParameterList::contains(const QString &name) const { return !TAbstractTerminalAPI::paramValue(name, m_lines).isNull(); }

void ParameterList::add(const QString &name, const QString &value)
{
    if (!value.isEmpty())
        m_lines << name + u'=' + value;
}

void ParameterList::addFlag(const QString &name, bool value)
{
    add(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QString ParameterList::text() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool isOneOfWords(const QString &value, std::initializer_list<const char *> words)
{
    // The whole value must match: "Yes" is accepted, "yes " with a space is not.
    for (const char *word : words)
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isYesWord(const QString &value) { return isOneOfWords(value, {"TRUE", "ANO", "YES"}); }

// Not the opposite of isYesWord(): a value such as "1" is neither.
bool isNoWord(const QString &value) { return isOneOfWords(value, {"FALSE", "NE", "NO"}); }

} // namespace kvorix::editors
