// Drags a rubber band over 100,000 list rows in 50 steps, each step reaching 2,000 rows
// further, and in the same run drags Qt's own rubber-band selection (an ExtendedSelection
// table given the same rectangles through setSelection) over the same rows. Each step
// includes the repaint of the viewport. Prints the median time per step of both and the ratio.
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

double marqueeRun(int rows, const std::vector<int> &ys, int &selected)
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
    return median(steps);
}

/// QTableView's own rubber band: the selection of the rectangle from the pointer to the last
/// row, as its drag selection sets it.
class QtBandTable : public QTableView
{
public:
    void select(const QRect &rect) { setSelection(rect, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows); }
};

double qtRun(int rows, const std::vector<int> &ys, int &selected)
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
        table.viewport()->update();
        QApplication::processEvents();
        steps.push_back(msSince(timer));
    }
    selected = int(table.selectionModel()->selectedRows().size());
    return median(steps);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::vector<int> ys = stepPoints(rows);

    std::vector<double> ours;
    std::vector<double> theirs;
    int ourRows = 0;
    int theirRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(marqueeRun(rows, ys, ourRows));
        theirs.push_back(qtRun(rows, ys, theirRows));
    }
    const double ourMs = median(ours);
    const double theirMs = median(theirs);
    std::printf("rubber band over %d rows in %d steps (median of %d runs, per step):\n", rows, kSteps, kRuns);
    std::printf("  marquee table      %8.3f ms  (%d rows selected)\n", ourMs, ourRows);
    std::printf("  Qt's own band      %8.3f ms  (%d rows selected)\n", theirMs, theirRows);
    std::printf("  ratio              %8.2f×   (target: at most 1.5×; under 16 ms per step)\n", ourMs / theirMs);
    return 0;
}
