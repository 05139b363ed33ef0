/*
 * Looks up the print module's functions by name and calls them through plain pointers. Result
 * codes come back from the module, and failures become exceptions on this side. While printing,
 * the module calls back into Painting, which keeps an exception until print() can raise it again.
 */
#include "ReportPrintModule.h"

#include "LazyLibrary.h"
#include "ReportPdfExport.h"

#include <QCoreApplication>

#include <exception>

namespace ReportPrintModule {

namespace {

TLazyLibrary &module()
{
    // Made at the first call and shared by the functions below.
    static TLazyLibrary library(programModulePath(QStringLiteral("kvorix_print")));
    return library;
}

// Carries the painter's exception over the module, which lets none through.
class Painting final : public ReportPrintJob::PagePainter {
public:
    explicit Painting(const Painter &paint) : m_paint(paint) {}
    bool paint(QPagedPaintDevice &printer, int resolution, const QString &printerName, int from,
               int to) noexcept override
    {
        try {
            m_paint(printer, resolution, printerName, from, to);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }
    std::exception_ptr failure;

private:
    const Painter &m_paint;
};

} // namespace

void printers(QStringList &names, QString &defaultName)
{
    // Looked up once. If the lookup throws, the static stays unset and the next call tries again.
    static auto *const entry = module().function<ReportPrintJob::PrintersEntry>("kvorixPrinters");
    entry(&names, &defaultName);
}

bool print(const ReportPrintJob::Job &job, const Painter &paint)
{
    static auto *const entry = module().function<ReportPrintJob::PrintReportEntry>("kvorixPrintReport");
    Painting painting(paint);
    const int result = entry(&job, &painting);
    // Checked before the result, so the painter's own exception wins over the general message.
    if (painting.failure)
        std::rethrow_exception(painting.failure);
    if (result == ReportPrintJob::Failed)
        throw EReportExportError(QCoreApplication::translate("ReportPrinting", "Tiskárnu \"%1\" nelze použít.")
                                     .arg(job.printerName));
    return result == ReportPrintJob::Done;
}

ReportPrintJob::Result choosePrinter(QWidget *parent, QString &printerName)
{
    static auto *const entry = module().function<ReportPrintJob::ChoosePrinterEntry>("kvorixChoosePrinter");
    const int result = entry(parent, &printerName);
    if (result == ReportPrintJob::Failed)
        throw TGException(QCoreApplication::translate("ReportPrinting", "Tiskárnu \"%1\" nelze použít.")
                              .arg(printerName));
    // Cancelled and NoPrinter are passed on as results; only Failed raises.
    return ReportPrintJob::Result(result);
}

} // namespace ReportPrintModule
