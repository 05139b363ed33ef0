#include "ComputerClockCheck.h"

#include "ContainerValueText.h"
#include "GTranslate.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr qint64 kHalfHour = 30 * 60;
constexpr qint64 kWidestZoneGap = 14 * 3600;

qint64 secondsBetween(TDateTime from, TDateTime to) { return std::llround((to - from) * kSecondsPerDay); }

QString refused(TDateTime computer, const char *witness, TDateTime at)
{
    return gtr("Hodiny terminálu nebyly nastaveny: hodiny tohoto počítače (%1) se rozcházejí s %2 (%3) o více než "
               "%4 min. Opravte ty hodiny, které jdou špatně.")
        .arg(momentInSentence(dateTimeToQDateTime(computer)), gtr(witness), momentInSentence(dateTimeToQDateTime(at)))
        .arg(kClockToleranceSeconds / 60);
}

} // namespace

QString momentInSentence(const QDateTime &moment)
{
    if (!catalogueInUse())
        return QLocale(QLocale::Czech, QLocale::Czechia).toString(moment, QStringLiteral("d.M.yyyy H:mm:ss"));
    return formatDateTime(qDateTimeToDateTime(moment));
}

std::optional<qint64> zoneGapSeconds(TDateTime computer, TDateTime server)
{
    const qint64 ahead = secondsBetween(computer, server);
    if (std::llabs(ahead) > kWidestZoneGap + kClockToleranceSeconds)
        return std::nullopt;
    return std::llround(double(ahead) / double(kHalfHour)) * kHalfHour;
}

QString computerClockDoubt(TDateTime computer, const TClockWitnesses &witnesses)
{
    // The server's clock less the part a time zone can explain.
    const auto serverDisagreement = [computer](TDateTime server) {
        return secondsBetween(computer, server) - zoneGapSeconds(computer, server).value_or(0);
    };
    // A server's clock, where there is one, decides alone.
    if (witnesses.server)
        return std::llabs(serverDisagreement(*witnesses.server)) > kClockToleranceSeconds
                   ? refused(computer, "hodinami databázového serveru", *witnesses.server)
                   : QString();
    if (witnesses.terminal && secondsBetween(computer, *witnesses.terminal) > kClockToleranceSeconds)
        return refused(computer, "časem posledního záznamu z terminálu", *witnesses.terminal);
    if (witnesses.lastRead && secondsBetween(computer, *witnesses.lastRead) > kClockToleranceSeconds)
        return refused(computer, "časem posledního načtení terminálu", *witnesses.lastRead);
    return QString();
}
