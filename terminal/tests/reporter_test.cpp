// The task-status reporter: its state, its windows (or none), the result it
// shows, and the agent channel over a pair of pipes.

#include "TerminalTestSupport.h"

#include "GMessags.h"
#include "TAbstractProgress.h"
#include "TAbstractSplash.h"
#include "THeadlessProgress.h"
#include "TAgentStatusNotificator.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace terminaltest;

namespace {

// Drives a TAgentStatusNotificator through its public calls and checks what comes out at its
// edges. Window requests end in factories that a test can replace with counting ones, questions to
// the user end in a message handler that a test swaps in and puts back, and agent requests arrive
// as single bytes on one pipe while the replies leave on another. The helpers are declared before
// the reporter in a test, because the reporter holds callbacks into them or uses their descriptors
// and must be destroyed first.
class Reporter : public testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_F(Reporter, AFreshReporterHasSucceededWithItsDefaultSentences)
{
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), false, false);
    EXPECT_EQ(reporter.GetAgentResult(), 0);
    EXPECT_EQ(reporter.GetFinalMessage(), QStringLiteral("Úloha agenta \"TERMINAL\" provedena úspěšně."));
    EXPECT_EQ(reporter.GetProgressMessage(), QStringLiteral("Úloha agenta \"TERMINAL\" probíhá\r\nčekejte prosím..."));
    EXPECT_GT(reporter.GetStartTime(), 0);
    EXPECT_EQ(reporter.GetEndTime(), 0);
}

// The final sentence follows the result code: 0 gives the success text, 2 the abort text, 1 the
// error text. Setting 1 after the abort therefore replaces the sentence, since an earlier 2 does
// not lock it.
TEST_F(Reporter, AnAbortStaysAndEveryStepReportsIt)
{
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), false, false);
    EXPECT_FALSE(reporter.StepProgress(1));
    reporter.Abort();
    EXPECT_EQ(reporter.GetFinalMessage(), QStringLiteral("Úloha agenta \"TERMINAL\" přerušena uživatelem!"));
    EXPECT_TRUE(reporter.StepProgress(1));
    EXPECT_EQ(reporter.GetAgentResult(), 2);
    reporter.SetAgentResult(1);
    EXPECT_EQ(reporter.GetFinalMessage(), QStringLiteral("Chyba při provedení úlohy agenta \"TERMINAL\" !"));
}

TEST_F(Reporter, AStatusWindowOfAnUnknownTypeIsRefusedOnlyWhenWindowsAreShown)
{
    TAgentStatusNotificator headless(QStringLiteral("T"), false, false);
    // Without windows the type is only recorded, so even 5 is accepted. The empty caption falls
    // back to the reporter's name, here T.
    headless.BeginStatusWindow(5, false, QString());
    EXPECT_EQ(headless.GetStatusType(), 5);
    EXPECT_EQ(headless.GetStatusWindowCaption(), QStringLiteral("T"));
    TAgentStatusNotificator shown(QStringLiteral("T"), true, false);
    EXPECT_EQ(messageOf([&] { shown.BeginStatusWindow(5, false, QStringLiteral("C")); }),
              QStringLiteral("Neplatná hodnota parametru: _statusType"));
}

// Windows that only count what is done to them.
struct CountingWindows {
    int progressShown = 0;
    int splashShown = 0;
    // Not owned: the window belongs to whoever called the factory, and the pointer is good only
    // while that owner keeps it. A later progress window overwrites it.
    TAbstractProgress *progress = nullptr;
    TAgentStatusNotificator::TWindows windows()
    {
        TAgentStatusNotificator::TWindows w;
        w.progress = [this](const QString &caption, bool) {
            ++progressShown;
            auto p = std::make_unique<THeadlessProgress>(caption);
            p->Show();
            // The raw pointer must be taken before the move below, which leaves p empty.
            progress = p.get();
            return std::unique_ptr<TAbstractProgress>(std::move(p));
        };
        w.splash = [this](const QString &text, bool, bool) {
            ++splashShown;
            return std::unique_ptr<TAbstractSplash>(std::make_unique<THeadlessSplash>(text));
        };
        w.errorList = [this](const QString &caption, const QStringList &lines) {
            listCaption = caption;
            listLines = lines;
            ++listsShown;
        };
        return w;
    }
    QString listCaption;
    QStringList listLines;
    int listsShown = 0;
};

