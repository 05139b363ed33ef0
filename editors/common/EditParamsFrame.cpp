/*
 * Runs an editor's dialog on behalf of a host that passes raw buffers and expects a number back.
 * runEditParams() copies the incoming text, reads the settings if the family wants them, lets the
 * family refuse, and then runs its dialog. The host's text buffer is written only after every
 * check has passed. Exceptions are turned into error boxes at this border.
 */
#include "EditParamsFrame.h"

#include "GMessags.h"

#include <QApplication>
#include <QThread>

#include <dlfcn.h>

namespace kvorix::editors {

namespace {

// Keeps the library that holds this code loaded for the rest of the process.
void pinThisLibrary()
{
    // A static local is initialised once, even when several threads arrive together.
    static const bool pinned = [] {
        Dl_info info{};
        // RTLD_NOLOAD loads nothing new: it finds the library already in memory, and RTLD_NODELETE
        // then marks it to stay.
        if (dladdr(reinterpret_cast<const void *>(&pinThisLibrary), &info) && info.dli_fname)
            dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return true;
    }();
    (void)pinned;
}

// Called from the catch handlers of runEditParams(), where a second exception would escape to the
// host; hence the catch of everything.
void showFailure(const QString &text)
{
    try {
        ErrorMsg(text);
    } catch (...) {
    }
}

} // namespace

QString incomingParameterText(const char16_t *buffer)
{
    if (!buffer)
        return {};
    qsizetype length = 0;
    // The length is tested before the character, so nothing past index 2048 is read. A longer text
    // comes out as 2049 characters and thus still exceeds the limit.
    while (length < maxParameterTextLength + 1 && buffer[length] != u'\0')
        ++length;
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

bool dialogsAvailable()
{
    // The cast gives null for a missing or non-graphical application.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

std::int32_t runEditParams(const void *settingsBuffer, std::int32_t settingsSize, char16_t *paramsText,
                           const EditorFamily &family)
{
    pinThisLibrary();
    try {
        if (!paramsText)
            return 0;
        const QString text = incomingParameterText(paramsText);
        std::unique_ptr<EditorTerminalSettings> settings;
        if (family.readsSettings) {
            settings = std::make_unique<EditorTerminalSettings>(settingsBuffer, settingsSize);
            if (family.refusal) {
                if (const std::optional<QString> refused = family.refusal(settings->settings())) {
                    InfoMsg(*refused);
                    return 0;
                }
            }
        }
        if (!dialogsAvailable())
            throw TGException(QStringLiteral("Editor parametrů terminálu lze otevřít jen v grafickém programu!"));
        const std::optional<QString> confirmed = family.runDialog(text, settings.get());
        if (!confirmed)
            return 0;
        // The dialogs refuse "OK" for a longer text; nothing is ever cut here.
        if (confirmed->size() > maxParameterTextLength)
            throw TGException(QStringLiteral("Text parametrů terminálu je delší než %1 znaků!").arg(maxParameterTextLength));
        std::copy_n(reinterpret_cast<const char16_t *>(confirmed->utf16()), confirmed->size(), paramsText);
        // The longest text, 2048 characters, puts the NUL at index 2048, so the host's buffer must
        // have room for 2049.
        paramsText[confirmed->size()] = u'\0';
        return -1;
    } catch (const TGException &e) {
        showFailure(e.message());
    } catch (const std::exception &e) {
        showFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showFailure(QStringLiteral("Neznámá chyba editoru parametrů terminálu!"));
    }
    return 0;
}

} // namespace kvorix::editors
