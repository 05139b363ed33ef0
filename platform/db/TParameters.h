#pragma once
// Named parameters of a statement (":name" in its text) and their values.

#include "TDbTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct TParameter {
    QString name;
    TFieldType dataType = TFieldType::Unknown;
    TParameterDirection direction = TParameterDirection::Input;
    int size = 0;
    int precision = 0;
    int numericScale = 0;
    QVariant value;

    void setValue(const QVariant &v) { value = v; }
    bool isNull() const { return value.isNull(); }
};

class TParameters {
public:
    int count() const { return int(m_items.size()); }
    TParameter &operator[](int i) { return m_items.at(size_t(i)); }
    const TParameter &operator[](int i) const { return m_items.at(size_t(i)); }
    TParameter *findParam(const QString &name);
    const TParameter *findParam(const QString &name) const;
    // Raises EDatabaseError when there is no parameter of the name.
    TParameter &paramByName(const QString &name);
    TParameter &addParameter(const QString &name, TFieldType type = TFieldType::Unknown,
                             TParameterDirection dir = TParameterDirection::Input, int size = 0);
    void clear() { m_items.clear(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Replaces the list by the parameters named in the text, keeping the type
    // and value of those that were there before.
    void parseSQL(const QString &sql);

    // The text with each ":name" replaced by "?" and the names in order of use;
    // quoted strings, quoted names and comments are left as they are.
    static QString toPositional(const QString &sql, QStringList *names);

private:
    std::vector<TParameter> m_items;
};
