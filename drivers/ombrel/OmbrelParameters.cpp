/*
 * Turns the parameter text into an OmbrelParameters value and produces the suggested text for a
 * new terminal. read() splits the text once and looks up each parameter by name, so the order of
 * the lines in the text does not steer the reading here. Texts are taken as they stand, yes-no
 * values and numbers go through the helpers, and the first bad number ends the reading with an
 * exception. Both directions use the names in OmbrelParam, so a changed name would no longer match
 * parameter texts already stored.
 */
#include "OmbrelParameters.h"

#include "ConvertErrorText.h"
#include "DriverParameterSecrets.h"

#include <QDir>

#include <algorithm>

namespace kvorix::driver::ombrel {

namespace {

QString name(const char16_t *text) { return QString::fromUtf16(text); }

QString value(const char16_t *parameter, const QStringList &lines)
{
    return TAbstractTerminalAPI::paramValue(name(parameter), lines);
}

bool yesNo(const char16_t *parameter, const QStringList &lines)
{
    const QString text = value(parameter, lines);
    // Any other text, an empty one included, counts as no; this is why the default text can use
    // "false" and "NE" alike.
    return text.compare(QLatin1String("ANO"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// errorName is the name the failure text gives, which for the key length is
// not the parameter's own.
int number(const char16_t *parameter, const QStringList &lines, int missing, const QString &errorName)
{
    const QString text = value(parameter, lines);
    // "Name=" with nothing after it counts as missing and takes the default, not as a bad number.
    if (text.isEmpty())
        return missing;
    bool ok = false;
    // Base 10 is fixed, so "010" is 10 and "0x10" fails. A value too large for int fails in the
    // same way as text that is no number.
    const int result = text.toInt(&ok, 10);
    if (!ok)
        throw TOmbrelTerminalAPIException(QStringLiteral("Chybně zadán parametr: \"%1\"!").arg(errorName)
                                          + notIntegerText(text));
    return result;
}

} // namespace

OmbrelParameters OmbrelParameters::read(const QString &text)
{
    const QStringList lines = TAbstractTerminalAPI::splitParams(text);
    OmbrelParameters p;
    p.mailboxMode = yesNo(OmbrelParam::MailboxMode, lines);
    p.operationsFile = value(OmbrelParam::OperationsFile, lines);
    p.defaultTimesFile = value(OmbrelParam::DefaultTimesFile, lines);
    p.saldoFile = value(OmbrelParam::SaldoFile, lines);
    p.historyFile = value(OmbrelParam::HistoryFile, lines);
    p.reportMissingHistory = yesNo(OmbrelParam::ReportMissingHistory, lines);
    p.pop3Server = value(OmbrelParam::Pop3Server, lines);
    // Only the form of the number is checked here; the constructor of Pop3Session refuses a port
    // outside 1 to 65535.
    p.pop3Port = number(OmbrelParam::Pop3Port, lines, 110, name(OmbrelParam::Pop3Port));
    p.pop3User = value(OmbrelParam::Pop3User, lines);
    p.pop3Password = DriverParameterSecrets::opened(value(OmbrelParam::Pop3Password, lines));
    p.attachmentMask = value(OmbrelParam::AttachmentMask, lines);
    p.keyIsPartOfCode = yesNo(OmbrelParam::KeyIsPartOfCode, lines);
    // Start and length are passed on without a range check, so zero or a negative number reaches
    // the code that cuts out the key.
    p.keyStart = number(OmbrelParam::KeyStart, lines, 1, name(OmbrelParam::KeyStart));
    p.keyLength = number(OmbrelParam::KeyLength, lines, 20, QStringLiteral("PocetZnakuIDMedia"));
    p.pop3AllowClearText = yesNo(OmbrelParam::Pop3ClearText, lines);
    // libcurl takes a time-out of 0 as no limit at all, so 0 or -5 becomes 1 second here instead
    // of switching the limit off.
    p.pop3TimeoutSeconds = std::max(1, number(OmbrelParam::Pop3Timeout, lines, 300, name(OmbrelParam::Pop3Timeout)));
    p.pop3StallSeconds = std::max(1, number(OmbrelParam::Pop3StallTime, lines, 60, name(OmbrelParam::Pop3StallTime)));
    return p;
}

QString OmbrelParameters::defaultText()
{
    const QString home = QDir::homePath() + u'/';
    // An array of pairs and not a map, because its order is the order of the lines in the text.
    const std::pair<const char16_t *, QString> lines[] = {
        {OmbrelParam::MailboxMode, QStringLiteral("false")},
        {OmbrelParam::OperationsFile, home + QStringLiteral("Operac01.Kyl")},
        {OmbrelParam::DefaultTimesFile, home + QStringLiteral("StDoba01.Kyl")},
        {OmbrelParam::SaldoFile, home + QStringLiteral("Saldo01.Kyl")},
        {OmbrelParam::HistoryFile, home + QStringLiteral("karty01.txt")},
        {OmbrelParam::ReportMissingHistory, QStringLiteral("NE")},
        {OmbrelParam::Pop3Server, QString()},
        {OmbrelParam::Pop3Port, QStringLiteral("110")},
        {OmbrelParam::Pop3User, QString()},
        {OmbrelParam::Pop3Password, QString()},
        {OmbrelParam::AttachmentMask, QStringLiteral("*.*")},
        {OmbrelParam::KeyIsPartOfCode, QStringLiteral("NE")},
        {OmbrelParam::KeyStart, QStringLiteral("1")},
        {OmbrelParam::KeyLength, QStringLiteral("20")},
    };
    QStringList text;
    for (const auto &[parameter, suggested] : lines)
        text << name(parameter) + u'=' + suggested;
    // CR stands between the lines and not after the last one. The text begins with "Stahovat data
    // mailem=false", CR, "Operace=".
    return text.join(u'\r');
}

} // namespace kvorix::driver::ombrel
