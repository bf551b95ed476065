#include "activity/widgets/ActivityFilterMenu.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityMenuContent.h"
#include "browser/BrowserState.h"
#include "platform/CountedText.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

namespace wf {

namespace {
/// Between the button and the menu that opens under it.
constexpr int kMenuGap = 4;
} // namespace

void paintNarrowingCapsule(QPainter &painter, const QRectF &capsule)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::accent(), 0.14));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.restore();
}

ActivityFilterMenu::ActivityFilterMenu(BrowserState *pane, bool flat, QWidget *parent)
    : ChipButton(flat, parent)
    , m_pane(pane)
{
    setObjectName(QStringLiteral("activity.filter"));
    setAccessibleName(activityAccessibleText(title()));
    if (pane) {
        connect(pane, &BrowserState::activityFiltersChanged, this, [this] {
            setAccessibleName(activityAccessibleText(title()));
            updateGeometry();
            update();
        });
    }
    // Under the button, whether it was clicked or pressed from the keyboard.
    connect(this, &QAbstractButton::clicked, this, [this] { openAt(mapToGlobal(QPoint(0, height() + kMenuGap))); });
}

QString ActivityFilterMenu::title() const
{
    const int count = m_pane ? m_pane->activityFilters().count() : 0;
    //: Activity page: the filter button while filters are on; the placeholder is how many
    return count > 0 ? tr("Filter · %1").arg(platform::localNumber(count)) : tr("Filter");
}

bool ActivityFilterMenu::isAccented() const { return m_pane && m_pane->activityFilters().count() > 0; }

QList<ChipPiece> ActivityFilterMenu::face() const
{
    const QColor color = isAccented() ? ControlColors::accent() : ControlColors::primary();
    return {ChipPiece::ofSymbol(QStringLiteral("line.3.horizontal.decrease"), 12, color),
            ChipPiece::ofText(title(), controlFont(12, QFont::Medium), color),
            ChipPiece::ofSymbol(QStringLiteral("chevron.down"), 8, color)};
}

void ActivityFilterMenu::paintBackground(QPainter &painter, const QRectF &capsule) const
{
    ChipButton::paintBackground(painter, capsule);
    if (isAccented())
        paintNarrowingCapsule(painter, capsule);
}

void ActivityFilterMenu::openAt(const QPoint &globalPoint)
{
    QTimer::singleShot(0, this, [this, globalPoint] { present(globalPoint); });
}

void ActivityFilterMenu::present(const QPoint &globalPoint)
{
    if (!m_pane)
        return;
    const QPointer<BrowserState> pane = m_pane;
    const auto sections = ActivityMenuContent::filterSections(
        pane->activityFilters(),
        [pane](const ActivityFilters::Token &token) {
            if (!pane)
                return;
            ActivityFilters filters = pane->activityFilters();
            filters.toggle(token);
            pane->setActivityFilters(filters);
        },
        [pane] {
            if (pane)
                pane->setActivityFilters({});
        });
    ContextMenuPanel::shared().show(new ActivityMenuContent(sections), globalPoint, false);
}

} // namespace wf
