/*
 * Holds the state of one task, shows it in a progress or splash window and serves it over a byte
 * channel to a master application. The task reports through the setters while the channel thread
 * answers with snapshots or aborts, so what both touch is guarded by the recursive m_lock. A
 * cancel in the window, an abort from the channel and a caller's own wish meet in RequestStop,
 * which calls the stop handler with m_lock released. The destructor waits for the channel thread,
 * so the other side has to end the channel first.
 */
#include "TAgentStatusNotificator.h"

#include "FailureText.h"
#include "GTranslate.h"
#include "MessageRequests.h"
#include "SystemErrorText.h"
#include "TAbstractProgress.h"
#include "TAbstractSplash.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Takes errno as it stands, so it must be called right after the failing call.
QString systemError(const char *operation)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(operation), systemErrorInWords(errno));
}

void writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    // A pipe may accept fewer bytes than offered; the loop goes on from where the last write
    // ended.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure too, so the loop cannot spin.
        if (n <= 0)
            throw TGException(systemError("write"));
        done += n;
    }
}

} // namespace

namespace {

// Function-local, so that the windows may install theirs before main().
struct TDefaultWindows {
    std::mutex lock;
    TAgentStatusNotificator::TWindows windows;
};
TDefaultWindows &installedWindows()
{
    static TDefaultWindows installed;
    return installed;
}

} // namespace

TAgentStatusNotificator::TWindows TAgentStatusNotificator::defaultWindows()
{
    TDefaultWindows &installed = installedWindows();
    std::lock_guard<std::mutex> lock(installed.lock);
    // Copied while the lock is held; a notificator keeps its copy even when other windows are
    // installed later.
    return installed.windows;
}

void TAgentStatusNotificator::setDefaultWindows(TWindows windows)
{
    TDefaultWindows &installed = installedWindows();
    std::lock_guard<std::mutex> lock(installed.lock);
    installed.windows = std::move(windows);
}

TAgentStatusNotificator::TAgentStatusNotificator(const QString &taskName, bool showUI, bool agentMode)
    : m_taskName(taskName), m_showUI(showUI), m_agentMode(agentMode), m_startTime(Now()),
      m_progressMessage(QStringLiteral("Úloha agenta \"%1\" probíhá\r\nčekejte prosím...").arg(taskName)),
      m_finalMessage(defaultFinalMessage(arSuccess, taskName))
{
    // Set before the channel thread exists, so no lock is needed yet.
    if (m_showUI)
        m_windows = defaultWindows();
    // Started in the body, when the members it uses are initialized.
    if (m_agentMode)
        m_agentThread = std::thread([this] { agentChannel(); });
}

// Always runs the channel, on the caller's descriptors. The channel thread closes those above 2
// when its loop ends, so the caller must not close them as well.
TAgentStatusNotificator::TAgentStatusNotificator(const QString &taskName, bool showUI, int agentInput,
                                                 int agentOutput)
    : m_taskName(taskName), m_showUI(showUI), m_agentMode(true), m_startTime(Now()),
      m_progressMessage(QStringLiteral("Úloha agenta \"%1\" probíhá\r\nčekejte prosím...").arg(taskName)),
      m_finalMessage(defaultFinalMessage(arSuccess, taskName)), m_agentInput(agentInput), m_agentOutput(agentOutput)
{
    if (m_showUI)
        m_windows = defaultWindows();
    m_agentThread = std::thread([this] { agentChannel(); });
}

TAgentStatusNotificator::~TAgentStatusNotificator()
{
    {
        Lock lock(m_lock);
        // Set before the wait, so that a status request answered during it already reports the
        // task as ended.
        m_isRunning = false;
    }
    // Called without m_lock: the channel thread needs that lock to answer, and joining it while
    // holding the lock would block both for good.
    Finish();
    Lock lock(m_lock);
    m_splashWindow.reset();
    m_progressWindow.reset();
}

void TAgentStatusNotificator::setWindows(TWindows windows)
{
    Lock lock(m_lock);
    m_windows = std::move(windows);
}

void TAgentStatusNotificator::Finish()
{
    // Blocks for as long as the other side keeps the channel open. After one join the thread is no
    // longer joinable, so the destructor's call does nothing more.
    if (m_agentThread.joinable())
        m_agentThread.join();
}

QString TAgentStatusNotificator::defaultFinalMessage(int result, const QString &taskName)
{
    switch (result) {
    case arError: return QStringLiteral("Chyba při provedení úlohy agenta \"%1\" !").arg(taskName);
    case arAborted: return QStringLiteral("Úloha agenta \"%1\" přerušena uživatelem!").arg(taskName);
    default: return QStringLiteral("Úloha agenta \"%1\" provedena úspěšně.").arg(taskName);
    }
}

