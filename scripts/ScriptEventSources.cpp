#include "ScriptEventSources.h"

#include <QHash>

namespace {

// By the source's name in upper case: categories compare without regard to case.
QHash<QString, QString> &captions()
{
    static QHash<QString, QString> known;
    return known;
}

// The program's own windows, so that their events are named before the
// window was first opened in a run. A caption seen at run time (a translated
// one) takes precedence.
QString builtInCaption(const QString &source)
{
    static const QHash<QString, QString> known{
        {QStringLiteral("TCSB_OSOBA"), QStringLiteral("Seznam osob")},
        {QStringLiteral("TBRF_OSOBA"), QStringLiteral("Osoba")},
        {QStringLiteral("TCSB_PUVDOCHAZKA"), QStringLiteral("Seznam původní docházky")},
        {QStringLiteral("TCSB_OPERACETERMINALU"), QStringLiteral("Seznam operací terminálu")},
        {QStringLiteral("TBRF_OPERACETERMINALU"), QStringLiteral("Operace terminálu")},
        {QStringLiteral("TFORM_TERMINAL"), QStringLiteral("Terminál")},
        {QStringLiteral("TCSBI_SPINANIRELE"), QStringLiteral("Spínání relé")},
        {QStringLiteral("TCSBI_IMPLICITNICASYOPERACI"), QStringLiteral("Časy implicitních operací")},
        {QStringLiteral("TLOGCSBROWSER"), QStringLiteral("Log soubor událostí")},
        {QStringLiteral("TDBLOGCSBROWSER"), QStringLiteral("DB Log soubor událostí")},
        {QStringLiteral("TREPORTMANAGERDIALOGFORM"), QStringLiteral("Manažer výstupních sestav")},
    };
    return known.value(source);
}

} // namespace

void setEventSourceCaption(const QString &source, const QString &caption)
{
    if (!source.trimmed().isEmpty() && !caption.trimmed().isEmpty())
        captions().insert(source.trimmed().toUpper(), caption.trimmed());
}

QString eventSourceLabel(const QString &category)
{
    const QString source = category.trimmed().toUpper();
    QString caption = captions().value(source);
    if (caption.isEmpty())
        caption = builtInCaption(source);
    return caption.isEmpty() || caption == category.trimmed() ? category
                                                              : QStringLiteral("%1 (%2)").arg(caption, category.trimmed());
}