TEST_F(Reporter, StornoInTheProgressWindowBecomesAnAbort)
{
    CountingWindows counting;
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), true, false);
    reporter.setWindows(counting.windows());
    reporter.BeginStatusWindow(3, true, QStringLiteral("Načítání"));
    // Asking for type 1 while the type 3 window is open brings up a splash without an
    // EndStatusWindow in between. Type 3 goes to the progress factory and type 1 to the splash
    // factory, hence one of each.
    reporter.BeginStatusWindow(1, false, QString());
    EXPECT_EQ(counting.progressShown, 1);
    EXPECT_EQ(counting.splashShown, 1);
    reporter.EndStatusWindow();
    EXPECT_EQ(reporter.GetStatusType(), 0);
    // Opens a second progress window, so counting.progress now points to this one and the cancel
    // below reaches the window in use.
    reporter.BeginStatusWindow(3, true, QStringLiteral("Načítání"));
    EXPECT_FALSE(reporter.StepProgress(1));
    counting.progress->requestCancel();
    EXPECT_TRUE(reporter.StepProgress(1));
    EXPECT_EQ(reporter.GetAgentResult(), 2);
}

TEST_F(Reporter, AFailedTaskAsksWhetherToShowItsErrorsAndShowsThemWhenAsked)
{
    // Both answers run with fresh counters: Ok must bring up the list once, Cancel must leave the
    // count at 0 and the caption empty.
    for (const bool answer : {true, false}) {
        CountingWindows counting;
        TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), true, false);
        reporter.setWindows(counting.windows());
        reporter.SetAgentResult(1);
        QString asked;
        const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
            asked = request.text;
            return std::optional<TMsgButton>(answer ? TMsgButton::Ok : TMsgButton::Cancel);
        });
        reporter.ShowResult();
        // Restored before the checks and before the pass ends, because the handler refers to
        // locals of this pass and would dangle afterwards.
        setMessageHandler(previous);
        EXPECT_TRUE(asked.endsWith(QStringLiteral("Přejete si zobrazit seznam chyb?"))) << asked.toStdString();
        EXPECT_EQ(counting.listsShown, answer ? 1 : 0);
        EXPECT_EQ(counting.listCaption, answer ? QStringLiteral("TERMINAL") : QString());
        // No log line was added, so the list is empty even when it is shown; the result code 1
        // alone is enough to raise the question.
        EXPECT_TRUE(counting.listLines.isEmpty());
    }
}

// A task that went well but left notices (what the user should do) offers
// them; one without says only that it went well.
TEST_F(Reporter, ATaskThatWentWellOffersItsNoticesWhenItHasAny)
{
    // With a notice the user gets a Yes/No question and only Yes opens the list; without one there
    // is a plain message, answered by Ok, and no list.
    const struct {
        QStringList lines;
        std::optional<TMsgButton> answer;
        int listsShown;
    } cases[] = {{{QStringLiteral("Přiřaďte kartu osobě.")}, TMsgButton::Yes, 1},
                 {{QStringLiteral("Přiřaďte kartu osobě.")}, TMsgButton::No, 0},
                 {{}, TMsgButton::Ok, 0}};
    for (const auto &c : cases) {
        CountingWindows counting;
        TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), true, false);
        reporter.setWindows(counting.windows());
        reporter.AddLogLines(c.lines);
        reporter.SetFinalMessage(QStringLiteral("Hotovo."));
        TMessageRequest asked{};
        const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
            asked = request;
            return c.answer;
        });
        reporter.ShowResult();
        setMessageHandler(previous);
        EXPECT_EQ(asked.kind, c.lines.isEmpty() ? TMsgKind::Info : TMsgKind::Quest);
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Hotovo.")));
        // Both sides must agree: the question closes the text when there are lines, and is absent
        // when there are none.
        EXPECT_EQ(asked.text.endsWith(QStringLiteral("Přejete si zobrazit seznam upozornění?")), !c.lines.isEmpty());
        EXPECT_EQ(counting.listsShown, c.listsShown);
        EXPECT_EQ(counting.listLines, c.listsShown ? c.lines : QStringList());
    }
}

