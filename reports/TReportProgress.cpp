/*
 * Ties a progress window to a running report through the engine's pulse callback. The constructor
 * starts the clock and registers pulse(); each pulse either keeps the windows repainting or, once
 * the delay has passed, opens and moves the bar. A cancelled bar asks the engine to stop. The
 * engine is held by reference and must outlive this object.
 */
#include "TReportProgress.h"

#include "TProgressObject.h"
#include "TReportEngine.h"

#include <QCoreApplication>

namespace {

int &delay()
{
    static int ms = 500;
    return ms;
}

TReportProgress::Factory &factory()
{
    static TReportProgress::Factory f = [](const QString &caption) -> std::unique_ptr<TAbstractProgress> {
        return TProgressObject::CreateProgressBar(caption, true, true);
    };
    return f;
}

} // namespace

int TReportProgress::delayMs() { return delay(); }
void TReportProgress::setDelayMs(int ms) { delay() = qMax(0, ms); }

TReportProgress::Factory TReportProgress::setFactory(Factory f)
{
    Factory previous = factory();
    if (f)
        factory() = std::move(f);
    return previous;
}

TReportProgress::TReportProgress(TReportEngine &engine, const QString &reportName, int rowCount)
    : m_engine(engine),
      m_caption(QCoreApplication::translate("TReportProgress", "Příprava sestavy %1").arg(reportName)),
      m_rowCount(rowCount)
{
    m_clock.start();
    m_engine.setPulse([this](int rows) { pulse(rows); });
}

TReportProgress::~TReportProgress()
{
    // The callback captures this, so it is taken out before the members it uses are destroyed.
    m_engine.setPulse({});
    if (m_window)
        m_window->Hide();
}

void TReportProgress::pulse(int rows)
{
    // The delay is read at each pulse, so a changed value also counts for a report already
    // running; 0 opens the window at the first pulse.
    if (!m_window && m_clock.elapsed() >= delay()) {
        m_window = factory()(m_caption);
        m_window->SetMaxValue(m_rowCount > 0 ? m_rowCount : 1000);
        m_window->Show();
    }
    if (!m_window) {
        // Until the window opens, windows repaint but take no input.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    m_window->SetDetailLabelCaption(
        QCoreApplication::translate("TReportProgress", "Zpracováno záznamů: %1").arg(rows));
    // With 200 rows expected, pulse 250 stays at 200; with no count, pulse 2500 shows 500 of 1000.
    if (m_window->SetBarPosition(m_rowCount > 0 ? qMin(rows, m_rowCount) : rows % 1000))
        m_engine.requestStop();
}
