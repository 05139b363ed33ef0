/*
 * Keeps an ordered list of text lines for scripts and converts it to and from plain text,
 * delimited text, name=value pairs and files. On a sorted list, add and indexOf rely on the binary
 * search in find, which holds only while the lines stand in the order compare gives. Whole-list
 * loads build their result aside, swap it in, sort if needed and then notify once through changed.
 * Long loops call scriptWorkStep, and large results are announced to reserveScriptBytes before
 * they are made.
 */
#include "TStringList.h"
#include "OpenDatabaseFiles.h"

#include "AnsiCodePage.h"
#include "ScriptMemory.h"
#include "ScriptTextOrder.h"
#include "TGException.h"
#include "UserFileReading.h"
#include "WholeSaveFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

using kvorix::script::reserveScriptBytes;
using kvorix::script::scriptWorkStep;

namespace {
// What a line of a list takes beside its characters: its place in the list,
// the text's header and the allocator's share.
constexpr qint64 kLineBytes = qint64(sizeof(QString)) + 32;
} // namespace

// Searching, sorting and name look-up share this one order, so case sensitivity affects them
// alike.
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

// A sorted list refuses a replacement by position, because the new text could break the order find
// depends on.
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
    // An unsorted list appends and takes duplicates whatever m_duplicates says. On a sorted one,
    // find replaces this with the insertion point.
    int at = count();
    if (m_sorted) {
        if (find(s, at)) {
            // The index of the line already present is returned, and onChange is not called
            // because nothing was altered.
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
    // An index equal to count() is valid here, unlike in checkIndex, and appends.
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

// Gives the first match, or -1. With sorting on, the binary search replaces the walk.
int TStringList::indexOf(const QString &s) const
{
    if (m_sorted) {
        int at = 0;
        return find(s, at) ? at : -1;
    }
    for (int i = 0; i < count(); ++i) {
        scriptWorkStep();
        if (compare(m_items.at(i), s) == 0)
            return i;
    }
    return -1;
}

// Sets index to the match or, if there is none, to the place where s belongs: "b" in a, c gives 1
// and false. The list must be in compare order.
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
                // When duplicates are not accepted, one match is enough: low = mid with high = mid
                // - 1 ends the loop. Otherwise the search goes on to the left, so "b" in a, b, b,
                // c gives 1, the first of the equals.
                if (m_duplicates != Duplicates::Accept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

// Does not notify, so that setText and setDelimited can sort and still report a single change. The
// sort is stable: lines that differ only in case keep their order when case is ignored.
void TStringList::sortItems()
{
    // A copy is sorted (its lines shared with the list's): a sort a stop
    // ends leaves the list as it was.
    reserveScriptBytes(qint64(m_items.size()) * qint64(sizeof(QString)) * 2);
    QStringList sorted = m_items;
    std::stable_sort(sorted.begin(), sorted.end(), [this](const QString &a, const QString &b) {
        scriptWorkStep();
        return compare(a, b) < 0;
    });
    m_items.swap(sorted);
}

void TStringList::sort()
{
    sortItems();
    changed();
}

// Switching on sorts the lines but keeps existing duplicates; switching off leaves them where they
// are. The flag is set before sort() so that an onChange handler already sees a sorted list.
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
    // The other comparison can order the same lines differently, and find would then miss lines
    // that are present.
    if (m_sorted)
        sort();
}

void TStringList::addStrings(const TStringList &other)
{
    // The copy keeps the loop valid when a list is added to itself, since add alters m_items.
    // Lines go through add, so sorting and duplicate rules apply and onChange runs for each line
    // inserted.
    const QStringList copy = other.m_items;
    reserveScriptBytes(qint64(copy.size()) * kLineBytes);
    for (const QString &s : copy) {
        scriptWorkStep();
        add(s);
    }
}

void TStringList::assign(const TStringList &other)
{
    // Clearing first would otherwise empty the source too.
    if (&other == this)
        return;
    m_items.clear();
    addStrings(other);
    // addStrings reports nothing for an empty source, so the clearing is reported here.
    if (other.m_items.isEmpty())
        changed();
}

// A line feed follows each line, the last included, so the lines a and bc take 2 + 3 = 5
// characters, or 10 bytes in UTF-16.
QString TStringList::text() const
{
    // The whole text's length first: one past the limit is refused before
    // any of it is made.
    qint64 length = 0;
    for (const QString &s : m_items) {
        scriptWorkStep();
        length += s.size() + 1;
    }
    reserveScriptBytes(length * 2);
    QString out;
    out.reserve(qsizetype(length));
    for (const QString &s : m_items) {
        scriptWorkStep();
        out += s;
        out += u'\n';
    }
    return out;
}

namespace {

// The lines of a text: where each begins and how long it is. Nothing else.
template <class F>
void forEachLine(const QString &text, F &&line)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if ((i & 1023) == 0)
            scriptWorkStep();
        const QChar c = p[i];
        if (c == u'\r' || c == u'\n') {
            line(start, i - start);
            // A carriage return and line feed pair is one line end: in "a\r\nb" the lines are (0,
            // 1) and (3, 1).
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A final line end opens no further line: "a\n" is one line and "a\n\n" is two, which matches
    // what text() writes.
    if (start < n)
        line(start, n - start);
}

} // namespace

void TStringList::setText(const QString &text)
{
    // The lines are counted first and their memory weighed before any is made.
    qint64 lines = 0;
    forEachLine(text, [&lines](qsizetype, qsizetype) { ++lines; });
    reserveScriptBytes(lines * kLineBytes + qint64(text.size()) * 2);
    QStringList items;
    items.reserve(qsizetype(lines));
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        scriptWorkStep();
        items << text.mid(start, length);
    });
    m_items.swap(items);
    // The duplicate setting is not consulted here; repeated lines stay in a sorted list.
    if (m_sorted)
        sortItems();
    changed();
}