TEST_F(Reporter, TheProgramsWindowsShowTheStatusAndGoWithIt)
{
    auto visibleWindows = [] {
        QStringList titles;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                titles << w->windowTitle();
        return titles;
    };
    // Windows may already be open, so later checks compare with this baseline instead of expecting
    // none.
    const QStringList before = visibleWindows();
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), true, false);
    reporter.SetProgressMessage(QStringLiteral("Načítání záznamů..."));
    reporter.BeginStatusWindow(3, false, QStringLiteral("Načítání dat z terminálu: T1"));
    EXPECT_TRUE(visibleWindows().contains(QStringLiteral("Načítání dat z terminálu: T1")));
    reporter.SetProgressMax(10);
    EXPECT_FALSE(reporter.StepProgress(5));
    reporter.BeginStatusWindow(2, true, QString());
    EXPECT_FALSE(visibleWindows().contains(QStringLiteral("Načítání dat z terminálu: T1")));
    // One more than the baseline shows that the type 2 window replaced the first one; had both
    // stayed, the difference would be 2.
    EXPECT_EQ(visibleWindows().size(), before.size() + 1);
    reporter.EndStatusWindow();
    EXPECT_EQ(visibleWindows(), before);
}

// The master's side of the agent channel.
struct AgentPipes {
    int request[2] = {-1, -1};
    int status[2] = {-1, -1};
    AgentPipes()
    {
        EXPECT_EQ(::pipe(request), 0);
        EXPECT_EQ(::pipe(status), 0);
    }
    ~AgentPipes()
    {
        for (int fd : {request[1], status[0]})
            if (fd >= 0)
                ::close(fd);
    }
    void send(std::initializer_list<unsigned char> bytes)
    {
        // A failed ASSERT_EQ leaves only this function, not the calling test, and it needs the
        // void return type.
        for (unsigned char b : bytes)
            ASSERT_EQ(::write(request[1], &b, 1), 1);
    }
    QByteArray readAll()
    {
        QByteArray bytes;
        char chunk[4096];
        // Reads until end of file, which a pipe reports only when its write end is closed. Called
        // while the reporter still holds status[1], it would block.
        for (ssize_t n; (n = ::read(status[0], chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, n);
        return bytes;
    }
};

TEST_F(Reporter, TheAgentChannelServesTheStatusTwiceAndStops)
{
    AgentPipes pipes;
    QByteArray served;
    {
        // The inner scope destroys the reporter before readAll, which waits for the write end to
        // close.
        TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), false, pipes.request[0], pipes.status[1]);
        reporter.SetProgressMax(10);
        reporter.AddLogLine(QStringLiteral("řádek"));
        // Each 1 asks for the status and 3 stops the channel. The values are set beforehand, so
        // both replies carry the same state.
        pipes.send({1, 1, 3});
        reporter.Finish();
        EXPECT_EQ(reporter.GetAgentResult(), 0);
    }
    served = pipes.readAll();
    // Two whole containers, one after the other.
    TGConfigurationContainer first;
    // Equal replies have equal length, so the middle of the stream is the border: for 2n bytes the
    // first container is bytes 0 to n-1 and the second starts at n.
    first.loadFromBytes(served.left(served.size() / 2));
    EXPECT_EQ(first.currentGetInteger(QStringLiteral("ProgressMax")), 10);
    EXPECT_EQ(first.currentGetString(QStringLiteral("logText")), QStringLiteral("řádek\r\n"));
    EXPECT_TRUE(first.currentGetBoolean(QStringLiteral("IsRunning")));
    EXPECT_EQ(served.left(served.size() / 2), served.mid(served.size() / 2));
}

TEST_F(Reporter, AnUnknownRequestEndsTheChannelWithAnError)
{
    AgentPipes pipes;
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), false, pipes.request[0], pipes.status[1]);
    // The 2 passes without complaint; 7 is the byte that is refused and named in the log. The
    // error sets the result to 1 and leaves two lines, the general one first.
    pipes.send({2, 7});
    reporter.Finish();
    EXPECT_EQ(reporter.GetAgentResult(), 1);
    EXPECT_EQ(reporter.logLines(), (QStringList{QStringLiteral("Chyba komunikačního vlákna agenta!"),
                                                QStringLiteral("Přijat neplatný požadavek (7) z master aplikace!")}));
}

TEST_F(Reporter, TheEndOfTheMastersInputStopsTheChannel)
{
    AgentPipes pipes;
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), false, pipes.request[0], pipes.status[1]);
    ::close(pipes.request[1]);
    // Keeps the destructor from closing the same number again, which by then could belong to
    // another descriptor.
    pipes.request[1] = -1;
    reporter.Finish();
    // End of input counts as an ordinary stop, even though no 3 was sent, so the result stays 0.
    EXPECT_EQ(reporter.GetAgentResult(), 0);
}

} // namespace
