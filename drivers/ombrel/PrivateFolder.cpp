/*
 * Reports failures of the private state folder as the driver's own exception, and encodes text
 * into file names, a different name for each different text.
 */
#include "PrivateFolder.h"

#include "OmbrelParameters.h"
#include "PrivateStateFolder.h"

namespace kvorix::driver::ombrel {

namespace {

[[noreturn]] void refuse(const QString &folder, const QString &reason)
{
    throw TOmbrelTerminalAPIException(
        QStringLiteral("Soukromou složku ovladače '%1' nelze použít!").arg(folder) + u'\r' + reason);
}

} // namespace

QString privateFolder()
{
    try {
        return privateStateFolder(QStringLiteral("Ombrel"));
    } catch (const EPrivateStateFolder &e) {
        // With no folder to name, the message goes out alone.
        if (e.folder().isEmpty())
            throw TOmbrelTerminalAPIException(e.message());
        refuse(e.folder(), e.message());
    }
}

QString fileNameText(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        // "a.b" gives "a%002Eb"; "%" itself becomes "%0025", so an encoded name cannot be mistaken
        // for plain text.
        result += plain ? QString(c) : QStringLiteral("%%1").arg(static_cast<int>(u), 4, 16, QChar(u'0')).toUpper();
    }
    return result;
}

} // namespace kvorix::driver::ombrel
