#pragma once
// The pages of a prepared report one under another, each at its own paper
// size and orientation, at a zoom. Only the pages in sight are painted (a
// report of thousands of pages opens at once), and the view opens at the top
// of the first page.

#include <QAbstractScrollArea>
#include <QPixmap>
#include <memory>
#include <vector>

class TPreparedReport;

class TReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TReportPageView(QWidget *parent = nullptr);

    void setReport(std::shared_ptr<const TPreparedReport> report);
    int pageCount() const;
    // The page at the top of the view, from 1 (0 without pages).
    int currentPage() const { return m_current; }
    // Scrolls the top of the page (from 1) to the top of the view.
    void setCurrentPage(int page);

    // Screen pixels per report unit (1: the paper's size at 96 dots per inch).
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double factor);
    void zoomIn();
    void zoomOut();
    // The widest page fills the view's width, or the current page the whole view;
    // the choice holds while the window changes its size.
    void fitToWidth();
    void fitInView();
    // Where a page (from 0) lies in the scrolled content, in pixels.
    QRect pageRect(int index) const;

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { None, Width, Page };
    void relayout();
    void applyFit();
    void updateCurrent();
    const QPixmap &pageImage(int index, const QSize &size);

    std::shared_ptr<const TPreparedReport> m_report;
    double m_zoom = 1;
    Fit m_fit = Fit::Width;
    int m_current = 0;
    bool m_jumping = false;
    std::vector<int> m_tops;
    int m_contentWidth = 0, m_contentHeight = 0;
    // The pages last painted, at the zoom they were painted at.
    struct Cached {
        int page = -1;
        QPixmap image;
    };
    std::vector<Cached> m_cache;
};
