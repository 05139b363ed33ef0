#pragma once
// The messages the program puts to the user, apart from how they are shown:
// each routine (ErrorMsg, QuestMsg, ...) makes a request (kind, caption, text,
// icon, buttons) and hands it to the message handler. "|" in a message is a
// line break.
//
// The handler installed with setMessageHandler answers (tests, a program
// without windows that writes the messages to its journal); without one the
// default handler does: the message boxes where the program links the windows
// (GMessags.h installs them as the program starts), else a line on the error
// output, answered by the default button.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TGException;

// Results of modal windows.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7;

// "|" and the carriage returns of system messages become line breaks.
QString PrepareMsgText(const QString &text);

enum class TMsgKind { Error, Info, WarnInfo, WarnQuest, Quest, CancelQuest };
enum class TMsgIcon { Error, Information, Warning, Question };
enum class TMsgButton { Ok, Cancel, Yes, No };

// Everything a message box shows, apart from showing it.
struct TMessageRequest {
    TMsgKind kind;
    QString caption; // translated, with one blank on each side
    QString text;    // prepared
    TMsgIcon icon;
    QList<TMsgButton> buttons;
    TMsgButton defaultButton;
};
TMessageRequest messageRequest(TMsgKind kind, const QString &text, bool firstButtonActive = true);
// The translated caption of a button.
QString messageButtonText(TMsgButton button);

// Shows a request and answers the button pressed, or nothing when the message
// was closed otherwise.
using TMessageHandler = std::function<std::optional<TMsgButton>(const TMessageRequest &)>;
// Installs a handler (tests, programs without windows); an empty one restores
// the default. Answers the handler it replaces.
TMessageHandler setMessageHandler(TMessageHandler handler);
// The default handler: the windows put their message boxes here.
void setDefaultMessageHandler(TMessageHandler handler);
// The message as a line on the error output; answers the default button.
std::optional<TMsgButton> writeMessageToErrorOutput(const TMessageRequest &request);

void ErrorMsg(const QString &SText);
// A failure's message in an error box; the user's own Storno (TCancelledByUser)
// in an information box.
void FailureMsg(const TGException &e);
// Runs the work of a window's action: a failure (TGException) is shown in an
// error box and the window stays; a silent abort (EAbort) shows nothing.
// Answers whether the work ran through.
bool runShowingErrors(const std::function<void()> &work);
// The same, but an abort's text is shown too.
bool runShowingEveryError(const std::function<void()> &work);
void InfoMsg(const QString &SText);
void WarnInfoMsg(const QString &SText);
bool WarnQuestMsg(const QString &SText, bool OKActive = true);
bool QuestMsg(const QString &SText, bool AnoActive = true);
// mrYes, mrNo, or mrCancel for anything else.
TModalResult CancelQuestMsg(const QString &SText, bool AnoActive = true);