TDateTime TAgentStatusNotificator::GetStartTime() const
{
    Lock lock(m_lock);
    return m_startTime;
}

TDateTime TAgentStatusNotificator::GetEndTime() const
{
    Lock lock(m_lock);
    return m_endTime;
}

void TAgentStatusNotificator::SetEndTime(TDateTime moment)
{
    Lock lock(m_lock);
    m_endTime = moment;
}

bool TAgentStatusNotificator::IsRunning() const
{
    Lock lock(m_lock);
    return m_isRunning;
}

int TAgentStatusNotificator::GetAgentResult() const
{
    Lock lock(m_lock);
    return m_result;
}

void TAgentStatusNotificator::SetAgentResult(int result)
{
    Lock lock(m_lock);
    setResultLocked(result);
}

// The caller holds m_lock. The result brings its default final message with it, so a text of the
// task's own must be set after the result.
void TAgentStatusNotificator::setResultLocked(int result)
{
    m_result = result;
    m_finalMessage = defaultFinalMessage(result, m_taskName);
}

QString TAgentStatusNotificator::GetFinalMessage() const
{
    Lock lock(m_lock);
    return m_finalMessage;
}

void TAgentStatusNotificator::SetFinalMessage(const QString &text)
{
    Lock lock(m_lock);
    m_finalMessage = text;
}

void TAgentStatusNotificator::SetProgressMax(int n)
{
    Lock lock(m_lock);
    // Kept even without a window: one opened later starts from it, and the status answer sends it.
    m_progressMax = n;
    if (m_showUI && m_progressWindow)
        m_progressWindow->SetMaxValue(n);
}

// The caller holds m_lock. Hands the progress to the open window, which answers whether the user
// cancelled; true just on the call that first sees the cancel, so that one cancel leads to one
// RequestStop.
bool TAgentStatusNotificator::pollWindow(int value, bool step)
{
    if (!m_showUI)
        return false;
    bool cancel = false;
    if (m_splashWindow)
        cancel = m_splashWindow->nextIteration(m_statusType == stSplashRunning);
    else if (m_progressWindow)
        cancel = step ? m_progressWindow->Step(value) : m_progressWindow->SetBarPosition(value);
    // After an abort from elsewhere the stop was already requested, so a cancel in the window adds
    // nothing.
    if (!cancel || m_abortRequested)
        return false;
    m_abortRequested = true;
    return true;
}

void TAgentStatusNotificator::SetProgressCurr(int n)
{
    bool cancelled = false;
    {
        Lock lock(m_lock);
        m_progressCurr = n;
        cancelled = pollWindow(n, false);
    }
    // Outside the block above, because RequestStop must not be entered with m_lock held.
    if (cancelled)
        RequestStop();
}

