// What painting the Activity list's rows costs: 2,000 entry rows (chips, who, the place's
// folder inline with its icon, hovered rows with their buttons) drawn into an image, and in the
// same run a QStyledItemDelegate drawing 2,000 plain text rows of the same size. Target: at most
// 3× the plain rows.

#include "activity/widgets/ActivityRowPainters.h"
#include "activity/ActivityRowValues.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

#include <cstdio>

using namespace wf;

namespace {

constexpr int kRows = 2000;
constexpr int kRounds = 5;

// Every trait of a row follows from its index through a remainder, so the mix of kinds, actors,
// failures and selection is the same on each run; only the dates and the home folder vary.
QList<ActivityEntryRowPainter> rows()
{
    const QString home = QDir::homePath();
    QList<ActivityEntryRowPainter> painters;
    painters.reserve(kRows);
    const QDateTime start = QDateTime::currentDateTime();
    for (int n = 0; n < kRows; ++n) {
        ActivityEntry entry;
        entry.id = n + 1;
        // Rows step back 90 s each, so the last one lies 1999 * 90 = 179,910 s, about 50 hours,
        // before the first.
        entry.date = start.addSecs(-qint64(n) * 90);
        entry.kind = n % 3 == 0 ? ActivityKind::copy : ActivityKind::move;
        // Half the rows are the user's, a quarter a rule's and a quarter Claude's. n / 20 lets
        // neighbours share a session: rows 0, 4, 8, 12 and 16 all carry "s0".
        entry.actor = n % 4 == 0 ? ActivityActor::claude(QStringLiteral("s%1").arg(n / 20)) : n % 4 == 1 ? ActivityActor::rule(QStringLiteral("r"), QStringLiteral("Tidy Downloads")) : ActivityActor::user();
        const QString folder = home + QStringLiteral("/Projects/p%1").arg(n % 40);
        entry.place = folder;
        for (int i = 0; i < 1 + n % 4; ++i) {
            ActivityItem item;
            item.name = QStringLiteral("report-%1-%2.pdf").arg(n).arg(i);
            item.from = home + QStringLiteral("/Downloads/") + item.name;
            item.to = folder + QLatin1Char('/') + item.name;
            item.size = 4096 * (i + 1);
            // Only the first item fails. Row 5 has two items and fails in part, while row 20 has a
            // single item and fails whole.
            if (n % 5 == 0 && i == 0)
                item.failed = QStringLiteral("No space left");
            entry.items.append(item);
        }
        entry.bytes = entry.kind == ActivityKind::copy ? std::optional<qint64>(123'456) : std::nullopt;
        // Asked for only after the items and their failures are filled in, so that it is derived
        // from the finished entry.
        entry.status = entry.derivedStatus();
        ActivityRowFacts facts;
        facts.availability = n % 7 == 0 ? ActivityAvailability::gone : ActivityAvailability::undoable;
        facts.canRetry = n % 5 == 0;
        ActivityRowLine line;
        line.isSelected = n % 50 == 0;
        painters.append(ActivityEntryRowPainter(std::move(entry), facts, line));
    }
    return painters;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QList<ActivityEntryRowPainter> painters = rows();
    QList<ActivityEntry> entries;
    for (const ActivityEntryRowPainter &row : painters)
        entries.append(row.entry());
    prewarmActivityIcons(entries);
    // The first row's height serves for all rows of both kinds, so each side covers the same area.
    // first() needs a non-empty list, so kRows must stay above zero.
    const QSize rowSize(900, painters.first().sizeHint().height());
    QImage image(rowSize, QImage::Format_ARGB32_Premultiplied);

    QStandardItemModel model(kRows, 1);
    for (int n = 0; n < kRows; ++n)
        model.setData(model.index(n, 0), QStringLiteral("Moved report-%1.pdf to p%2 · 12 KB").arg(n).arg(n % 40));
    // Never shown: it only lends the plain rows its palette, font and style.
    QListView view;
    view.setModel(&model);
    QStyledItemDelegate delegate;

    // One warm-up round each, so fonts and icons are loaded before anything is timed.
    auto paintRows = [&] {
        for (int n = 0; n < kRows; ++n) {
            QPainter painter(&image);
            ActivityRowState state;
            // One row in ten is hovered, 200 in all. Each of them is also a multiple of five, so
            // it has a failed item and canRetry set.
            state.hovered = n % 10 == 0;
            painters.at(n).paint(painter, QRect(QPoint(), rowSize), state);
        }
    };
    auto paintPlain = [&] {
        for (int n = 0; n < kRows; ++n) {
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(&view);
            // Must follow initFrom(), which sets the rectangle to the view's own.
            option.rect = QRect(QPoint(), rowSize);
            option.state |= QStyle::State_Enabled;
            // The same one row in 50 is selected as among the activity rows.
            if (n % 50 == 0)
                option.state |= QStyle::State_Selected;
            option.widget = &view;
            delegate.paint(&painter, option, model.index(n, 0));
        }
    };
    paintRows();
    paintPlain();

    double rowsMs = 0;
    double plainMs = 0;
    QElapsedTimer timer;
    // The two sides alternate within each round, so a slow spell of the machine tends to burden
    // both rather than skew the ratio.
    for (int round = 0; round < kRounds; ++round) {
        timer.restart();
        paintRows();
        rowsMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        paintPlain();
        plainMs += double(timer.nsecsElapsed()) / 1e6;
    }
    rowsMs /= kRounds;
    plainMs /= kRounds;
    std::printf("%d activity rows painted in %.1f ms; %d plain delegate rows in %.1f ms; ratio %.2f (target at most 3: %s)\n", kRows, rowsMs, kRows,
                plainMs, rowsMs / plainMs, rowsMs / plainMs <= 3 ? "met" : "MISSED");
    // A missed target shows only in the printed line; the exit code is 0 either way.
    return 0;
}
