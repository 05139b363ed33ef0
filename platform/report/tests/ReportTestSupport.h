#pragma once
// What the report tests share: rows held in memory as a data source, and
// short ways to build templates.

#include "TBandReport.h"
#include "TReportDataSource.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Rows in memory: the field names and one list of values per row.
class TTableReportSource : public TReportDataSource {
public:
    TTableReportSource(QString name, QStringList fields, std::vector<std::vector<TScriptValue>> rows = {})
        : m_name(std::move(name)), m_fields(std::move(fields)), m_rows(std::move(rows))
    {
    }
    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    int fieldIndex(const QString &field) const override
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Past the end, the last row's values.
    TScriptValue value(int field) const override
    {
        return m_rows.at(size_t(qMin(m_row, int(m_rows.size()) - 1))).at(size_t(field));
    }
    void first() override { m_row = 0; }
    void next() override { m_row = qMin(m_row + 1, int(m_rows.size())); }
    void prior() override { m_row = qMax(0, m_row - 1); }
    bool eof() const override { return m_row >= int(m_rows.size()); }
    void addRow(std::vector<TScriptValue> row) { m_rows.push_back(std::move(row)); }
    int row() const { return m_row; }

private:
    QString m_name;
    QStringList m_fields;
    std::vector<std::vector<TScriptValue>> m_rows;
    int m_row = 0;
};

// A memo at (left, top) of the size, with the text.
TReportMemo &addMemo(TReportBand &band, const QString &name, const QString &text, double left = 0, double top = 0,
                     double width = 100, double height = 20);
// A one-page A4 report with 10 mm margins.
std::unique_ptr<TBandReport> newReport(const QString &name = QStringLiteral("Test"));

// The texts of a page, in order.
QStringList pageTexts(const class TPreparedReport &report, int page);
// The text of the report written as a PDF, as pdftotext reads it (its layout
// kept, pages apart by form feeds).
QString pdfText(const class TPreparedReport &report);
