#pragma once
// The driver parameter text as the editors read and write it: lines of a name,
// "=" and a value. Lines come in separated by CR, LF or CR LF; a name is
// everything before the first "=" and is compared without regard to case.
// Written back, the list holds only what an editor put into it, in its order,
// every line followed by CR LF; a key whose value is empty is not written.

#include <QString>
#include <QStringList>

namespace kvorix::editors {

class ParameterList {
public:
    ParameterList() = default;
    static ParameterList fromText(const QString &text);

    // The value of the first line of that name; empty when there is none.
    QString value(const QString &name) const;
    bool contains(const QString &name) const;

    void clear() { m_lines.clear(); }
    // Appends name=value; an empty value appends nothing.
    void add(const QString &name, const QString &value);
    void addFlag(const QString &name, bool value);

    const QStringList &lines() const { return m_lines; }
    QString text() const;

private:
    QStringList m_lines;
};

// Whether the value is one of the words (compared without regard to case).
bool isOneOfWords(const QString &value, std::initializer_list<const char *> words);
// "TRUE", "ANO" or "YES".
bool isYesWord(const QString &value);
// "FALSE", "NE" or "NO".
bool isNoWord(const QString &value);

} // namespace kvorix::editors
