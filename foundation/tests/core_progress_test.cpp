#include "TAbstractSplash.h"
#include "THeadlessProgress.h"
#include "TPacedProgress.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Records what a display would be told.
class RecordingProgress : public THeadlessProgress {
public:
    using THeadlessProgress::THeadlessProgress;
    int shows = 0, hides = 0;
    std::vector<int> shown = std::vector<int>(4, -1);

protected:
    void showBar(int index, int value) override { shown[size_t(index)] = value; }
    void showWindow() override { ++shows; }
    void hideWindow() override { ++hides; }
};

// Long work as logic code writes it: it knows only the interface.
int copyRecords(int count, TAbstractProgress &progress)
{
    progress.SetMaxValue(count);
    for (int i = 0; i < count; ++i) {
        if (progress.Step(1))
            return i;
    }
    return count;
}
} // namespace

TEST(Progress, ScalesTheCallersRangeOntoTheBar)
{
    RecordingProgress p(QStringLiteral("Kopírování"), 2);
    p.SetMaxValue(200);
    for (int i = 0; i < 19; ++i)
        p.Step(10);
    EXPECT_EQ(p.shown[0], 950);
    p.Step(10);
    EXPECT_EQ(p.shown[0], 1000);

    // Past the maximum the bar stays full while the position goes on.
    p.SetOneMaxValue(1, 10);
    p.SetOneBarPosition(1, 25);
    EXPECT_EQ(p.shown[1], 1000);
    EXPECT_FLOAT_EQ(p.row(1).position, 2500.0f);
    // A new maximum keeps the position.
    p.SetOneMaxValue(1, 100);
    EXPECT_FLOAT_EQ(p.row(1).position, 2500.0f);
}

TEST(Progress, MaximumOfZeroOrLessKeepsTheBarEmpty)
{
    for (long max : {0L, -5L}) {
        RecordingProgress p;
        p.SetMaxValue(max);
        p.Step(10);
        p.SetBarPosition(300);
        EXPECT_EQ(p.shown[0], 0) << max;
    }
}

TEST(Progress, CancelIsReportedByTheNextStepCallOnly)
{
    THeadlessProgress p(QString(), 2);
    p.SetMaxValue(10);
    EXPECT_FALSE(p.Step(1));
    p.requestCancel();
    EXPECT_TRUE(p.StepOneBar(1, 1));
    EXPECT_FALSE(p.Step(1));
    p.requestCancel();
    EXPECT_TRUE(p.SetBarPosition(3));
    EXPECT_FALSE(p.SetOneBarPosition(1, 3));
    // Other calls leave a request for the next step call.
    p.requestCancel();
    p.SetDetailLabelCaption(QStringLiteral("Tabulka Osoba"));
    p.SetMaxValue(5);
    EXPECT_TRUE(p.Step(1));
}

TEST(Progress, HideEmptiesTheBarsAndShowHappensOnce)
{
    RecordingProgress p(QString(), 2);
    p.Hide();
    EXPECT_EQ(p.hides, 0);
    p.Show();
    p.Show();
    EXPECT_EQ(p.shows, 1);
    p.SetMaxValue(10);
    p.Step(5);
    p.SetOneMaxValue(1, 10);
    p.StepOneBar(1, 7);
    p.Hide();
    EXPECT_EQ(p.hides, 1);
    EXPECT_EQ(p.shown[0], 0);
    EXPECT_EQ(p.shown[1], 0);
    EXPECT_FLOAT_EQ(p.row(0).position, 0.0f);
    p.Show();
    EXPECT_EQ(p.shows, 2);
}

TEST(Progress, IndexOutsideTheRowsRaisesWithTheIndex)
{
    THeadlessProgress p(QString(), 2);
    const auto message = [](auto call) {
        try {
            call();
        } catch (const TProgressException &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { p.StepOneBar(2, 1); }), QStringLiteral("Chybně zadaný index progress baru - 2"));
    EXPECT_EQ(message([&] { p.SetOneMaxValue(-1, 1); }), QStringLiteral("Chybně zadaný index progress baru - -1"));
    EXPECT_EQ(message([&] { p.SetOneDetailLabelCaption(5, QString()); }),
              QStringLiteral("Chybně zadaný index labelu - 5"));
    EXPECT_EQ(message([&] { p.row(2); }), QStringLiteral("Chybně zadaný index progress baru - 2"));
}

TEST(Progress, LogicCodeRunsWithoutAWindowAndStopsOnACancelFromAnotherThread)
{
    THeadlessProgress complete;
    EXPECT_EQ(copyRecords(500, complete), 500);
    EXPECT_EQ(complete.row(0).barValue(), 1000);

    THeadlessProgress cancelled;
    std::thread requester([&] { cancelled.requestCancel(); });
    requester.join();
    EXPECT_EQ(copyRecords(500, cancelled), 0);
}

TEST(Splash, CancelStaysReportedUntilShownAgain)
{
    THeadlessSplash splash(QStringLiteral("Načítání"));
    EXPECT_FALSE(splash.nextIteration());
    splash.requestCancel();
    EXPECT_TRUE(splash.nextIteration());
    EXPECT_TRUE(splash.nextIteration(false));
    splash.show();
    EXPECT_FALSE(splash.nextIteration());
    EXPECT_EQ(splash.textMessage(), QStringLiteral("Načítání"));
}

// Work that cannot report (a library writing out its file) runs beside the
// steps that keep the windows answering: a Storno pressed meanwhile is
// reported once the work is done, and the work's failure reaches the caller.
TEST(PacedProgress, WorkAsideKeepsSteppingAndReportsAStornoPressedMeanwhile)
{
    class StepCounting : public THeadlessProgress {
    public:
        std::atomic<int> steps{0};

    protected:
        void showBar(int, int) override { ++steps; }
    };
    StepCounting progress;
    TPacedProgress rows(&progress, 3);
    const int before = progress.steps;
    const bool wanted = rows.runAside([&] {
        progress.requestCancel();
        // Until a step has been taken beside the work (bounded, should the
        // work not run aside at all).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (progress.steps == before && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    });
    EXPECT_FALSE(wanted);
    EXPECT_FALSE(rows.advance()) << "the cancel stays";

    TPacedProgress other(&progress, 3);
    EXPECT_TRUE(other.runAside([] {}));
    EXPECT_THROW(other.runAside([] { throw TGException(QStringLiteral("x")); }), TGException);
    EXPECT_THROW(TPacedProgress(nullptr, 3).runAside([] { throw TGException(QStringLiteral("x")); }),
                 TGException);
}
