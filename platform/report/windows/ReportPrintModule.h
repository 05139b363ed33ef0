#pragma once
// The program's side of the print module (printing/ReportPrintJob.h): opened
// at the first call; a module that cannot be opened raises TGException naming it.

#include "ReportPrintJob.h"

#include <QStringList>

#include <functional>

namespace ReportPrintModule {

// The system's printers and the default one.
void printers(QStringList &names, QString &defaultName);

// Paints the pages from to to on the printer set up and chosen.
using Painter = std::function<void(QPagedPaintDevice &printer, int resolution, const QString &printerName, int from,
                                   int to)>;

// Sets up the printer of the job, shows the print dialog when asked and calls
// the painter with the pages chosen; false when the dialog was cancelled.
// What the painter raises is raised here.
bool print(const ReportPrintJob::Job &job, const Painter &paint);

// The print dialog without printing to a file: Done with the printer's name,
// Cancelled, or NoPrinter when none is installed.
ReportPrintJob::Result choosePrinter(QWidget *parent, QString &printerName);

} // namespace ReportPrintModule
