#pragma once
// What the main window shows of the reads no clerk started (UnattendedReads.h):
// a line per master terminal with the moment of its last unattended read, how
// it went and who works with the terminal now, the lines that call for a
// clerk's look marked (the last read failed, or none for a day), and the
// caption that counts them. Shown only where some terminal was ever read
// unattended: a firm that runs no reader sees nothing new. No widgets here.

#include "UnattendedReads.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct TUnattendedReadLine {
    // Terminál, Popis, Poslední čtení bez obsluhy, Výsledek, Právě pracuje.
    QStringList cells;
    bool needsLook = false;
    QString toolTip;
};

struct TUnattendedReadsSummary {
    bool shown = false;
    QString caption;
    std::vector<TUnattendedReadLine> lines;
};

QStringList unattendedReadsHeaders();
TUnattendedReadsSummary summarizeUnattendedReads(const std::vector<TUnattendedRead> &reads, const QDateTime &now);
