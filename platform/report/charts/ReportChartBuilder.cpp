/*
 * Turns a report's chart object into a Qt Charts chart and paints it. buildChart first walks the
 * series to collect the category names and the value range, then makes the Qt series from them.
 * Axes come last, and only when something other than a pie is there. paintChart builds the chart
 * at the rectangle's size and renders it through a scene that lives just for the call.
 */
#include "ReportChartBuilder.h"

#include <QFontMetricsF>
#include <QLocale>
#include <cmath>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>

namespace TReportRenderer {

std::unique_ptr<QChart> buildChart(const TReportChart &source, const QSizeF &size)
{
    auto chart = std::make_unique<QChart>();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(source.title);
    chart->legend()->setVisible(source.showLegend);
    chart->setBackgroundRoundness(0);
    // Numbers as the program's locale writes them (558,5 in a Czech program).
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    QStringList categories;
    QBarSeries *bars = nullptr;
    // Starting both at 0 keeps zero within the range: values 120 to 180 give 0 to 180, so bars
    // grow from the base line.
    double low = 0, high = 0;
    for (const auto &s : source.series) {
        // Categories keep the order in which a label first appears; a label repeated in another
        // series is not added again.
        for (int i = 0; i < s->labels.size(); ++i)
            if (!categories.contains(s->labels.at(i)))
                categories << s->labels.at(i);
        for (double v : s->values) {
            low = qMin(low, v);
            high = qMax(high, v);
        }
    }
    for (const auto &s : source.series) {
        if (s->kind == TReportChartSeries::Pie) {
            auto *pie = new QPieSeries;
            pie->setName(s->title);
            for (size_t i = 0; i < s->values.size(); ++i)
                pie->append(i < size_t(s->labels.size()) ? s->labels.at(int(i)) : QString(), s->values[i]);
            chart->addSeries(pie);
        } else if (s->kind == TReportChartSeries::Bar) {
            // Bar series share one QBarSeries, each as a set in it, so that bars of one category
            // stand side by side.
            if (!bars) {
                bars = new QBarSeries;
                chart->addSeries(bars);
            }
            auto *set = new QBarSet(s->title);
            if (s->color.isValid())
                set->setColor(s->color);
            for (const QString &c : categories) {
                // Matched by label, not by position: with categories Jan, Feb, Mar, a series of
                // Jan 5 and Mar 7 becomes 5, 0, 7.
                const int at = s->labels.indexOf(c);
                set->append(at >= 0 && size_t(at) < s->values.size() ? s->values[size_t(at)] : 0.0);
            }
            bars->append(set);
        } else {
            auto *line = new QLineSeries;
            line->setName(s->title);
            if (s->color.isValid())
                line->setColor(s->color);
            for (size_t i = 0; i < s->values.size(); ++i) {
                // A value without a label takes its own index as x.
                const int at = i < size_t(s->labels.size()) ? categories.indexOf(s->labels.at(int(i))) : int(i);
                line->append(qMax(0, at), s->values[i]);
            }
            chart->addSeries(line);
        }
    }
    bool hasAxes = false;
    for (QAbstractSeries *s : chart->series())
        hasAxes = hasAxes || s->type() != QAbstractSeries::SeriesTypePie;
    // The slices of a pie are named in a column beside it: each name whole,
    // where a row above the pie would share its width among them all.
    if (!hasAxes && !chart->series().isEmpty()) {
        chart->legend()->setAlignment(Qt::AlignRight);
        chart->legend()->setShowToolTips(false);
    }
    if (hasAxes) {
        auto *x = new QBarCategoryAxis;
        x->append(categories);
        // Category names are shown whole: turned upright when they do not fit side by side.
        x->setTruncateLabels(false);
        const QFontMetricsF fm(x->labelsFont());
        double widest = 0;
        for (const QString &c : categories)
            widest = qMax(widest, fm.horizontalAdvance(c));
        const double plotWidth = size.width() - 4 * fm.height() - 20;
        // With a plot 320 wide and 8 categories each has 40, so a name wider than 36 turns the
        // labels.
        if (!categories.isEmpty() && widest > plotWidth / categories.size() * 0.9)
            x->setLabelsAngle(-90);
        auto *y = new QValueAxis;
        // Both are 0 when there are no values or just zeros; the axis then starts from 0 to 1.
        y->setRange(low, high > low ? high : low + 1);
        // Round steps, written with no more decimals than a step has (558, not 558.0).
        y->applyNiceNumbers();
        const double step = (y->max() - y->min()) / qMax(1, y->tickCount() - 1);
        int decimals = 0;
        // A step of 2.5 gives 1 decimal (25 is whole), 50 gives 0; six is the limit for steps that
        // never come out whole.
        while (decimals < 6 && std::abs(step * std::pow(10, decimals) - std::round(step * std::pow(10, decimals))) > 1e-6)
            ++decimals;
        y->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
        // attachAxis needs axes that already belong to the chart.
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (QAbstractSeries *s : chart->series())
            if (s->type() != QAbstractSeries::SeriesTypePie) {
                s->attachAxis(x);
                s->attachAxis(y);
            }
    }
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    return chart;
}

void paintChart(QPainter &painter, const QRectF &rect, const TReportChart &source)
{
    QGraphicsScene scene;
    QChart *chart = buildChart(source, rect.size()).release();
    // The scene takes over the chart and deletes it on return.
    scene.addItem(chart);
    scene.setSceneRect(QRectF(QPointF(0, 0), rect.size()));
    scene.render(&painter, rect, scene.sceneRect());
}

} // namespace TReportRenderer