namespace {

// Whether a line goes out in quotes in a delimited text.
bool needsQuotes(const QString &s, QChar delimiter, QChar quote, bool strict)
{
    if (s.contains(quote) || s.contains(delimiter))
        return true;
    // Outside strict mode setDelimited also splits at blanks and control characters, so a line
    // holding one must be quoted to come back whole.
    if (!strict)
        for (const QChar c : s)
            if (c.unicode() <= 32)
                return true;
    return false;
}

} // namespace

QString TStringList::delimited(QChar delimiter, QChar quote, bool strict) const
{
    // A single empty line is written as a pair of quotes to tell it from an empty list, which
    // gives empty text.
    if (count() == 1 && m_items.at(0).isEmpty())
        return QString(quote) + quote;
    // The text's length first, and its parts' with it: weighed before any of
    // it is made.
    qint64 length = 0;
    for (const QString &s : m_items) {
        scriptWorkStep();
        // Quoting adds two quotes and doubles those inside: a"b counts 3 + 1 + (1 + 2) = 7, which
        // is six characters written plus a delimiter.
        length += s.size() + 1 + (needsQuotes(s, delimiter, quote, strict) ? s.count(quote) + 2 : 0);
    }
    // Two bytes for a character, and twice over because the parts and the joined text exist at the
    // same time.
    reserveScriptBytes(length * 2 * 2 + qint64(count()) * kLineBytes);
    QStringList parts;
    for (const QString &s : m_items) {
        scriptWorkStep();
        if (needsQuotes(s, delimiter, quote, strict)) {
            QString q = s;
            q.replace(quote, QString(quote) + quote);
            parts << QString(quote) + q + quote;
        } else {
            parts << s;
        }
    }
    return parts.join(delimiter);
}

// Outside strict mode blanks separate items as well as the delimiter does, so "a b,c" gives a, b
// and c. Empty text gives no items, while two delimiters in a row enclose an empty one.
void TStringList::setDelimited(const QString &text, QChar delimiter, QChar quote, bool strict)
{
    // The items are weighed as they come, a megabyte at a time ahead.
    constexpr qint64 kAhead = 1 << 20;
    qint64 ahead = 0;
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isSpace = [&](QChar c) { return !strict && c.unicode() <= 32 && c.unicode() > 0; };
    while (i < n && isSpace(text.at(i)))
        ++i;
    while (i < n) {
        scriptWorkStep();
        if (ahead <= 0) {
            reserveScriptBytes(kAhead);
            ahead = kAhead;
        }
        const qsizetype itemStart = i;
        QString item;
        if (text.at(i) == quote) {
            ++i;
            while (i < n) {
                if (text.at(i) == quote) {
                    // A doubled quote inside quotes stands for one quote character; a single one
                    // closes the item. If none closes it, the item runs to the end of the text.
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
        items << item;
        ahead -= kLineBytes + 2 * (i - itemStart);
        while (i < n && isSpace(text.at(i)))
            ++i;
        if (i < n && text.at(i) == delimiter) {
            ++i;
            while (i < n && isSpace(text.at(i)))
                ++i;
            // A delimiter at the very end announces one more, empty item: "a," gives a and an
            // empty line. The outer loop would stop before adding it.
            if (i >= n)
                items << QString();
        }
    }
    m_items.swap(items);
    if (m_sorted)
        sortItems();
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

// Splits at the first equals sign, as valueFromIndex does: "a=b=c" has the name a and the value
// b=c. A line without one has an empty name.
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

// An empty value deletes the line. Other values go through put, which a sorted list refuses.
void TStringList::setValueFromIndex(int index, const QString &value)
{
    const QString n = name(index);
    if (value.isEmpty())
        remove(index);
    else
        put(index, n + u'=' + value);
}

// Walks the lines even when the list is sorted, because the order is that of whole lines, not of
// names. Lines without an equals sign do not match, even for an empty name.
int TStringList::indexOfName(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        scriptWorkStep();
        const QString &s = m_items.at(i);
        const qsizetype eq = s.indexOf(u'=');
        if (eq >= 0 && compare(s.left(eq), name) == 0)
            return i;
    }
    return -1;
}

// Empty text means a missing name or an empty value; indexOfName tells the two apart.
QString TStringList::value(const QString &name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : valueFromIndex(i);
}

void TStringList::setValue(const QString &name, const QString &value)
{
    const int i = indexOfName(name);
    // Setting an empty value removes the pair, and does nothing if the name is absent.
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
    // The file and its text are weighed before the file is read (its lines
    // when it is split).
    reserveScriptBytes(QFileInfo(fileName).size() * 3);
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
    // The decoding happens in this assignment, so hasError can be asked only after it. Bytes that
    // are not valid UTF-8 are then read again in the ANSI code page.
    text = utf8.decode(bytes);
    if (utf8.hasError())
        text = fromAnsi(bytes);
    setText(text);
}

void TStringList::saveToFile(const QString &fileName) const
{
    // The file is replaced whole or not at all.
    OpenDatabaseFiles::refuse(fileName);
    // QSaveFile writes beside the target and replaces it on commit, so leaving by an exception
    // keeps the old file. A short write skips the commit.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = text().toUtf8();
    if (f.write(bytes) != bytes.size() || !commitWhole(f).isEmpty())
        throw EWriteError(QStringLiteral("Stream write error"));
}
