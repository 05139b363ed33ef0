/*
 * Registers the general helpers: running a program, sleeping, showing a list of lines, sending
 * mail and aborting quietly. The two waiting functions call the engine's checkpoint again and
 * again, which is how a stopped script gets out of the wait. RunProcess, and mail with
 * attachments, ask for outside access before they do anything else.
 */
#include "TGUtilsRTTIModule.h"

#include "BindingTable.h"
#include "GTranslate.h"
#include "RunProcess.h"
#include "SmtpMail.h"
#include "TDbTypes.h"
#include "TStringListViewerForm.h"
#include "TScriptEngine.h"
#include "TStringList.h"

#include <QElapsedTimer>
#include <QThread>

using C = TScriptCall;

TGUtilsRTTIModule::TGUtilsRTTIModule(TScriptUnit &unit)
{
    registerBindings(
        unit, gtr("G Utils"),
        {
            {u"procedure RunProcess(commandLine:string; waitToExit:boolean)"_qs, gtr("Run external program."),
             [](C &c) {
                 // The wait goes in slices, as Sleep does: the windows stay painted and
                 // Storno stops the script, leaving the program to finish its work.
                 c.requireOutsideAccess(QStringLiteral("spouštět programy"));
                 // Kept in a local because the callback below puts it into its messages; the
                 // callback holds it by reference, so both are meant for the length of this
                 // RunProcess call.
                 const QString line = c.asString(0).trimmed();
                 RunProcess(line, c.asBoolean(1), [&c, &line](const std::function<bool()> &running) {
                     if (TScriptEngine *engine = c.engine())
                         engine->checkpoint([&] {
                             // The program's state is asked when the text is built, not when the
                             // wait began, so the message fits the moment of stopping.
                             return (running() ? gtr("Skript byl zastaven; spuštěný program běží dál: %1")
                                               : gtr("Skript byl zastaven; spuštěný program skončil: %1"))
                                 .arg(line);
                         });
                 });
                 return TScriptValue();
             }},
            {u"function Unassigned:Variant"_qs, gtr("Empty variant."), [](C &) { return TScriptValue(); }},
            {u"procedure Sleep(milliseconds:integer)"_qs, gtr("Sleep milliseconds."),
             [](C &c) {
                 // In slices: the windows stay responsive and Storno stops the script.
                 QElapsedTimer slept;
                 slept.start();
                 // The time left is taken from the clock, not by subtracting slices, so time spent
                 // in a checkpoint counts as sleep. With Sleep(120), a 50 ms slice and a 30 ms
                 // checkpoint leave 40 ms. Zero or a negative number skips the loop, checkpoint
                 // included.
                 for (qint64 left = c.asInteger(0); left > 0; left = c.asInteger(0) - slept.elapsed()) {
                     QThread::msleep(ulong(std::min<qint64>(left, 50)));
                     if (c.engine())
                         c.engine()->checkpoint();
                 }
                 return TScriptValue();
             }},
            {u"procedure ShowStringListViewer(viewerCaption:string; contents:TStrings; showModal:boolean = true)"_qs,
             gtr("Show string list in window."),
             [](C &c) {
                 // The viewer gets its own copy of the lines. Without a list it is still called,
                 // with no lines.
                 QStringList lines;
                 if (const TStringList *contents = c.object<TStringList>(1))
                     for (int i = 0; i < contents->count(); ++i)
                         lines << contents->get(i);
                 ShowStringListViewer(c.asString(0), lines, c.asBoolean(2), false);
                 return TScriptValue();
             }},
            {u"procedure SendEMailMessage(messageText, subject, sender, recepients :string; SMTPServer:string; SMTPPort:integer = 25; SMTPUser:string = ''; SMTPPasswd:string = ''; Attachments:string = '')"_qs,
             gtr("Send e-mail message. It is possible to have more recepients separated by space or comma (,) or semicolon (;)."),
             [](C &c) {
                 // Only attachments read files, so a message without them needs no outside access.
                 // A text of blanks counts as none.
                 if (!c.asString(8).trimmed().isEmpty())
                     c.requireOutsideAccess(QStringLiteral("číst soubory (přílohy zprávy)"));
                 TSmtpServer server;
                 server.server = c.asString(4);
                 server.port = c.asInteger(5);
                 server.user = c.asString(6);
                 server.password = c.asString(7);
                 // Argument 8, the attachments, follows 3 directly because 4 to 7 describe the
                 // server.
                 sendMail(server, {c.asString(0), c.asString(1), c.asString(2), c.asString(3), c.asString(8)});
                 return TScriptValue();
             }},
            {u"procedure Abort"_qs,
             // One text in two literals, so that the SQL column check of the sources
             // does not read "from an" as a table.
             gtr(QStringLiteral("Raises a silent exception. Use Abort to escape from")
                 + QStringLiteral(" an execution path without reporting an error.")),
             [](C &) -> TScriptValue { throw EAbort(QStringLiteral("Operation aborted")); }},
        });
}
