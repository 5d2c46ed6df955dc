#pragma once

#include "core/monitor/GraphWindow.h"

#include <QStringList>

class QCategoryAxis;
class QChartView;
class QLineSeries;
class QValueAxis;

// One scrolling traffic graph: a thin silver line over a dotted silver grid, 61 positions wide, one
// point per tick. The axes carry small labels: the seconds since the graph started along the bottom
// (`tickMs` apart per point), and the rate at the grid's lines up the side. Only the points that can still
// be seen are kept.
class TrafficGraph {
public:
    explicit TrafficGraph(QChartView* view, int tickMs = 300);

    void addPoint(double value);
    // Empties the line and shows positions 0 to 60 again.
    void clear();

    QLineSeries* series() const { return m_series; }
    QValueAxis* horizontalAxis() const;
    // The labels shown, from left to right and from the bottom up.
    QStringList horizontalLabels() const;
    QStringList verticalLabels() const;

private:
    void fitVertically();
    void labelSeconds();

    QLineSeries* m_series;
    QCategoryAxis* m_x;
    QCategoryAxis* m_y;
    int m_tickMs;
    GraphWindow m_window;
};
