/*
 * Turns a message's kind and text into a request with a caption, icon, buttons and default button,
 * and passes it to whoever presents it. The message functions go through present(), which picks
 * the installed handler, else the fallback, else the error output; the question functions then map
 * the answer to a bool or a modal result. Both run functions execute a piece of work and show a
 * TGException from it as such a message. The two handlers live in one object shared by the whole
 * process.
 */
#include "MessageRequests.h"

#include "GTranslate.h"
#include "TGException.h"

#include <cstdio>

QString PrepareMsgText(const QString &text)
{
    QString prepared = text;
    // The pair goes first: were the single \r replaced before it, "a\r\nb" would get two line
    // breaks instead of one.
    prepared.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    prepared.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    prepared.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return prepared;
}

TMessageRequest messageRequest(TMsgKind kind, const QString &text, bool firstButtonActive)
{
    const auto caption = [](const char *word) { return QLatin1Char(' ') + gtr(word) + QLatin1Char(' '); };
    // Starts as an information message with OK alone; each kind below sets its caption and icon,
    // and the questions also their buttons.
    TMessageRequest r{kind, {}, PrepareMsgText(text), TMsgIcon::Information, {TMsgButton::Ok}, TMsgButton::Ok};
    switch (kind) {
    case TMsgKind::Error:
        r.caption = caption("Chyba");
        r.icon = TMsgIcon::Error;
        break;
    case TMsgKind::Info:
        r.caption = caption("Informace");
        r.icon = TMsgIcon::Information;
        break;
    case TMsgKind::WarnInfo:
        r.caption = caption("Varování");
        r.icon = TMsgIcon::Warning;
        break;
    case TMsgKind::WarnQuest:
        r.caption = caption("Varování");
        r.icon = TMsgIcon::Warning;
        r.buttons = {TMsgButton::Ok, TMsgButton::Cancel};
        r.defaultButton = firstButtonActive ? TMsgButton::Ok : TMsgButton::Cancel;
        break;
    case TMsgKind::Quest:
        r.caption = caption("Dotaz");
        r.icon = TMsgIcon::Question;
        r.buttons = {TMsgButton::Yes, TMsgButton::No};
        r.defaultButton = firstButtonActive ? TMsgButton::Yes : TMsgButton::No;
        break;
    case TMsgKind::CancelQuest:
        r.caption = caption("Dotaz");
        r.icon = TMsgIcon::Question;
        r.buttons = {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel};
        // With firstButtonActive false the default is No, not Cancel, although Cancel is offered
        // too.
        r.defaultButton = firstButtonActive ? TMsgButton::Yes : TMsgButton::No;
        break;
    }
    return r;
}

QString messageButtonText(TMsgButton button)
{
    switch (button) {
    case TMsgButton::Ok: return gtr("OK");
    case TMsgButton::Cancel: return gtr("Storno");
    case TMsgButton::Yes: return gtr("Ano");
    case TMsgButton::No: return gtr("Ne");
    }
    return QString();
}

namespace {

// Function-local, so that the windows may install theirs before main().
struct THandlers {
    TMessageHandler installed;
    TMessageHandler fallback;
};
THandlers &handlers()
{
    static THandlers h;
    return h;
}

std::optional<TMsgButton> present(TMsgKind kind, const QString &text, bool firstActive)
{
    const TMessageRequest request = messageRequest(kind, text, firstActive);
    const THandlers &h = handlers();
    if (h.installed)
        return h.installed(request);
    return h.fallback ? h.fallback(request) : writeMessageToErrorOutput(request);
}

} // namespace

TMessageHandler setMessageHandler(TMessageHandler handler)
{
    // The old handler is handed back so that a caller can restore it later; setting an empty one
    // makes present() use the fallback again.
    TMessageHandler previous = std::move(handlers().installed);
    handlers().installed = std::move(handler);
    return previous;
}

void setDefaultMessageHandler(TMessageHandler handler)
{
    handlers().fallback = std::move(handler);
}

std::optional<TMsgButton> writeMessageToErrorOutput(const TMessageRequest &request)
{
    std::fprintf(stderr, "%s: %s\n", request.caption.trimmed().toLocal8Bit().constData(),
                 request.text.toLocal8Bit().constData());
    // Nobody is asked here, so the default button counts as the answer: QuestMsg with AnoActive
    // false gives false, with true it gives true.
    return request.defaultButton;
}

void ErrorMsg(const QString &SText)
{
    present(TMsgKind::Error, SText, true);
}

void FailureMsg(const TGException &e)
{
    present(cancelledByUser(e) ? TMsgKind::Info : TMsgKind::Error, e.message(), true);
}

// An EAbort ends the work without a message and gives false; exceptions of unrelated types pass on
// to the caller.
bool runShowingErrors(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EAbort &) {
    } catch (const TGException &e) {
        FailureMsg(e);
    }
    return false;
}

// Has no silent branch for EAbort, unlike runShowingErrors.
bool runShowingEveryError(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const TGException &e) {
        FailureMsg(e);
    }
    return false;
}

void InfoMsg(const QString &SText)
{
    present(TMsgKind::Info, SText, true);
}

void WarnInfoMsg(const QString &SText)
{
    present(TMsgKind::WarnInfo, SText, true);
}

bool WarnQuestMsg(const QString &SText, bool OKActive)
{
    // An empty answer equals no button, so it counts as a refusal.
    return present(TMsgKind::WarnQuest, SText, OKActive) == TMsgButton::Ok;
}

bool QuestMsg(const QString &SText, bool AnoActive)
{
    return present(TMsgKind::Quest, SText, AnoActive) == TMsgButton::Yes;
}

TModalResult CancelQuestMsg(const QString &SText, bool AnoActive)
{
    const auto answer = present(TMsgKind::CancelQuest, SText, AnoActive);
    if (answer == TMsgButton::Yes)
        return mrYes;
    if (answer == TMsgButton::No)
        return mrNo;
    // Cancel and an empty answer both end here.
    return mrCancel;
}
