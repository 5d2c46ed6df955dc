/*
 * Draws one scrolling rate graph in a chart view, as a line series on two category axes whose
 * labels sit on values. GraphWindow gives each new point's x and the visible range. addPoint
 * appends a point, drops the points left of the first kept x, then relabels the seconds along the
 * bottom and rescales the vertical axis to the largest value kept. clear resets both the series
 * and the window.
 */
#include "gui/netmonitor/TrafficGraph.h"

#include "core/monitor/RateText.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// Labels every this many points along the bottom.
constexpr int PointsPerLabel = 10;

QCategoryAxis* plainAxis(const QColor& grid) {
    auto* axis = new QCategoryAxis;
    // Labels are placed on their values instead of between categories, in small grey type over a
    // dotted grid.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QFont font = axis->labelsFont();
    font.setPointSizeF(6.5);
    axis->setLabelsFont(font);
    axis->setLabelsColor(QColor(0x90, 0x90, 0x90));
    axis->setLineVisible(false);
    axis->setTitleVisible(false);
    QPen pen(grid, 1, Qt::DotLine);
    axis->setGridLinePen(pen);
    axis->setMinorGridLineVisible(false);
    return axis;
}

void clearLabels(QCategoryAxis* axis) {
    // categoriesLabels returns a list, so removing categories while looping over it does not
    // disturb the loop.
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
}

QStringList labelsOf(QCategoryAxis* axis) {
    return axis->categoriesLabels();
}

} // namespace

TrafficGraph::TrafficGraph(QChartView* view, int tickMs)
    : m_series(new QLineSeries), m_x(plainAxis(Qt::lightGray)), m_y(plainAxis(Qt::lightGray)), m_tickMs(tickMs) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    m_series->setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1));
    // Qt Charts attaches an axis to a series only once both are in the chart, so the adds come
    // first.
    chart->addSeries(m_series);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    m_series->attachAxis(m_x);
    m_series->attachAxis(m_y);
    m_x->setTickCount(7);
    m_y->setTickCount(3);
    view->setChart(chart); // the view owns the chart, the chart the series and axes
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setInteractive(false);
    // clear sets the first horizontal range and labels.
    clear();
}

void TrafficGraph::addPoint(double value) {
    const double x = m_window.addPoint();
    m_series->append(x, value);
    // Leading points are counted first and removed in a single call.
    int drop = 0;
    while (drop < m_series->count() && m_series->at(drop).x() < m_window.firstKeptX())
        ++drop;
    if (drop > 0) m_series->removePoints(0, drop);
    m_x->setRange(m_window.left(), m_window.right());
    labelSeconds();
    fitVertically();
}

void TrafficGraph::clear() {
    m_series->clear();
    m_window.reset();
    m_x->setRange(m_window.left(), m_window.right());
    labelSeconds();
    // The vertical axis has no range or labels until the first point arrives.
    m_y->setRange(0, 0);
    clearLabels(m_y);
}

QValueAxis* TrafficGraph::horizontalAxis() const {
    return m_x;
}

QStringList TrafficGraph::horizontalLabels() const {
    return labelsOf(m_x);
}

QStringList TrafficGraph::verticalLabels() const {
    return labelsOf(m_y);
}

// Seconds since the graph started, at every tenth position the window shows.
void TrafficGraph::labelSeconds() {
    clearLabels(m_x);
    m_x->setStartValue(m_window.left());
    // The first label falls on a multiple of 10 at or beyond the left edge.
    const int first = int(std::ceil(m_window.left() / PointsPerLabel)) * PointsPerLabel;
    for (int x = first; x <= m_window.right(); x += PointsPerLabel) {
        // With a 300 ms tick, position 10 reads "3 s". With a 250 ms tick it reads "2.5 s", and
        // one decimal is shown only when the value is not whole.
        const double seconds = double(x) * m_tickMs / 1000.0;
        m_x->append(QString::number(seconds, 'f', seconds == std::floor(seconds) ? 0 : 1) + QStringLiteral(" s"), x);
    }
}

// The vertical axis starts at 0 and its top follows the largest value kept.
void TrafficGraph::fitVertically() {
    double top = 0;
    for (const QPointF& p : m_series->points())
        top = std::max(top, p.y());
    // A largest value of 2000 gives a top of 2200, with labels at 0, 1100 and 2200. An empty or
    // all-zero line gives a top of 1.
    const double height = top > 0 ? top * 1.1 : 1;
    m_y->setRange(0, height);
    // The rate at the bottom, the middle and the top of the grid.
    clearLabels(m_y);
    m_y->setStartValue(0);
    for (const double value : {0.0, height / 2, height})
        m_y->append(ByteRateText(value), value);
}
