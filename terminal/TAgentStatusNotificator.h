#pragma once
// The state of a running terminal task for whoever watches it: the task name,
// the status window shown (none, a splash window, a progress window), the
// progress, an abort request, the result (0 success, 1 error, 2 aborted by the
// user), the final message and the error lines.
//
// With the user interface on, the state is shown in a splash or progress
// window (the reporter's windows, callbacks that make them) and the result in
// a message at the end; off, nothing is shown and the reporter only keeps the
// state (an agent, a test, the unattended reader). In agent mode a
// thread of its own serves the state to a master application over a pair of
// file descriptors (standard input and output): one request byte, 1 status
// (answered with one saved configuration container), 2 abort, 3 stop; the end
// of the input stops too.
//
// Every operation may be called from any thread; one lock, re-entrant for its
// holder, guards the state. Windows are driven by the thread that calls, which
// in the program is the main thread; the agent thread never touches a window.

#include "TDateTime.h"
#include "TGException.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TAbstractProgress;
class TAbstractSplash;
class TGConfigurationContainer;

class TAgentStatusNotificator {
public:
    enum TResult { arSuccess = 0, arError = 1, arAborted = 2 };
    enum TStatusType { stNone = 0, stSplash = 1, stSplashRunning = 2, stProgress = 3 };

    // The windows the reporter shows when its user interface is on, already
    // shown; a window left empty is not shown.
    struct TWindows {
        std::function<std::unique_ptr<TAbstractProgress>(const QString &caption, bool abortAvailable)> progress;
        std::function<std::unique_ptr<TAbstractSplash>(const QString &text, bool running, bool abortAvailable)> splash;
        // The error list at the end of a failed task (modal).
        std::function<void(const QString &caption, const QStringList &lines)> errorList;
    };
    // The windows of a reporter until setWindows gives others: none in a
    // program without windows, the program's progress and splash windows and
    // string-list viewer where it links them (installed as it starts,
    // windows/TerminalTaskWindows.cpp). The broker client shows the load of
    // its driver in the same splash when no reporter watches it.
    static TWindows defaultWindows();
    static void setDefaultWindows(TWindows windows);

    TAgentStatusNotificator(const QString &taskName, bool showUI, bool agentMode);
    // Agent mode over the given descriptors instead of standard input and output.
    TAgentStatusNotificator(const QString &taskName, bool showUI, int agentInput, int agentOutput);
    ~TAgentStatusNotificator();
    TAgentStatusNotificator(const TAgentStatusNotificator &) = delete;
    TAgentStatusNotificator &operator=(const TAgentStatusNotificator &) = delete;

    void setWindows(TWindows windows);

    // Outside agent mode at once; in agent mode when the master stops the
    // channel (request 3 or the end of its input).
    void Finish();

    QString GetTaskName() const { return m_taskName; }
    TDateTime GetStartTime() const;
    TDateTime GetEndTime() const;
    // The moment the task's work ended (the runner sets it before its log entry).
    void SetEndTime(TDateTime moment);
    bool IsRunning() const;

    int GetAgentResult() const;
    // Also sets the final message of the result.
    void SetAgentResult(int result);
    QString GetFinalMessage() const;
    void SetFinalMessage(const QString &text);

    void SetProgressMax(int n);
    // Also polls the shown window; its "Storno" (or Escape) sets the abort
    // request, and asks the task to stop as RequestStop does: a read ends
    // after the record in hand, and nothing more is sent or read.
    void SetProgressCurr(int n);
    // Adds n and polls the shown window; answers whether an abort was
    // requested (now or earlier), and sets the result 2 when it was.
    bool StepProgress(int n);
    void SetProgressMessage(const QString &text);
    // Whether the state is shown in windows (the user interface on).
    bool ShowsWindows() const { return m_showUI; }
    // Lets the windows handle their events while a call to the terminal is on
    // its way; the shown window's "Storno" sets the abort request.
    void KeepAnswering();
    int GetProgressMax() const;
    int GetProgressCurr() const;
    QString GetProgressMessage() const;
    bool AbortRequested() const;
    // The master's abort: the result 2, and a stop as RequestStop asks for.
    void Abort();
    // Asks the reads to end between two records (the program that runs them
    // ends) without deciding the result: a read that stops sets the result 2
    // itself, one that had taken its last record already ends as it would have.
    void RequestStop();
    bool StopRequested() const;
    // Told in the requesting thread when a stop is asked for (at once when it
    // was asked for already). Once replaced, the handler before is neither
    // running nor called again.
    void SetStopHandler(std::function<void()> handler);

    // Ends a window shown before. With the user interface on, type 3 shows a
    // progress window, 1 and 2 a splash window (2 animated); any other type
    // raises "Neplatná hodnota parametru: _statusType".
    void BeginStatusWindow(int statusType, bool abortAvailable, const QString &caption);
    void EndStatusWindow();
    int GetStatusType() const;
    QString GetStatusWindowCaption() const;

    void AddLogLine(const QString &line);
    void AddLogLines(const QStringList &lines);
    // Log lines that say why the task failed, as against what it told
    // besides (notices, counts): a one-line summary puts them first.
    void AddFailureLines(const QStringList &lines);
    QStringList failureLines() const;
    void GetLogLines(QStringList &lines) const;
    QStringList logLines() const;
    // Each line followed by CR LF.
    QString GetLogText() const;

    // The status as the agent channel serves it.
    void WriteStatus(TGConfigurationContainer &container) const;

    // The result in a message box (main thread, at the end of a task); a
    // failed task offers its error lines, one that went well its notices
    // (log lines of what the user should do), when it has any.
    void ShowResult();

    // The final message of a result when none was set.
    static QString defaultFinalMessage(int result, const QString &taskName);

private:
    void setResultLocked(int result);
    // Answers whether the window's "Storno" was pressed now, for the first time.
    bool pollWindow(int stepOrPosition, bool step);
    void agentChannel();

    mutable std::recursive_mutex m_lock;
    const QString m_taskName;
    const bool m_showUI;
    const bool m_agentMode;
    TWindows m_windows;
    std::unique_ptr<TAbstractProgress> m_progressWindow;
    std::unique_ptr<TAbstractSplash> m_splashWindow;
    bool m_abortRequested = false;
    bool m_stopRequested = false;
    // Its own lock: the handler may reach objects that take the reporter's.
    std::mutex m_stopHandlerLock;
    std::function<void()> m_stopHandler;
    int m_statusType = stNone;
    QString m_caption;
    bool m_abortAvailable = false;
    TDateTime m_startTime = 0;
    TDateTime m_endTime = 0;
    bool m_isRunning = true;
    int m_result = arSuccess;
    int m_progressMax = 0;
    int m_progressCurr = 0;
    QString m_progressMessage;
    QString m_finalMessage;
    QStringList m_errorLines;
    QStringList m_failureLines; // also among m_errorLines

    int m_agentInput = 0;
    int m_agentOutput = 1;
    std::thread m_agentThread;
};
