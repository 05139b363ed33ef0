/*
 * Translates a message by comparing it with two tables: whole messages first, then messages that
 * open with a quoted value and end in a known phrase. The tables hold Czech source texts that go
 * through the Qt translator at the moment of the call, so an installed translation can replace
 * them. A message that matches neither table comes back unchanged.
 */
#include "ReportErrorText.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace ReportErrorText {

namespace {

QString trErrorText(const char *text)
{
    return QCoreApplication::translate("ReportErrorText", text);
}

} // namespace

QString inCzech(const QString &message)
{
    struct Fixed {
        const char *english;
        const char *czech;
    };
    // The noop macro just marks the texts for the translation tools; the lookup itself happens in
    // trErrorText.
    static const Fixed fixed[] = {
        {"Floating point division by zero", QT_TRANSLATE_NOOP("ReportErrorText", "Dělení nulou")},
        {"Division by zero", QT_TRANSLATE_NOOP("ReportErrorText", "Dělení nulou")},
        {"Floating point overflow", QT_TRANSLATE_NOOP("ReportErrorText", "Přetečení čísla s desetinnou čárkou")},
        {"Arithmetic overflow", QT_TRANSLATE_NOOP("ReportErrorText", "Přetečení při výpočtu")},
        {"Invalid floating point operation", QT_TRANSLATE_NOOP("ReportErrorText", "Neplatná operace s číslem")},
        {"Invalid typecast", QT_TRANSLATE_NOOP("ReportErrorText", "Neplatný převod typu")},
        {"Invalid class typecast", QT_TRANSLATE_NOOP("ReportErrorText", "Neplatný převod třídy")},
        {"Stack overflow", QT_TRANSLATE_NOOP("ReportErrorText", "Přetečení zásobníku")},
        {"Out of memory", QT_TRANSLATE_NOOP("ReportErrorText", "Nedostatek paměti")},
        {"Script terminated", QT_TRANSLATE_NOOP("ReportErrorText", "Skript překročil povolený počet kroků")},
    };
    // The whole message has to match, case included.
    for (const Fixed &f : fixed)
        if (message == QLatin1String(f.english))
            return trErrorText(f.czech);
    struct Quoted {
        const char *english; // the text after the quoted value
        const char *czech;   // %1: the value
    };
    static const Quoted quoted[] = {
        {" is not a valid integer value", QT_TRANSLATE_NOOP("ReportErrorText", "'%1' není platné celé číslo")},
        {" is not a valid floating point value", QT_TRANSLATE_NOOP("ReportErrorText", "'%1' není platné číslo")},
        {" is not a valid boolean value", QT_TRANSLATE_NOOP("ReportErrorText", "'%1' není platná logická hodnota")},
        {" is not a valid date and time", QT_TRANSLATE_NOOP("ReportErrorText", "'%1' není platné datum a čas")},
        {" is not a valid date", QT_TRANSLATE_NOOP("ReportErrorText", "'%1' není platné datum")},
        {" is not a valid time", QT_TRANSLATE_NOOP("ReportErrorText", "'%1' není platný čas")},
    };
    if (message.startsWith(u'\'')) {
        for (const Quoted &q : quoted) {
            // The closing quote is part of the tail, so a value that itself contains quotes is
            // still cut out whole. For '12a' is not a valid integer value, the message has 34
            // characters and the tail 30, so mid(1, 3) gives 12a.
            const QString tail = QLatin1Char('\'') + QLatin1String(q.english);
            // The size test keeps the opening quote from serving as the closing one too, which
            // would make the length -1.
            if (message.endsWith(tail) && message.size() > tail.size())
                return trErrorText(q.czech).arg(message.mid(1, message.size() - tail.size() - 1));
        }
    }
    return message;
}

} // namespace ReportErrorText
