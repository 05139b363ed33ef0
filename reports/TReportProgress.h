#pragma once
// A report being prepared shows how far it got. After a short delay a
// progress window opens with a bar over the rows and "Storno"; the other
// windows take no input meanwhile, but repaint. Events are pumped about every
// 50 ms while the rows are walked and while the report's script runs (an
// endless loop in a script too), and "Storno" (or Esc) ends the report with
// the message that it was cancelled.
//
//   TReportEngine engine(report);
//   TReportProgress progress(engine, report.name, rows.recordCount());
//   auto prepared = engine.prepare();      // EReportError when cancelled

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class TAbstractProgress;
class TReportEngine;

class TReportProgress {
public:
    // rowCount: the bar's end (0 or less: a bar that only moves).
    TReportProgress(TReportEngine &engine, const QString &reportName, int rowCount);
    ~TReportProgress();
    TReportProgress(const TReportProgress &) = delete;
    TReportProgress &operator=(const TReportProgress &) = delete;

    // How long a report runs before its window opens, in milliseconds.
    static int delayMs();
    static void setDelayMs(int ms);
    // Makes the window (a progress window with Storno that disables the
    // other windows); tests replace it. Answers the one it replaces.
    using Factory = std::function<std::unique_ptr<TAbstractProgress>(const QString &caption)>;
    static Factory setFactory(Factory factory);

private:
    void pulse(int rows);

    TReportEngine &m_engine;
    QString m_caption;
    int m_rowCount;
    QElapsedTimer m_clock;
    std::unique_ptr<TAbstractProgress> m_window;
};
