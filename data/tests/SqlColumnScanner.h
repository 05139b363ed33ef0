#pragma once
// Finds the column names that the program's SQL texts use and reports those the
// structure definition does not know: columns qualified by a table or by an
// alias of one, the column lists of inserts, the assignments of updates and the
// tables named after FROM, JOIN, INTO and UPDATE.

#include <QRegularExpression>
#include <QStringList>

class TDBStructure;

class SqlColumnScanner {
public:
    explicit SqlColumnScanner(const TDBStructure &structure);

    // The string literals of a C++ source, joined by the character 0x01.
    static QString stringLiterals(const QString &source);
    // The faults found in one file's SQL text (its literals joined).
    QStringList problems(const QString &sqlText) const;

private:
    bool hasColumn(const QString &table, const QString &column) const;
    bool anyTableHasColumn(const QString &column) const;
    static bool isKeyword(const QString &word);
    static bool isForeignTable(const QString &word);

    const TDBStructure &m_structure;
    QStringList m_tables;
};
