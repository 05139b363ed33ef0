#include "TStringList.h"
#include "OpenDatabaseFiles.h"

#include "AnsiCodePage.h"
#include "ScriptTextOrder.h"
#include "TGException.h"
#include "UserFileReading.h"
#include "WholeSaveFile.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

int TStringList::compare(const QString &a, const QString &b) const
{
    // As the platform's CompareStrings: AnsiCompareStr or AnsiCompareText.
    return m_caseSensitive ? kvorix::script::ansiCompareStr(a, b) : kvorix::script::ansiCompareText(a, b);
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::changed()
{
    if (onChange)
        onChange();
}

QString TStringList::get(int index) const
{
    checkIndex(index);
    return m_items.at(index);
}

void TStringList::put(int index, const QString &s)
{
    if (m_sorted)
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index);
    m_items[index] = s;
    changed();
}

int TStringList::add(const QString &s)
{
    int at = count();
    if (m_sorted) {
        if (find(s, at)) {
            if (m_duplicates == Duplicates::Ignore)
                return at;
            if (m_duplicates == Duplicates::Error)
                throw EListError(QStringLiteral("String list does not allow duplicates"));
        }
    }
    m_items.insert(at, s);
    changed();
    return at;
}

void TStringList::insert(int index, const QString &s)
{
    if (m_sorted)
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
    if (index < 0 || index > count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(index, s);
    changed();
}

void TStringList::remove(int index)
{
    checkIndex(index);
    m_items.removeAt(index);
    changed();
}

void TStringList::clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    changed();
}

void TStringList::exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    m_items.swapItemsAt(a, b);
    changed();
}

int TStringList::indexOf(const QString &s) const
{
    if (m_sorted) {
        int at = 0;
        return find(s, at) ? at : -1;
    }
    for (int i = 0; i < count(); ++i)
        if (compare(m_items.at(i), s) == 0)
            return i;
    return -1;
}

bool TStringList::find(const QString &s, int &index) const
{
    int low = 0, high = count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = compare(m_items.at(mid), s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != Duplicates::Accept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::sort()
{
    std::stable_sort(m_items.begin(), m_items.end(), [this](const QString &a, const QString &b) { return compare(a, b) < 0; });
    changed();
}

void TStringList::setSorted(bool sorted)
{
    if (sorted && !m_sorted) {
        m_sorted = true;
        sort();
    }
    m_sorted = sorted;
}

void TStringList::setCaseSensitive(bool on)
{
    m_caseSensitive = on;
    if (m_sorted)
        sort();
}

void TStringList::addStrings(const TStringList &other)
{
    const QStringList copy = other.m_items;
    for (const QString &s : copy)
        add(s);
}

void TStringList::assign(const TStringList &other)
{
    if (&other == this)
        return;
    m_items.clear();
    addStrings(other);
    if (other.m_items.isEmpty())
        changed();
}

QString TStringList::text() const
{
    QString out;
    for (const QString &s : m_items) {
        out += s;
        out += u'\n';
    }
    return out;
}

void TStringList::setText(const QString &text)
{
    m_items.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            m_items << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        m_items << text.mid(start);
    if (m_sorted)
        std::stable_sort(m_items.begin(), m_items.end(), [this](const QString &a, const QString &b) { return compare(a, b) < 0; });
    changed();
}

QString TStringList::delimited(QChar delimiter, QChar quote, bool strict) const
{
    if (count() == 1 && m_items.at(0).isEmpty())
        return QString(quote) + quote;
    QStringList parts;
    for (const QString &s : m_items) {
        bool needsQuote = s.contains(quote) || s.contains(delimiter);
        if (!strict)
            for (const QChar c : s)
                if (c.unicode() <= 32)
                    needsQuote = true;
        if (needsQuote) {
            QString q = s;
            q.replace(quote, QString(quote) + quote);
            parts << QString(quote) + q + quote;
        } else {
            parts << s;
        }
    }
    return parts.join(delimiter);
}

void TStringList::setDelimited(const QString &text, QChar delimiter, QChar quote, bool strict)
{
    m_items.clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isSpace = [&](QChar c) { return !strict && c.unicode() <= 32 && c.unicode() > 0; };
    while (i < n && isSpace(text.at(i)))
        ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == quote) {
            ++i;
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != delimiter && !isSpace(text.at(i)))
                item += text.at(i++);
        }
        m_items << item;
        while (i < n && isSpace(text.at(i)))
            ++i;
        if (i < n && text.at(i) == delimiter) {
            ++i;
            while (i < n && isSpace(text.at(i)))
                ++i;
            if (i >= n)
                m_items << QString();
        }
    }
    if (m_sorted)
        std::stable_sort(m_items.begin(), m_items.end(), [this](const QString &a, const QString &b) { return compare(a, b) < 0; });
    changed();
}

QString TStringList::commaText() const
{
    return delimited(u',', u'"', false);
}

void TStringList::setCommaText(const QString &text)
{
    setDelimited(text, u',', u'"', false);
}

QString TStringList::delimitedText() const
{
    return delimited(m_delimiter, m_quoteChar, m_strictDelimiter);
}

void TStringList::setDelimitedText(const QString &text)
{
    setDelimited(text, m_delimiter, m_quoteChar, m_strictDelimiter);
}

QString TStringList::name(int index) const
{
    const QString s = get(index);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.left(eq);
}

QString TStringList::valueFromIndex(int index) const
{
    const QString s = get(index);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.mid(eq + 1);
}

void TStringList::setValueFromIndex(int index, const QString &value)
{
    const QString n = name(index);
    if (value.isEmpty())
        remove(index);
    else
        put(index, n + u'=' + value);
}

int TStringList::indexOfName(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        const QString &s = m_items.at(i);
        const qsizetype eq = s.indexOf(u'=');
        if (eq >= 0 && compare(s.left(eq), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::value(const QString &name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : valueFromIndex(i);
}

void TStringList::setValue(const QString &name, const QString &value)
{
    const int i = indexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            remove(i);
        return;
    }
    if (i < 0) {
        add(name + u'=' + value);
        return;
    }
    m_items[i] = name + u'=' + value;
    changed();
}

void TStringList::loadFromFile(const QString &fileName)
{
    QByteArray bytes;
    try {
        bytes = readUserFile(fileName);
    } catch (const TGException &e) {
        throw EReadError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, e.message()));
    }
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    if (utf8.hasError())
        text = fromAnsi(bytes);
    setText(text);
}

void TStringList::saveToFile(const QString &fileName) const
{
    // The file is replaced whole or not at all.
    OpenDatabaseFiles::refuse(fileName);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = text().toUtf8();
    if (f.write(bytes) != bytes.size() || !commitWhole(f).isEmpty())
        throw EWriteError(QStringLiteral("Stream write error"));
}
