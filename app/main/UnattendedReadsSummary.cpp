#include "UnattendedReadsSummary.h"

#include "ContainerValueText.h"
#include "GTranslate.h"
#include "TDateTime.h"

#include <algorithm>

namespace {

QString momentText(const QDateTime &moment)
{
    return formatDateTime(qDateTimeToDateTime(moment));
}

} // namespace

QStringList unattendedReadsHeaders()
{
    return {gtr("Terminál"), gtr("Popis"), gtr("Poslední čtení bez obsluhy"), gtr("Výsledek"), gtr("Právě pracuje")};
}

TUnattendedReadsSummary summarizeUnattendedReads(const std::vector<TUnattendedRead> &reads, const QDateTime &now)
{
    TUnattendedReadsSummary summary;
    summary.shown = std::any_of(reads.begin(), reads.end(), [](const TUnattendedRead &r) {
        return r.lastRead.isValid() || !r.spooled.empty();
    });
    if (!summary.shown)
        return summary;
    int looks = 0;
    for (const TUnattendedRead &read : reads) {
        TUnattendedReadLine line;
        QString result;
        if (!read.lastRead.isValid())
            result = gtr("bez obsluhy se nečte");
        else if (read.failed)
            result = gtr("CHYBA: %1").arg(read.error);
        else if (read.outside.any())
            result = gtr("záznamů: %1; %2").arg(read.records).arg(outsideAttendanceLine(read.outside));
        else
            result = gtr("v pořádku, záznamů: %1").arg(read.records);
        // Records a read took and could not store wait in that account's spool.
        QStringList waiting;
        for (const TSpooledWaiting &spool : read.spooled)
            waiting << gtr("%1 (počítač %2, účet %3)").arg(spool.count).arg(spool.computer, spool.account);
        if (!waiting.isEmpty())
            result += gtr("; čeká na uložení v záložním souboru: %1").arg(waiting.join(QStringLiteral(", ")));
        const QString holder = read.holder ? gtr("%1 (do %2)").arg(read.holder->who, momentText(read.holder->until))
                                           : QString();
        line.cells = {read.code, read.name, read.lastRead.isValid() ? momentText(read.lastRead) : QString(), result,
                      holder};
        line.needsLook = unattendedReadNeedsLook(read, now);
        if (line.needsLook) {
            ++looks;
            if (!read.spooled.empty())
                line.toolTip = gtr("Záznamy převzaté z terminálu čekají v záložním souboru na uložení do databáze; "
                                   "uloží je kvorix-reader nebo úloha čtení v programu na uvedeném počítači a účtu.");
            else
                line.toolTip = read.failed ? read.error
                                           : gtr("Terminál nebyl bez obsluhy přečten déle než den: běží kvorix-reader?");
        }
        if (!read.computer.isEmpty())
            line.toolTip += (line.toolTip.isEmpty() ? QString() : QStringLiteral("\n"))
                + gtr("Naposledy četl počítač %1.").arg(read.computer);
        summary.lines.push_back(std::move(line));
    }
    summary.caption = looks == 0 ? gtr("Čtení terminálů bez obsluhy")
                                 : gtr("Čtení terminálů bez obsluhy – pozor, terminálů k prověření: %1").arg(looks);
    return summary;
}
