// A report whose script never ends (an endless loop in its main block or in a
// band's OnBeforePrint), run as a user runs it on a real X server (Xvfb,
// xcb platform): after half a second the progress window opens over the list
// window, Esc pressed through the X server stops the report with the message
// that it was cancelled, the list window takes input again and the next report
// runs as usual.
#include "GMessags.h"
#include "ReportTemplateXml.h"
#include "ReportsTestSupport.h"
#include "TFastReportGenerator.h"
#include "TPreparedReport.h"
#include "TReportEngine.h"
#include "TReportProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Ends the test program when the report could not be stopped: a hang is a failure, not a wait.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              for (int i = 0; i < seconds * 10 && !m_done.load(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_done.load()) {
                  std::fprintf(stderr, "the runaway report was not stopped within %d s\n", seconds);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        m_done.store(true);
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

class RunawayReport : public ReportPreviewDbTest {
protected:
    void SetUp() override
    {
        ReportPreviewDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousDelay = TReportProgress::delayMs();
        TReportProgress::setDelayMs(500);
    }
    void TearDown() override
    {
        TReportProgress::setDelayMs(previousDelay);
        ReportPreviewDbTest::TearDown();
    }
    void setTemplate(const QString &script, const QString &onBeforePrint)
    {
        TBandReport r;
        r.scriptText = script;
        TReportPage &page = r.addPage();
        TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
        data.dataSet = QStringLiteral("MainDataSet");
        data.onBeforePrint = onBeforePrint;
        auto memo = std::make_unique<TReportMemo>();
        memo->name = QStringLiteral("Radek");
        memo->width = 300;
        memo->height = 20;
        memo->text = QStringLiteral("[MainDataSet.\"Prijmeni\"]");
        data.add(std::move(memo));
        body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
    }

    TGConfigurationContainer body;
    int previousDelay = 0;
};

TEST_P(RunawayReport, EscInItsProgressWindowStopsAnEndlessScriptAndTheProgramGoesOn)
{
    QWidget list;
    list.setWindowTitle(QStringLiteral("Seznam osob"));
    list.resize(600, 400);
    list.show();
    list.activateWindow();
    QApplication::processEvents();

    const struct {
        const char *where;
        QString script, onBeforePrint;
    } cases[] = {
        {"the main block", QStringLiteral("var i: Integer;\nbegin\n  i := 0;\n  while True do\n    i := i + 1;\nend."),
         QString()},
        {"OnBeforePrint of the data band",
         QStringLiteral("procedure Smycka(Sender: TObject);\nvar i: Integer;\nbegin\n  i := 0;\n  repeat\n"
                        "    i := i + 1;\n  until False;\nend;\n\nbegin\nend."),
         QStringLiteral("Smycka")},
    };
    TFastReportGenerator generator;
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        setTemplate(c.script, c.onBeforePrint);
        // Esc through the X server into this run's progress window once it is
        // there (each run's window has a title of its own, so that the window
        // of the run before, still being unmapped, is never the one found).
        // Pressed again each second while the window stays: on a loaded
        // machine the focus may not have reached the window at the first press.
        const QString reportName = QStringLiteral("Smyčka %1").arg(++run);
        QProcess esc;
        esc.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("while :; do w=$(xdotool search --onlyvisible --name \"$1\" | head -n 1); "
                                  "if [ -n \"$w\" ]; then timeout 5 xdotool windowfocus --sync \"$w\" key Escape; fi; "
                                  "sleep 1; done"),
                   QStringLiteral("sh"), QStringLiteral("^Příprava sestavy %1$").arg(reportName)});
        ASSERT_TRUE(esc.waitForStarted());
        QString error;
        QElapsedTimer clock;
        clock.start();
        {
            Watchdog watchdog(60);
            try {
                generator.previewReport(*ds, reportName, body, nullptr, false, nullptr);
            } catch (const TGException &e) {
                error = e.message();
            }
        }
        EXPECT_EQ(error, TReportEngine::cancelledMessage());
        EXPECT_GE(clock.elapsed(), 400) << "the window opened after its delay";
        // Only Esc (or Storno) asks for the stop, so the presses have done their part.
        esc.kill();
        esc.waitForFinished();
        EXPECT_FALSE(shown);
        QApplication::processEvents();
        EXPECT_TRUE(list.isEnabled()) << "the other windows take input again";
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Příprava sestavy")));
    }

    // The program goes on: the next report runs to its end.
    setTemplate(TBandReport::emptyScript(), QString());
    generator.previewReport(*ds, QStringLiteral("Osoby"), body, nullptr, false, nullptr);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->plainText(), QStringLiteral("Novák\nSvoboda\nDvořák"));
}

REPORTS_SQLITE_TEST_SUITE(RunawayReport);

} // namespace
