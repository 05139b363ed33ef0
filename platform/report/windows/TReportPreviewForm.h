#pragma once
// The preview of a prepared report: its pages at a chosen zoom, each at its
// own paper size, with printing and export to PDF. Shown modal and maximised;
// it opens at the top of the first page, fitted to the window's width.

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class TPreparedReport;
class TReportPageView;

class TReportPreviewForm : public QDialog {
    Q_OBJECT
public:
    // The form keeps the report for its life.
    explicit TReportPreviewForm(std::shared_ptr<const TPreparedReport> report, QWidget *parent = nullptr);
    ~TReportPreviewForm() override;

    // Shows the report modally and maximised.
    static void showReport(std::shared_ptr<const TPreparedReport> report, QWidget *parent = nullptr);

    int currentPage() const;
    int pageCount() const;
    void setCurrentPage(int page);
    double zoomFactor() const;
    void setZoomFactor(double factor);

    // The file chosen for an export (empty: cancelled); replaced by tests.
    std::function<QString(const QString &suggestedName)> chooseExportFile;

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    // Prints with the print dialog; errors are shown.
    void printReport();
    // Asks for a file (and before overwriting one) and writes the PDF; errors are shown.
    void exportPdf();

    TReportPageView *pageView() const { return m_view; }

private:
    void updatePageLabel();

    std::shared_ptr<const TPreparedReport> m_report;
    TReportPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
};

namespace ReportExportQuestions {
// Whether a file may be written: true when it does not exist, else the answer
// to "Soubor ... již existuje. Má být přepsán?".
bool mayWrite(const QString &fileName);
} // namespace ReportExportQuestions
