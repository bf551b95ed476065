// Drags a rubber band over 100,000 list rows in 50 steps, each step reaching 2,000 rows
// further, and in the same run drags Qt's own rubber-band selection (an ExtendedSelection
// table given the same rectangles through setSelection) over the same rows. Each step
// includes the repaint that it asks for. Prints the median time per step of both and the ratio.
//
//   Targets: at most 1.5× Qt's own, and under 16 ms per step.
//
//   bench/bench_marquee_drag [rows]      (QT_QPA_PLATFORM=offscreen)

#include "BenchTiming.h"

#include "views/widgets/MarqueeTableView.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QElapsedTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

#include <cstdio>
#include <vector>

namespace {

using wf::bench::median;
using wf::bench::msSince;

constexpr int kSteps = 50;
constexpr int kRowHeight = 20;
constexpr int kViewportHeight = 800;
constexpr int kRuns = 5;

struct Steps {
    double median = 0;
    double mean = 0;
    double slowest = 0;
};

Steps summary(const std::vector<double> &steps)
{
    double sum = 0;
    double slowest = 0;
    for (const double step : steps) {
        sum += step;
        slowest = std::max(slowest, step);
    }
    return {median(steps), sum / double(steps.size()), slowest};
}

class RowsModel final : public QAbstractTableModel
{
public:
    explicit RowsModel(int rows) : m_rows(rows) { }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }

private:
    int m_rows;
};

/// A shown table of `rows`, scrolled to its end.
template<typename Table>
void prepare(Table &table, QAbstractItemModel &model)
{
    table.setModel(&model);
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setDefaultSectionSize(kRowHeight);
    table.verticalHeader()->hide();
    table.resize(500, kViewportHeight + table.horizontalHeader()->sizeHint().height() + 4);
    table.show();
    QApplication::processEvents();
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    QApplication::processEvents();
}

void sendMouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

/// The y of each step, in viewport coordinates: from below the last row upwards, 2,000 rows
/// (for 100,000) further each time. The pointer is far beyond the viewport's top edge, as
/// when the band outruns the autoscroll.
std::vector<int> stepPoints(int rows)
{
    std::vector<int> ys;
    const int rowsPerStep = rows / kSteps;
    for (int step = 1; step <= kSteps; ++step)
        ys.push_back(kViewportHeight - step * rowsPerStep * kRowHeight + kRowHeight / 2);
    return ys;
}

Steps marqueeRun(int rows, const std::vector<int> &ys, int &selected)
{
    RowsModel model(rows);
    wf::MarqueeTableView table;
    table.setAutoScroll(false);
    prepare(table, model);
    QWidget *viewport = table.viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, {100, kViewportHeight + 40}, Qt::LeftButton); // below the rows
    std::vector<double> steps;
    for (const int y : ys) {
        QElapsedTimer timer;
        timer.start();
        sendMouse(viewport, QEvent::MouseMove, {120, y}, Qt::LeftButton);
        QApplication::processEvents();
        steps.push_back(msSince(timer));
    }
    selected = int(table.selectionModel()->selectedRows().size());
    sendMouse(viewport, QEvent::MouseButtonRelease, {120, ys.back()}, Qt::NoButton);
    return summary(steps);
}

/// QTableView's own rubber band: the selection of the rectangle from the pointer to the last
/// row, as its drag selection sets it.
class QtBandTable : public QTableView
{
public:
    void select(const QRect &rect) { setSelection(rect, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows); }
};

Steps qtRun(int rows, const std::vector<int> &ys, int &selected)
{
    RowsModel model(rows);
    QtBandTable table;
    table.setAutoScroll(false);
    prepare(table, model);
    std::vector<double> steps;
    for (const int y : ys) {
        QElapsedTimer timer;
        timer.start();
        table.select(QRect(QPoint(100, kViewportHeight - 1), QPoint(120, y)).normalized());
        QApplication::processEvents();
        steps.push_back(msSince(timer));
    }
    selected = int(table.selectionModel()->selectedRows().size());
    return summary(steps);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::vector<int> ys = stepPoints(rows);

    std::vector<Steps> ours;
    std::vector<Steps> theirs;
    int ourRows = 0;
    int theirRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(marqueeRun(rows, ys, ourRows));
        theirs.push_back(qtRun(rows, ys, theirRows));
    }
    const auto pick = [](const std::vector<Steps> &runs, double Steps::*field) {
        std::vector<double> values;
        for (const Steps &run : runs)
            values.push_back(run.*field);
        return median(values);
    };
    std::printf("rubber band over %d rows in %d steps (per step; median of %d runs):\n", rows, kSteps, kRuns);
    std::printf("                     median      mean   slowest\n");
    std::printf("  marquee table   %8.3f  %8.3f  %8.3f ms  (%d rows selected)\n", pick(ours, &Steps::median),
                pick(ours, &Steps::mean), pick(ours, &Steps::slowest), ourRows);
    std::printf("  Qt's own band   %8.3f  %8.3f  %8.3f ms  (%d rows selected)\n", pick(theirs, &Steps::median),
                pick(theirs, &Steps::mean), pick(theirs, &Steps::slowest), theirRows);
    std::printf("  ratio (mean)    %8.2f×   (target: at most 1.5×; under 16 ms per step)\n",
                pick(ours, &Steps::mean) / pick(theirs, &Steps::mean));
    return 0;
}
