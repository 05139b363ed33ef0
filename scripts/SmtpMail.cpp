// Mail through the mail module (mail/SmtpMailModule.h), opened at the first
// message, with the program's own refusal of its database files as attachments.
#include "SmtpMail.h"

#include "BesideWindows.h"
#include "LazyLibrary.h"
#include "OpenDatabaseFiles.h"
#include "SmtpMailModule.h"

namespace {

bool attachmentRefused(const QString &path, QString &message)
{
    try {
        OpenDatabaseFiles::refuse(path);
        return false;
    } catch (const TGException &e) {
        message = e.message();
        return true;
    }
}

void callModule(const char *entryName, TMailModuleCall &call)
{
    static TLazyLibrary module(programModulePath(QStringLiteral("kvorix_mail")));
    TMailModuleEntry *const entry = module.function<TMailModuleEntry>(entryName);
    call.attachmentRefused = attachmentRefused;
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
