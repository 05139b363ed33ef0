#pragma once
// The filter panel of the two log windows without its widgets: which filters
// each window has, where their switches and values are kept in the window's
// settings, the distinct values each list offers, and the condition of the
// filters that are on. Values never become SQL text: the condition names
// parameters (":LogFilter_<key>") whose values bindValues gives the window's
// query, so a value with apostrophes, comment marks or semicolons is matched
// as the value it is.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

class TConnection;
class TGConfigurationContainer;
class TParameters;

enum class TLogKind { EventLog, ChangeLog };

struct TLogFilterDefinition {
    QString caption;   // of the toggle button
    QString hint;
    QString column;    // empty for the date
    QString switchKey; // Boolean in the settings
    QString valueKey;  // String in the settings; empty for the date
    bool isDate() const { return column.isEmpty(); }
};

class TLogFilters {
public:
    explicit TLogFilters(TLogKind kind);

    TLogKind kind() const { return m_kind; }
    // "SYS_LOG" or "SYS_DB_LOG".
    QString table() const;
    const std::vector<TLogFilterDefinition> &definitions() const;
    int count() const { return int(definitions().size()); }

    bool isOn(int filter) const { return m_on.at(size_t(filter)); }
    void setOn(int filter, bool on) { m_on.at(size_t(filter)) = on; }
    QString value(int filter) const { return m_values.at(filter); }
    void setValue(int filter, const QString &value) { m_values[filter] = value; }
    // The day of the date filter (today at first; never stored).
    QDate date() const { return m_date; }
    void setDate(const QDate &date) { m_date = date; }

    // Switches and values from and to the window's settings (false and empty
    // when absent; a switch off and an empty value are not stored).
    void load(const TGConfigurationContainer &settings);
    void store(TGConfigurationContainer &settings) const;

    // The conditions of the filters that are on, in their order, each in
    // parentheses and joined by " and "; empty when none is on.
    QString condition() const;
    // Gives the query's parameters of the condition their values.
    void bindValues(TParameters &parameters) const;
    static QString parameterName(const TLogFilterDefinition &definition, int part = 0);

    // The distinct values of a filter's column over the whole table, trimmed
    // and in the column's order; the date filter has none.
    QStringList distinctValues(TConnection &connection, int filter) const;

private:
    TLogKind m_kind;
    std::vector<bool> m_on;
    QStringList m_values;
    QDate m_date;
};
