/*
 * Builds small templates for the tests and turns a prepared report back into texts they can
 * compare, either straight from its pages or by way of a PDF read by pdftotext.
 */
#include "ReportTestSupport.h"

#include "ReportPdfExport.h"
#include "TPreparedReport.h"

#include <QProcess>
#include <QTemporaryDir>

TReportMemo &addMemo(TReportBand &band, const QString &name, const QString &text, double left, double top,
                     double width, double height)
{
    auto memo = std::make_unique<TReportMemo>();
    memo->name = name;
    memo->text = text;
    memo->left = left;
    memo->top = top;
    memo->width = width;
    memo->height = height;
    return band.add(std::move(memo));
}

std::unique_ptr<TBandReport> newReport(const QString &name)
{
    auto report = std::make_unique<TBandReport>();
    report->name = name;
    report->addPage();
    return report;
}

QStringList pageTexts(const TPreparedReport &report, int page)
{
    QStringList texts;
    for (const TPreparedItem *item : report.textItems(page))
        texts << report.pages.at(size_t(page)).text(*item);
    return texts;
}

QString pdfText(const TPreparedReport &report)
{
    // The folder and the PDF in it are deleted when this returns, so the text is read out before
    // that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    ReportPdfExport::exportToFile(report, file);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // A failed run becomes the returned text, so the comparing test shows the reason among its own
    // values.
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(pdftotext.readAllStandardError()));
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}
