#include "ComputerClockCheck.h"

#include "ContainerValueText.h"
#include "GTranslate.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <set>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr qint64 kQuarterHour = 15 * 60;
constexpr qint64 kFreshPunch = 24 * 3600;

qint64 secondsBetween(TDateTime from, TDateTime to) { return std::llround((to - from) * kSecondsPerDay); }

// Whether some zone is that far from UTC, in winter or in summer.
bool someZoneIsAt(qint64 offset)
{
    static const std::set<qint64> offsets = [] {
        std::set<qint64> all;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
            const QTimeZone zone(id);
            for (const QDateTime &at : {now, now.addMonths(6)})
                all.insert(zone.offsetFromUtc(at));
        }
        return all;
    }();
    return offsets.contains(offset);
}

QString refused(TDateTime computer, const char *witness, TDateTime at, const char *remedy)
{
    return gtr("Hodiny terminálu nebyly nastaveny: hodiny tohoto počítače (%1) se rozcházejí s %2 (%3) o více než "
               "%4 min. %5")
        .arg(momentInSentence(dateTimeToQDateTime(computer)), gtr(witness), momentInSentence(dateTimeToQDateTime(at)))
        .arg(kClockToleranceSeconds / 60)
        .arg(gtr(remedy));
}

} // namespace

QString momentInSentence(const QDateTime &moment)
{
    if (!catalogueInUse())
        return QLocale(QLocale::Czech, QLocale::Czechia).toString(moment, QStringLiteral("d.M.yyyy H:mm:ss"));
    return formatDateTime(qDateTimeToDateTime(moment));
}

std::optional<qint64> zoneGapSeconds(TDateTime computer, TDateTime server, int computerUtcOffset)
{
    const qint64 ahead = secondsBetween(computer, server);
    const qint64 gap = std::llround(double(ahead) / double(kQuarterHour)) * kQuarterHour;
    if (!someZoneIsAt(computerUtcOffset + gap))
        return std::nullopt;
    return gap;
}

bool serverShowsComputersTimeOfDay(TDateTime computer, const TClockWitnesses &witnesses)
{
    return witnesses.server && zoneGapSeconds(computer, *witnesses.server, witnesses.computerUtcOffset).value_or(0) == 0;
}

QString computerClockDoubt(TDateTime computer, const TClockWitnesses &witnesses)
{
    if (witnesses.server) {
        // The server's clock less the part a time zone can explain.
        const qint64 zoneGap = zoneGapSeconds(computer, *witnesses.server, witnesses.computerUtcOffset).value_or(0);
        if (std::llabs(secondsBetween(computer, *witnesses.server) - zoneGap) > kClockToleranceSeconds)
            return refused(computer, "hodinami databázového serveru", *witnesses.server,
                           "Opravte ty hodiny, které jdou špatně.");
        // A server that shows another time of day cannot tell a zone's
        // difference from a computer clock wrong by as many hours: the
        // terminal's stamps and its last read tell a computer behind them, as
        // on a file.
        if (serverShowsComputersTimeOfDay(computer, witnesses))
            return QString();
    }
    // A terminal's stamp ahead tells no more than that one of the two clocks
    // is wrong: the clerk knows which.
    if (witnesses.terminal && secondsBetween(computer, *witnesses.terminal) > kClockToleranceSeconds)
        return refused(computer, "časem posledního záznamu z terminálu", *witnesses.terminal,
                       "Jdou-li hodiny tohoto počítače správně, jdou napřed hodiny terminálu: nastavte je ručně na "
                       "terminálu. Jinak opravte hodiny tohoto počítače.");
    // A fresh punch that agrees tells the terminal's clock was put right.
    const bool terminalAgrees = witnesses.terminal && secondsBetween(computer, *witnesses.terminal) >= -kFreshPunch;
    if (!terminalAgrees && witnesses.stored && secondsBetween(computer, *witnesses.stored) > kClockToleranceSeconds)
        return refused(computer, "časem záznamu z terminálu uloženého dříve", *witnesses.stored,
                       "Jdou-li hodiny tohoto počítače správně, šly napřed hodiny terminálu: zkontrolujte je a "
                       "případně je nastavte ručně na terminálu. Jinak opravte hodiny tohoto počítače.");
    if (witnesses.lastRead && secondsBetween(computer, *witnesses.lastRead) > kClockToleranceSeconds)
        return refused(computer, "časem posledního načtení terminálu", *witnesses.lastRead,
                       "Opravte hodiny tohoto počítače. Jdou-li správně, šly napřed hodiny počítače, který terminál "
                       "načetl naposledy: zkontrolujte hodiny terminálu a případně je nastavte ručně na terminálu.");
    return QString();
}