void TAgentStatusNotificator::KeepAnswering()
{
    bool cancelled = false;
    {
        Lock lock(m_lock);
        if (m_splashWindow || m_progressWindow) {
            // The position is repeated unchanged, just to give the window its turn.
            cancelled = pollWindow(m_progressCurr, false);
        } else {
            // No window to answer for: the others are painted, and what the
            // user does meanwhile waits for the task.
            QCoreApplication *app = QCoreApplication::instance();
            // Events are processed on the application's own thread alone; a task on a worker
            // thread skips this.
            if (m_showUI && app && app->thread() == QThread::currentThread())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (cancelled)
        RequestStop();
}

// Moves on by n and tells the task whether to give up: true from the first abort on, whether it
// came from the window or the channel. A mere RequestStop does not make it true.
bool TAgentStatusNotificator::StepProgress(int n)
{
    bool cancelled = false;
    bool aborted = false;
    {
        Lock lock(m_lock);
        m_progressCurr += n;
        cancelled = pollWindow(n, true);
        // A cancel seen by SetProgressCurr or KeepAnswering leaves just the flag; the next step
        // turns it into the aborted result.
        if (m_abortRequested)
            setResultLocked(arAborted);
        aborted = m_abortRequested;
    }
    if (cancelled)
        RequestStop();
    return aborted;
}

void TAgentStatusNotificator::SetProgressMessage(const QString &text)
{
    Lock lock(m_lock);
    m_progressMessage = text;
    if (!m_showUI)
        return;
    if (m_splashWindow)
        m_splashWindow->setTextMessage(text);
    else if (m_progressWindow)
        m_progressWindow->SetDetailLabelCaption(text);
}

int TAgentStatusNotificator::GetProgressMax() const
{
    Lock lock(m_lock);
    return m_progressMax;
}

int TAgentStatusNotificator::GetProgressCurr() const
{
    Lock lock(m_lock);
    return m_progressCurr;
}

QString TAgentStatusNotificator::GetProgressMessage() const
{
    Lock lock(m_lock);
    return m_progressMessage;
}

bool TAgentStatusNotificator::AbortRequested() const
{
    Lock lock(m_lock);
    return m_abortRequested;
}

// Asks the task to stop without marking it aborted: the result and the final message stay as they
// are, unlike in Abort.
void TAgentStatusNotificator::RequestStop()
{
    {
        // Released before the handler's lock is taken. SetStopHandler takes the two in the
        // opposite order, so holding both here could deadlock.
        Lock lock(m_lock);
        m_stopRequested = true;
    }
    // Held while the handler runs, so a SetStopHandler call from another thread that replaces or
    // clears the handler returns after the running call has ended.
    std::lock_guard handlerLock(m_stopHandlerLock);
    if (m_stopHandler)
        m_stopHandler();
}

void TAgentStatusNotificator::SetStopHandler(std::function<void()> handler)
{
    std::lock_guard handlerLock(m_stopHandlerLock);
    m_stopHandler = std::move(handler);
    // A stop requested before there was a handler is delivered now. The handler is stored before
    // the flag is read, and RequestStop sets the flag before it looks for the handler, so neither
    // order loses the stop. Both may call it when they overlap, so the handler must bear a second
    // call.
    if (m_stopHandler && StopRequested())
        m_stopHandler();
}

bool TAgentStatusNotificator::StopRequested() const
{
    Lock lock(m_lock);
    return m_stopRequested;
}

void TAgentStatusNotificator::Abort()
{
    {
        Lock lock(m_lock);
        m_abortRequested = true;
        // Set at once and not at the next step, so a status request that follows already reports
        // the abort.
        setResultLocked(arAborted);
    }
    RequestStop();
}

void TAgentStatusNotificator::BeginStatusWindow(int statusType, bool abortAvailable, const QString &caption)
{
    Lock lock(m_lock);
    // One window at a time: the former is closed first. EndStatusWindow locks again, which the
    // recursive mutex allows.
    if (m_statusType != stNone)
        EndStatusWindow();
    m_caption = caption.isEmpty() ? m_taskName : caption;
    // Recorded before the check for a user interface, since the status answer reports it for a
    // task without windows too.
    m_statusType = statusType;
    m_abortAvailable = abortAvailable;
    if (!m_showUI)
        return;
    switch (statusType) {
    case stProgress:
        // An empty factory gives no window; the task goes on and the setters find no window to
        // update.
        if (m_windows.progress) {
            m_progressWindow = m_windows.progress(m_caption, abortAvailable);
            // Brings the new window up to what the task reported before it opened.
            m_progressWindow->SetMaxValue(m_progressMax);
            m_progressWindow->SetBarPosition(m_progressCurr);
            m_progressWindow->SetDetailLabelCaption(m_progressMessage);
        }
        break;
    case stSplash:
    case stSplashRunning:
        if (m_windows.splash)
            m_splashWindow = m_windows.splash(m_progressMessage, statusType == stSplashRunning, abortAvailable);
        break;
    default:
        throw TGException(QStringLiteral("Neplatná hodnota parametru: %1").arg(QStringLiteral("_statusType")));
    }
}

void TAgentStatusNotificator::EndStatusWindow()
{
    Lock lock(m_lock);
    if (m_showUI) {
        if (m_splashWindow)
            m_splashWindow.reset();
        else if (m_progressWindow) {
            m_progressWindow->Hide();
            m_progressWindow.reset();
        }
    }
    m_caption.clear();
    m_statusType = stNone;
    m_abortAvailable = false;
}

int TAgentStatusNotificator::GetStatusType() const
{
    Lock lock(m_lock);
    return m_statusType;
}

QString TAgentStatusNotificator::GetStatusWindowCaption() const
{
    Lock lock(m_lock);
    return m_caption;
}

void TAgentStatusNotificator::AddLogLine(const QString &line)
{
    Lock lock(m_lock);
    m_errorLines << line;
}

void TAgentStatusNotificator::AddLogLines(const QStringList &lines)
{
    Lock lock(m_lock);
    m_errorLines << lines;
}

void TAgentStatusNotificator::AddFailureLines(const QStringList &lines)
{
    Lock lock(m_lock);
    // Failures go into both lists: the log shows them among the notices in order, and
    // m_failureLines tells them apart.
    m_errorLines << lines;
    m_failureLines << lines;
}

QStringList TAgentStatusNotificator::failureLines() const
{
    Lock lock(m_lock);
    return m_failureLines;
}

void TAgentStatusNotificator::GetLogLines(QStringList &lines) const
{
    Lock lock(m_lock);
    lines = m_errorLines;
}

QStringList TAgentStatusNotificator::logLines() const
{
    Lock lock(m_lock);
    return m_errorLines;
}

QString TAgentStatusNotificator::GetLogText() const
{
    Lock lock(m_lock);
    QString text;
    // Each line ends in CR LF, the last one too; an empty log gives an empty text.
    for (const QString &line : m_errorLines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TAgentStatusNotificator::WriteStatus(TGConfigurationContainer &c) const
{
    // Held over all the fields, so the snapshot shows one moment. GetLogText takes it again,
    // another reason for the mutex to be recursive.
    Lock lock(m_lock);
    c.currentSetInteger(QStringLiteral("StatusType"), m_statusType, true);
    c.currentSetString(QStringLiteral("CurrStatusWindowCaption"), m_caption, true);
    c.currentSetBoolean(QStringLiteral("AbortAvailable"), m_abortAvailable, true);
    c.currentSetDateTime(QStringLiteral("StartTime"), m_startTime, true);
    c.currentSetDateTime(QStringLiteral("EndTime"), m_endTime, true);
    c.currentSetBoolean(QStringLiteral("IsRunning"), m_isRunning, true);
    c.currentSetInteger(QStringLiteral("AgentResult"), m_result, true);
    c.currentSetInteger(QStringLiteral("ProgressMax"), m_progressMax, true);
    c.currentSetInteger(QStringLiteral("ProgressCurr"), m_progressCurr, true);
    c.currentSetString(QStringLiteral("ProgressMessage"), m_progressMessage, true);
    c.currentSetString(QStringLiteral("FinalMessage"), m_finalMessage, true);
    c.currentSetString(QStringLiteral("logText"), GetLogText(), true);
}

// Tells the user how the task ended and offers the list of lines. The messages open with m_lock
// free, so the channel still gets its answers while the user reads them.
void TAgentStatusNotificator::ShowResult()
{
    const int result = GetAgentResult();
    const QString message = GetFinalMessage();
    const auto showList = [this] {
        TWindows windows;
        {
            // Just the copy needs the lock; the list is opened after its release.
            Lock lock(m_lock);
            windows = m_windows;
        }
        if (windows.errorList)
            windows.errorList(m_taskName, logLines());
    };
    switch (result) {
    case arSuccess:
        // A task that went well may still have left something for the user to do.
        if (logLines().isEmpty())
            InfoMsg(message);
        else if (QuestMsg(message + QStringLiteral("\r\r") + gtr("Přejete si zobrazit seznam upozornění?"), true))
            showList();
        break;
    case arAborted: WarnInfoMsg(message); break;
    case arError:
        if (WarnQuestMsg(message + QStringLiteral("\r\r") + gtr("Přejete si zobrazit seznam chyb?"), true))
            showList();
        break;
    default: break;
    }
}

// The agent channel: one request byte at a time; the thread ends on request 3,
// at the end of the input, or on a failure, which becomes two error lines and
// the result 1. The task itself goes on.
void TAgentStatusNotificator::agentChannel()
{
    try {
        TGConfigurationContainer status;
        bool failed = false;
        QString failure;
        for (;;) {
            unsigned char request = 0;
            // Waits without m_lock, so an idle channel does not hold up the task.
            const ssize_t n = ::read(m_agentInput, &request, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                failure = systemError("read");
                break;
            }
            if (n == 0 || request == 3)
                break;
            if (request == 1) {
                WriteStatus(status);
                // The lock is free again by now, so a master slow to read delays this thread and
                // not the task.
                writeAll(m_agentOutput, status.saveToByteArray());
            } else if (request == 2) {
                // The stop handler thus runs on this thread, not on the task's.
                Abort();
            } else {
                failed = true;
                failure = QStringLiteral("Přijat neplatný požadavek (%1) z master aplikace!").arg(int(request));
                break;
            }
        }
        // Descriptors 0 to 2 are the process's standard streams and stay open.
        if (m_agentInput > 2)
            ::close(m_agentInput);
        if (m_agentOutput > 2)
            ::close(m_agentOutput);
        // Thrown after the closing, so the other side sees the channel end on this path too.
        if (failed)
            throw TGException(failure);
    } catch (const std::exception &e) {
        // Nothing derived from std::exception leaves the thread function, where it would terminate
        // the program. The failure becomes part of the task's result.
        Lock lock(m_lock);
        m_errorLines << QStringLiteral("Chyba komunikačního vlákna agenta!")
                     << failureText(e);
        setResultLocked(arError);
    }
}
