#pragma once
// An ADO-style connection string: "Key=Value;Key=Value", keys without regard to
// case, values optionally in double quotes. Unquoted values are read without
// the blanks around them; toString() quotes every value that would not read
// back as it is (";", a quote, blanks at either end: a password " x").

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TConnectionString {
public:
    TConnectionString() = default;
    explicit TConnectionString(const QString &text);

    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    // The keys, in the order they are written.
    QStringList keys() const;
    // Whether a key holds a password ("Password", "PWD", "Jet OLEDB:Database Password" ...).
    static bool isPasswordKey(const QString &key);
    void setValue(const QString &key, const QString &value);
    QString toString() const;
    // The text with the values of its password entries removed, for messages.
    QString toDisplayString() const;

    QString provider() const { return value(QStringLiteral("Provider")); }
    // The Qt driver the provider stands for: QSQLITE, QIBASE, QODBC, or empty.
    QString driverName() const;

private:
    QList<QPair<QString, QString>> m_items;
};

// The connection string with the values of its password entries removed (also
// quoted or braced values holding ";"), the rest as written: fit to be shown or logged.
QString connectionStringForDisplay(const QString &connectionString);
