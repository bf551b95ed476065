/*
 * Draws the rows of the workspace list and answers their tooltips. Painting and tooltips take the
 * places of the dot and the warning from the same static functions, so the sensitive areas follow
 * what is drawn. In a row the dot and then the warning take their room from the right, and the
 * text gets what remains beside the tile. Activity, the number of unavailable folders and the
 * second line come from model roles, while name, colour and symbol are looked up in the service by
 * id at each paint.
 */
#include "workspaces/widgets/WorkspaceManagerRowDelegate.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "workspaces/WorkspaceListModel.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceTile.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace wf {

namespace {

constexpr int kPadding = 8;
constexpr int kTile = 22;
constexpr int kSpacing = 9;
constexpr int kWarning = 11;
constexpr int kDot = 7;

} // namespace

QString WorkspaceManagerRowDelegate::warningText(int unavailable)
{
    //: Tooltip of the warning on a workspace of the manager's list; %1 is "3 folders"
    return tr("%1 unavailable").arg(workspaceFolderCountText(unavailable));
}

// QRect::right() is the last pixel inside, hence the + 1. In a row 200 wide at x = 0 the dot
// starts at 199 − 8 − 7 + 1 = 185 and ends at 191, which leaves 8 px to the edge.
QRect WorkspaceManagerRowDelegate::dotRect(const QRect &rect)
{
    return QRect(rect.right() - kPadding - kDot + 1, rect.center().y() - kDot / 2, kDot, kDot);
}

// Without a dot the warning takes the place at the right padding; with one it stands 9 px left of
// it. `right` is the first pixel after the symbol: in a row 200 wide it is 192, so the symbol
// covers 181 to 191; beside a dot it is 185 − 9 = 176, and the symbol covers 165 to 175.
QRect WorkspaceManagerRowDelegate::warningRect(const QRect &rect, bool active)
{
    const int right = active ? dotRect(rect).left() - kSpacing : rect.right() - kPadding + 1;
    return QRect(right - kWarning, rect.center().y() - kWarning / 2, kWarning, kWarning);
}

QSize WorkspaceManagerRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int name = QFontMetrics(controlFont(13, QFont::Medium)).height();
    // Whether there is a second line depends on the role being valid, the same test paint() makes,
    // so height and content agree.
    const int second = index.data(WorkspaceListModel::SecondLineRole).isValid() ? QFontMetrics(controlFont(11.5)).height() : 0;
    // The taller of tile and text decides: text lines of 16 and 14 px give 30 + 10 = 40, and a
    // short text still gets 22 + 10 = 32.
    return {200, std::max(kTile, name + second) + 6 + 4};
}

void WorkspaceManagerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<WorkspacesService::Workspace> workspace =
        WorkspacesService::shared().workspace(index.data(WorkspaceListModel::IdRole).toString());
    // An id that is no longer saved leaves the row blank. Returning before save() keeps save and
    // restore paired.
    if (!workspace)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const QRect row = option.rect.adjusted(2, 1, -2, -1);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ControlColors::selection());
        painter->drawRoundedRect(QRectF(row), 7, 7);
    }
    const QColor text = selected ? ControlColors::onAccent() : ControlColors::primary();
    const double ratio = painter->device()->devicePixelRatioF();
    // For an odd height QRect::center() lies half a pixel above the true middle (17 instead of
    // 17.5 at 35 px); the 0.5 makes up for it.
    const QRectF tile(row.left() + kPadding, row.center().y() - kTile / 2.0 + 0.5, kTile, kTile);
    WorkspaceTile::paint(*painter, tile, workspace->color, workspace->symbol, selected, ratio);

    const bool active = index.data(WorkspaceListModel::ActiveRole).toBool();
    const int unavailable = index.data(WorkspaceListModel::UnavailableRole).toInt();
    // `right` moves left with each symbol placed and finally bounds the text, so a long name is
    // shortened before it reaches them.
    int right = row.right() - kPadding;
    if (active) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? QColor(Qt::white) : workspaceTint(workspace->color));
        painter->drawEllipse(dotRect(row));
        right = dotRect(row).left() - kSpacing;
    }
    if (unavailable > 0) {
        const QRect warning = warningRect(row, active);
        painter->drawPixmap(warning.topLeft(),
                            symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), kWarning, ControlColors::warning(), ratio));
        right = warning.left() - 4;
    }
    const int left = int(tile.right()) + kSpacing;
    const QFont nameFont = controlFont(13, QFont::Medium);
    const QString second = index.data(WorkspaceListModel::SecondLineRole).toString();
    const bool twoLines = index.data(WorkspaceListModel::SecondLineRole).isValid();
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics secondMetrics(controlFont(11.5));
    const int height = nameMetrics.height() + (twoLines ? secondMetrics.height() : 0);
    int y = row.center().y() - height / 2;
    painter->setFont(nameFont);
    painter->setPen(text);
    painter->drawText(QRect(left, y, right - left, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(workspace->name, Qt::ElideRight, right - left));
    if (twoLines) {
        y += nameMetrics.height();
        painter->setFont(controlFont(11.5));
        painter->setPen(selected ? ControlColors::withOpacity(text, 0.8) : ControlColors::secondary());
        painter->drawText(QRect(left, y, right - left, secondMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          secondMetrics.elidedText(second, Qt::ElideRight, right - left));
    }
    painter->restore();
}

bool WorkspaceManagerRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                            const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // This must be the inset paint() uses; another one would shift the tooltip areas away from the
    // drawn symbols.
    const QRect row = option.rect.adjusted(2, 1, -2, -1);
    const bool active = index.data(WorkspaceListModel::ActiveRole).toBool();
    const int unavailable = index.data(WorkspaceListModel::UnavailableRole).toInt();
    QString tip = index.data(Qt::ToolTipRole).toString();
    // Three extra pixels on each side make the 7 px dot a target of 13. Away from both symbols the
    // model's own tooltip stays.
    if (active && dotRect(row).adjusted(-3, -3, 3, 3).contains(event->pos()))
        //: Tooltip of the dot on the workspace this window shows, in the manager's list
        tip = tr("Open in this window");
    else if (unavailable > 0 && warningRect(row, active).adjusted(-3, -3, 3, 3).contains(event->pos()))
        tip = warningText(unavailable);
    // With an empty text QToolTip hides the tip that is showing, so a row without one needs no
    // case of its own.
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace wf
