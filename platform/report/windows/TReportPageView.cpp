/*
 * Lays the pages of a report in one column of pixels, scrolls over it and paints the part in
 * sight. applyFit turns the chosen fit into m_zoom and ends in relayout, which rebuilds m_tops,
 * the content size and the scroll bar ranges and empties the image cache. Painting, page lookup
 * and jumps then read m_tops together with the scroll bar values, so a new zoom or report has to
 * pass through relayout first.
 */
#include "TReportPageView.h"

#include "TPreparedReport.h"
#include "TReportRenderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

constexpr int kGap = 12;          // between pages and around them, in pixels
constexpr int kCachedPages = 6;   // pages kept painted for scrolling back and forth
constexpr double kZoomStep = 1.25;

} // namespace

TReportPageView::TReportPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TReportPageView::setReport(std::shared_ptr<const TPreparedReport> report)
{
    m_report = std::move(report);
    m_cache.clear();
    // Set before applyFit, which reads it when a whole page is to fit. setCurrentPage then finds
    // it unchanged and emits nothing, so the caller refreshes its own page display.
    m_current = pageCount() > 0 ? 1 : 0;
    applyFit();
    setCurrentPage(m_current);
}

int TReportPageView::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

QRect TReportPageView::pageRect(int index) const
{
    const QSizeF units = m_report->pages.at(size_t(index)).sizeUnits();
    const int w = qRound(units.width() * m_zoom), h = qRound(units.height() * m_zoom);
    const int left = qMax(kGap, (qMax(m_contentWidth, viewport()->width()) - w) / 2);
    return {left, m_tops.at(size_t(index)), w, h};
}

void TReportPageView::relayout()
{
    // Tops must ascend, because the lookups use a binary search. Two pages 1000 high at zoom 1
    // give tops 12 and 1024 and a content height of 2036.
    m_tops.clear();
    m_contentWidth = 0;
    int y = kGap;
    for (int i = 0; i < pageCount(); ++i) {
        const QSizeF units = m_report->pages[size_t(i)].sizeUnits();
        m_tops.push_back(y);
        y += qRound(units.height() * m_zoom) + kGap;
        m_contentWidth = qMax(m_contentWidth, qRound(units.width() * m_zoom) + 2 * kGap);
    }
    m_contentHeight = y;
    horizontalScrollBar()->setRange(0, qMax(0, m_contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    // Narrowing the range can move the value, which calls scrollContentsBy and may change
    // m_current; callers that must hold the page save it first and go back to it afterwards.
    verticalScrollBar()->setRange(0, qMax(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(qMax(1, viewport()->height() / 20));
    m_cache.clear();
    viewport()->update();
}

void TReportPageView::applyFit()
{
    if (!pageCount())
        return relayout();
    if (m_fit == Fit::Width) {
        double widest = 1;
        for (const TPreparedPage &page : m_report->pages)
            widest = qMax(widest, page.sizeUnits().width());
        // Room for the vertical scroll bar, which a long report always shows.
        const int room = viewport()->width() - 2 * kGap
            - (verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        // With a viewport of 1000, a hidden bar 16 wide and pages 800 wide, the room is 960 and
        // the zoom 1.2. Once the bar shows, the viewport is 984 and the result is the same, so the
        // fit does not swing between two zooms.
        m_zoom = qMax(0.05, room / widest);
    } else if (m_fit == Fit::Page) {
        const QSizeF units = m_report->pages.at(size_t(qMax(0, m_current - 1))).sizeUnits();
        m_zoom = qMax(0.05, qMin((viewport()->width() - 2 * kGap) / units.width(),
                                 (viewport()->height() - 2 * kGap) / units.height()));
    }
    relayout();
}

void TReportPageView::setCurrentPage(int page)
{
    if (!pageCount())
        return;
    page = qBound(1, page, pageCount());
    // Holds updateCurrent back while the bar moves: near the end the bar stops short of the page's
    // top, and the page under the middle would replace the one asked for.
    m_jumping = true;
    verticalScrollBar()->setValue(m_tops[size_t(page - 1)] - kGap);
    m_jumping = false;
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void TReportPageView::updateCurrent()
{
    if (!pageCount())
        return;
    // The page under the middle of the view.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    // The count of tops at or above the point is the page number from 1. Adding the gap gives the
    // space between two pages to the lower one.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), middle + kGap);
    const int page = qBound(1, int(after - m_tops.begin()), pageCount());
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void TReportPageView::setZoomFactor(double factor)
{
    if (factor <= 0)
        return;
    const int page = m_current;
    m_fit = Fit::None;
    m_zoom = qBound(0.05, factor, 20.0);
    relayout();
    setCurrentPage(page);
}

void TReportPageView::zoomIn() { setZoomFactor(m_zoom * kZoomStep); }
void TReportPageView::zoomOut() { setZoomFactor(m_zoom / kZoomStep); }

void TReportPageView::fitToWidth()
{
    const int page = m_current;
    m_fit = Fit::Width;
    applyFit();
    setCurrentPage(page);
}

void TReportPageView::fitInView()
{
    const int page = m_current;
    m_fit = Fit::Page;
    applyFit();
    setCurrentPage(page);
}

void TReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = m_current;
    applyFit();
    setCurrentPage(page);
}

void TReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_jumping)
        updateCurrent();
}

// The reference holds only until the next call, which may erase or move the cached entries. When
// the cache is full the page painted longest ago goes, even if it was shown since.
const QPixmap &TReportPageView::pageImage(int index, const QSize &size)
{
    for (Cached &c : m_cache)
        if (c.page == index && c.image.size() == size * c.image.devicePixelRatio())
            return c.image;
    if (m_cache.size() >= size_t(kCachedPages))
        m_cache.erase(m_cache.begin());
    const qreal ratio = devicePixelRatioF();
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    TReportRenderer::paintPage(painter, *m_report, index, m_zoom);
    painter.end();
    m_cache.push_back({index, image});
    return m_cache.back().image;
}

void TReportPageView::paintEvent(QPaintEvent *event)
{
    if (!pageCount())
        return;
    QPainter painter(viewport());
    const int dx = horizontalScrollBar()->value(), dy = verticalScrollBar()->value();
    const QRect visible = event->rect().translated(dx, dy);
    const auto first = std::upper_bound(m_tops.begin(), m_tops.end(), visible.top());
    // Starts one page before the first top below the visible edge, as that page may reach into
    // view.
    for (int i = qMax(0, int(first - m_tops.begin()) - 1); i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        if (r.top() > visible.bottom())
            break;
        if (!r.intersects(visible))
            continue;
        const QRect onScreen = r.translated(-dx, -dy);
        painter.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 80));
        painter.drawPixmap(onScreen.topLeft(), pageImage(i, r.size()));
        painter.setPen(QColor(Qt::darkGray));
        painter.drawRect(onScreen.adjusted(0, 0, -1, -1));
    }
}
