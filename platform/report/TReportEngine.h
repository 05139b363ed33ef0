#pragma once
// The engine that prepares a band report: it runs the report's script, walks
// the rows of its data sets, prints the bands where they belong (titles,
// headers and footers of pages, columns and groups, a data band per row,
// totals) and breaks pages and page columns, giving a TPreparedReport of
// positioned items with every expression replaced by its value.
//
//   TReportEngine engine(report);
//   engine.addDataSource(&mainRows);          // "MainDataSet"
//   auto prepared = engine.prepare();         // raises EReportError
//
// The engine works on its own copy of the template, so a script that changes
// objects while the report runs leaves the template as it was. The report's
// own queries run on the connection given with setConnection, which callers
// open read-only (a template is code that other users wrote).

#include "ReportExpression.h"
#include "TBandReport.h"
#include "TPreparedReport.h"
#include "TReportDataSource.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <atomic>
#include <functional>
#include <memory>

class TConnection;
class TScriptEngine;
class TScriptUnit;

KVORIX_EXCEPTION(EReportError, TGException)
// The preparation stopped at the user's Storno (cancelledMessage()).
class EReportCancelled : public EReportError, public TCancelledByUser {
public:
    using EReportError::EReportError;
};

class TReportEngine : public TExpressionScope {
public:
    explicit TReportEngine(const TBandReport &report);
    ~TReportEngine() override;
    TReportEngine(const TReportEngine &) = delete;
    TReportEngine &operator=(const TReportEngine &) = delete;

    // A data set the report reads under its name (borrowed).
    void addDataSource(TReportDataSource *source);
    // A picture the report's picture objects name (the firm's logo).
    void setPicture(const QString &name, const QByteArray &data);
    // The connection on which the report's own queries run (borrowed).
    void setConnection(TConnection *connection);
    // The fields of the report's own queries that the user may read; the
    // others give no value.
    void setFieldReadRight(TFieldReadRight readable);
    // The names scripts and expressions see besides the report's own: the
    // libraries of the program (the global unit when none is set).
    void setScriptUnit(TScriptUnit *unit);
    // Whether the report's script may reach past the report's data: open
    // connections, queries and tables of its own, run SQL commands and
    // programs, read files (TScriptEngine::setOutsideAccess). Forbidden
    // unless the caller allows it for a user who may read the whole database.
    void setScriptOutsideAccess(bool allowed) { m_scriptOutsideAccess = allowed; }
    void setFormatSettings(const TScriptFormatSettings &fs);
    // Called in the preparing thread about every interval (0: after every row)
    // while the report runs, its rows walked or its script running, with the
    // number of rows printed so far: a host with windows pumps its events
    // there (a progress window with "Storno").
    void setPulse(std::function<void(int rows)> pulse, int intervalMs = 50);
    // Ends the preparation at the next row or script step with the message
    // that it was cancelled. Any thread may ask, the pulse too.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    // Prepares the report. Script errors, unknown names and failures of the
    // data raise EReportError with the place of the fault.
    std::unique_ptr<TPreparedReport> prepare();

    // The report while it runs (scripts change it).
    TBandReport &report() { return *m_report; }
    // The engine the report's script runs on (made by prepare).
    TScriptEngine *scriptEngine() const { return m_script.get(); }
    // The message that a preparation was cancelled.
    static QString cancelledMessage();

    // TExpressionScope
    TValueGetter field(const QString &dataSet, const QString &field) override;
    TTextGetter fieldText(const QString &dataSet, const QString &field) override;
    TValueForm fieldForm(const QString &dataSet, const QString &field) override;
    TValueGetter variable(const QString &name) override;
    TFunctionCall function(const QString &name, int argumentCount) override;
    TReportAggregate *aggregate(TReportAggregate::Function function, std::shared_ptr<TReportExpression> argument,
                                const QString &bandName) override;
    const TScriptFormatSettings &formatSettings() override { return m_fs; }

private:
    struct ObjectRun;
    struct BandRun;
    struct PageRun;
    struct State;
    // A part of an object printed where a band is split over pages.
    struct Piece {
        ObjectRun *run = nullptr;
        double top = 0, height = 0;
        QString text;
    };

    void startScript();
    void openQueries();
    void bindAll();
    void bindObject(ObjectRun &run);
    void collectChartData();
    void callEvent(const QString &procedure, const TScriptValue &sender, const QString &where);
    // ", záznam n" within the rows of a data band, for the messages of errors.
    QString recordPlace() const;
    TReportDataSource *findSource(const QString &name) const;
    TScriptValue variableValue(const TReportVariable &variable);

    void runPage(PageRun &page);
    void runDataBand(PageRun &page, BandRun &data);
    void startPage(PageRun &page);
    void endPage(PageRun &page);
    // Prints a band; page-wide bands span the page, the others one page column.
    void printBand(PageRun &page, BandRun &band, bool pageWide, bool fitCheck = true);
    // Prints a band from the current place over as many pages as it needs.
    void printSplit(PageRun &page, BandRun &band, bool pageWide);
    // The lowest place a band may reach on the page (above the page footer).
    double bandLimit(const PageRun &page) const;
    // The room a band has on a page of its own, under the page's headers.
    double freshRoom(const PageRun &page, const BandRun &band, bool pageWide) const;
    // Goes on in the next column or on the next page.
    void breakBefore(PageRun &page, const BandRun &band, bool pageWide);
    double prepareBand(BandRun &band);
    void emitBand(PageRun &page, BandRun &band, double x, double y);
    void emitObject(PageRun &page, ObjectRun &object, double x, double y, double top, double height,
                    const QString &shown);
    void nextColumnOrPage(PageRun &page);
    void printColumnHeader(PageRun &page);
    void feedAggregates(const BandRun &band);
    void resetAggregates(const BandRun &band);
    void checkCancel();

    std::unique_ptr<TBandReport> m_report;
    std::vector<TReportDataSource *> m_sources;
    std::vector<std::unique_ptr<TReportDataSource>> m_ownSources;
    std::vector<std::unique_ptr<class TDataSet>> m_queries;
    QHash<QString, QByteArray> m_pictures;
    TConnection *m_connection = nullptr;
    TFieldReadRight m_readRight;
    TScriptUnit *m_unit = nullptr;
    TScriptFormatSettings m_fs;
    std::unique_ptr<TScriptEngine> m_script;
    bool m_scriptOutsideAccess = false;
    std::vector<std::unique_ptr<TReportAggregate>> m_aggregates;
    std::vector<std::pair<TReportAggregate *, const BandRun *>> m_aggregateOwners;
    const BandRun *m_bindingBand = nullptr;
    QHash<QString, std::shared_ptr<TReportExpression>> m_variableExpressions;
    int m_variableDepth = 0;
    std::vector<std::unique_ptr<PageRun>> m_pageRuns;
    std::unique_ptr<State> m_state;
    std::unique_ptr<TPreparedReport> m_out;
    std::function<void(int)> m_pulse;
    qint64 m_pulseIntervalNs = 0;
    qint64 m_nextPulseNs = 0;
    QElapsedTimer m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<TScriptEngine *> m_runningScript{nullptr};
};
