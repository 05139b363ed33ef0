#pragma once
// Message boxes, the text and password input dialogs and the selection of one
// record of a query. "|" in a message is a line break.

#include <QChar>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QDialog;
class TGException;
class QSqlDatabase;
class QWidget;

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

// Shows a request and answers the button pressed, or nothing when the box was
// closed otherwise. The default handler shows a modal message box in the
// application's thread; without a window system (or from another thread) it
// writes the message to the error output and answers the default button.
using TMessageHandler = std::function<std::optional<TMsgButton>(const TMessageRequest &)>;
// Installs a handler (tests, programs without windows); an empty one restores
// the default. Answers the handler it replaces.
TMessageHandler setMessageHandler(TMessageHandler handler);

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

// The input dialog, built but not shown: label "LabelMessage", edit "EditText",
// buttons "ButtonOK" and "ButtonCancel". A password character of 0 shows the text.
QDialog *createInputDialog(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
                           QChar PasswordChar, const QString &EditText);
bool InputPassword(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
                   QChar PasswordChar, QString &EditText);
bool Input(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
           QString &EditText);

// Centres the dialog over the owner (or the active form, or the main form), or
// on the screen when there is none of them.
void PlaceDialogOverOwner(QWidget *dialog, QWidget *owner);

// A dialog listing the query's rows by listField; OK answers the chosen row's
// keyField (a null value when none was chosen), Cancel an invalid QVariant.
// Query errors raise TGException with the database's text.
QVariant SelectSQLRecord(QWidget *owner, const QString &FormCaption, const QString &FormLabel,
                         const QSqlDatabase &connection, const QString &SQL, const QString &keyfield,
                         const QString &listfield);
