#pragma once
// The string list scripts know: lines with an optional sorted order and a rule
// for duplicates, "name=value" pairs, the whole as text (one line each) or as
// delimited text ("a,b,"c d""), loaded from and saved to files. Positions count
// from 0; a position outside the list raises EListError "List index out of
// bounds (%d)". Lines compare in the order of the language, without regard to
// case unless caseSensitive is set (ScriptTextOrder.h).

#include <QString>
#include <QStringList>
#include <functional>

class TStringList {
public:
    enum class Duplicates { Ignore, Accept, Error };

    int count() const { return int(m_items.size()); }
    QString get(int index) const;
    void put(int index, const QString &s);
    int add(const QString &s);
    void insert(int index, const QString &s);
    void remove(int index);
    void clear();
    void exchange(int a, int b);
    int indexOf(const QString &s) const;
    // With a sorted list: the position of s or where it would go; true when found.
    bool find(const QString &s, int &index) const;
    void sort();
    void addStrings(const TStringList &other);
    void assign(const TStringList &other);

    bool sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    Duplicates duplicates() const { return m_duplicates; }
    void setDuplicates(Duplicates d) { m_duplicates = d; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on);

    // Lines joined by a line break after each; setting splits at CR LF, LF or CR.
    QString text() const;
    void setText(const QString &text);
    QString commaText() const;
    void setCommaText(const QString &text);
    QChar delimiter() const { return m_delimiter; }
    void setDelimiter(QChar c) { m_delimiter = c; }
    QChar quoteChar() const { return m_quoteChar; }
    void setQuoteChar(QChar c) { m_quoteChar = c; }
    bool strictDelimiter() const { return m_strictDelimiter; }
    void setStrictDelimiter(bool on) { m_strictDelimiter = on; }
    QString delimitedText() const;
    void setDelimitedText(const QString &text);

    // "name=value" lines.
    QString name(int index) const;
    QString valueFromIndex(int index) const;
    void setValueFromIndex(int index, const QString &value);
    int indexOfName(const QString &name) const;
    QString value(const QString &name) const;
    // An empty value removes the line, as the platform does.
    void setValue(const QString &name, const QString &value);

    // UTF-8 (with or without its mark); a file that is not UTF-8 is read in the ANSI code page.
    void loadFromFile(const QString &fileName);
    void saveToFile(const QString &fileName) const;

    const QStringList &items() const { return m_items; }
    // Called after every change (a query's SQL follows its list).
    std::function<void()> onChange;

private:
    int compare(const QString &a, const QString &b) const;
    void sortItems();
    void checkIndex(int index) const;
    void changed();
    QString delimited(QChar delimiter, QChar quote, bool strict) const;
    void setDelimited(const QString &text, QChar delimiter, QChar quote, bool strict);

    QStringList m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    Duplicates m_duplicates = Duplicates::Ignore;
    QChar m_delimiter = u',';
    QChar m_quoteChar = u'"';
    bool m_strictDelimiter = false;
};
