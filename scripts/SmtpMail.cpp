// Mail through the mail module (mail/SmtpMailModule.h), opened at the first
// message; the program reads the attachments as it reads every file a user names.
#include "SmtpMail.h"

#include "BesideWindows.h"
#include "LazyLibrary.h"
#include "SmtpMailModule.h"
#include "UserFileReading.h"

namespace {

bool readAttachment(const QString &path, QByteArray &bytes, QString &reason)
{
    try {
        bytes = readUserFile(path);
        return true;
    } catch (const TGException &e) {
        reason = e.message();
        return false;
    }
}

void callModule(const char *entryName, TMailModuleCall &call)
{
    static TLazyLibrary module(programModulePath(QStringLiteral("kvorix_mail")));
    TMailModuleEntry *const entry = module.function<TMailModuleEntry>(entryName);
    call.readAttachment = readAttachment;
    entry(call);
    if (call.failure == TMailModuleCall::MailFailure)
        throw ESmtpMailError(call.error);
    if (call.failure == TMailModuleCall::OtherFailure)
        throw TGException(call.error);
}

} // namespace

QByteArray composeMail(const TMailMessage &message)
{
    TMailModuleCall call;
    call.message = &message;
    callModule("kvorixComposeMail", call);
    return call.composed;
}

void sendMail(const TSmtpServer &server, const TMailMessage &message)
{
    TMailModuleCall call;
    call.server = &server;
    call.message = &message;
    // A server slow to answer holds the sending for its time-outs (20 s to
    // connect, a minute of silence): the windows are painted meanwhile.
    runBesideWindows([&call] { callModule("kvorixSendMail", call); }, true);
}
