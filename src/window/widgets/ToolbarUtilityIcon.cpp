/*
 * Builds the control for one toolbar item and keeps it in step with the pane and the window. The
 * constructor runs build() once to choose the control, then connects the change signals of the
 * pane, the window and the Shelf to refresh(). That method gathers the facts, has ToolbarItemLook
 * turn them into a look, and hands this to the control and the count badge. Clicks on the plain
 * round buttons go to act(), while the sort, filter, split and Compare controls get no connection
 * to it.
 */
#include "window/widgets/ToolbarUtilityIcon.h"

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "browser/PaneLayout.h"
#include "model/locations/VirtualLocations.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/SharePicker.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "operations/FileOperations.h"
#include "rules/FolderRulesService.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "window/FilterChipsContent.h"
#include "window/widgets/CompareToolbarButton.h"
#include "window/widgets/PaneLayoutPickerButton.h"
#include "window/widgets/ToolbarRoundButtons.h"
#include "ui/WindowMotion.h"

#include <QtCore/QUuid>
#include <QtGui/QPainter>

namespace wf {

namespace {

/// The count on a Shelf or Organize button: a capsule in the selection colour at the button's
/// top trailing corner, above the button and inside its square, so that the button keeps the
/// row's 36 px and its place in line with the others.
class CountBadge : public QWidget
{
public:
    explicit CountBadge(QWidget *parent)
        : QWidget(parent)
    {
        // The badge lies over a corner of the button, so it lets the mouse through; otherwise a
        // click on the number would miss the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    /// Shows `count` (none below 1) at the top trailing corner of `button`.
    void show(int count, const QRect &button);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count = 0;
};

QFont badgeFont()
{
    // The system fonts draw their digits at one width already (Qt here sets no OpenType
    // features).
    return controlFont(8, QFont::Bold);
}

// Has to name the same items that refresh() counts: build() makes a badge view only for these, and
// a count for another item would have nowhere to show.
bool hasBadge(ToolbarItemID item)
{
    return item == ToolbarItemID::shelf || item == ToolbarItemID::organize;
}

void CountBadge::show(int count, const QRect &button)
{
    m_count = count;
    if (count < 1) {
        hide();
        return;
    }
    const QFontMetrics metrics(badgeFont());
    const int height = metrics.height() + 1;
    // Never narrower than high, so a single digit sits in a circle. With a height of 12, a digit 5
    // wide asks for 5 + 6 = 11 and gets 12; two digits 10 wide get 16 and make a capsule.
    const int width = std::max(metrics.horizontalAdvance(QString::number(count)) + 6, height);
    // QRect::right() is the last pixel inside, hence the + 1. A button from x 0, 36 wide, has
    // right() 35, so a badge 12 wide starts at 24 and ends flush with the button.
    setGeometry(button.right() + 1 - width, button.top(), width, height);
    raise();
    // The two-argument show() hides the base class's name, so the plain one needs its qualifier.
    QWidget::show();
    // A new number of the same width leaves the geometry as it was, so the repaint is asked for
    // explicitly.
    update();
}

void CountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::selection());
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.setPen(ControlColors::onAccent());
    painter.setFont(badgeFont());
    painter.drawText(badge, Qt::AlignCenter, QString::number(m_count));
}

} // namespace

ToolbarUtilityIcon::ToolbarUtilityIcon(ToolbarItemID item, BrowserState *state, AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_state(state)
    , m_app(app)
{
    setObjectName(QStringLiteral("toolbarItem.") + rawValue(item));
    // Comes before the first refresh(), which uses m_control without a check.
    build();
    if (state) {
        for (const auto signal : {&BrowserState::currentURLChanged, &BrowserState::selectionChanged,
                                  &BrowserState::showPreviewChanged})
            connect(state, signal, this, &ToolbarUtilityIcon::refresh);
    }
    if (app) {
        for (const auto signal : {&AppState::paneLayoutChanged, &AppState::comparisonChanged})
            connect(app, signal, this, &ToolbarUtilityIcon::refresh);
    }
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &ToolbarUtilityIcon::refresh);
    connect(&ShelfService::shared(), &ShelfService::isExpandedChanged, this, &ToolbarUtilityIcon::refresh);
    // The signals tell only of later changes, so the first look is set here.
    refresh();
}

void ToolbarUtilityIcon::build()
{
    // Read once, for the constructors of the sort and filter buttons; later changes of location
    // reach them through setEnabled() in refresh().
    const bool disabled = m_state && ToolbarItemLook::isSpecialPage(m_state->currentURL());
    switch (m_item) {
    case ToolbarItemID::sort:
        m_control = new SortIconButton(m_state, disabled, this);
        break;
    case ToolbarItemID::filter:
        m_control = new FilterIconButton(m_state, disabled, this);
        break;
    case ToolbarItemID::split:
        m_control = new PaneLayoutPickerButton(m_app, this);
        break;
    case ToolbarItemID::compare:
        m_control = new CompareToolbarButton(m_app, this);
        break;
    default: {
        const QString glyph = m_item == ToolbarItemID::share ? QStringLiteral("square.and.arrow.up") : symbol(m_item);
        m_button = new CapsuleIconButton(glyph, this);
        m_button->setObjectName(QStringLiteral("toolbar.") + rawValue(m_item));
        connect(m_button, &QAbstractButton::clicked, this, &ToolbarUtilityIcon::act);
        m_control = m_button;
        break;
    }
    }
    if (hasBadge(m_item))
        m_badgeView = new CountBadge(this);
    // The control keeps its own size: a toolbar short of room drops items, never squeezes them.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Needs the control made above, for sizeHint() passes the control's own hint on.
    setMinimumSize(sizeHint());
}

ToolbarItemLook::Facts ToolbarUtilityIcon::facts() const
{
    return factsOf(m_state, m_app);
}

ToolbarItemLook::Facts ToolbarUtilityIcon::factsOf(BrowserState *state, AppState *app)
{
    // With no pane or no window the fields of that group keep their defaults, so callers can use
    // the result without checking which of the two was there.
    ToolbarItemLook::Facts facts;
    if (state) {
        const QUrl &url = state->currentURL();
        facts.specialPage = ToolbarItemLook::isSpecialPage(url);
        facts.mailAttachments = FilterChipsContent::isMailAttachmentsPage(url);
        facts.remoteOrNetworkMount = isRemoteOrNetworkMount(url);
        facts.virtualOrCloud = isVirtualLocation(url) || ICloudStatusService::isCloudLocation(url);
        facts.selectionCount = int(state->selection().size());
        facts.previewShown = state->showPreview();
        facts.ruleCount = int(FolderRulesService::shared().rulesApplyingTo(url).size());
    }
    if (app) {
        facts.singlePane = app->paneLayout() == PaneLayout::single;
        facts.canTransferBetweenPanes = app->canTransferBetweenPanes();
        facts.comparing = app->comparison().has_value();
    }
    facts.shelfExpanded = ShelfService::shared().isExpanded();
    ToolbarItemLook::fillWaiting(facts, app);
    return facts;
}

void ToolbarUtilityIcon::shareSelection(BrowserState *state)
{
    if (!state)
        return;
    // In the order the listing shows them, never the selection's set order.
    QList<QUrl> urls;
    for (const FileItem &item : state->selectedItems())
        urls << item.url;
    SharePicker::show(urls);
}

void ToolbarUtilityIcon::refresh()
{
    const ToolbarItemLook look = ToolbarItemLook::of(m_item, facts());
    setVisible(look.visible);
    // The number is kept even when the item has a badge that hides: 0 rules give m_badge 0 and
    // CountBadge::show() puts the badge away.
    m_badge = m_item == ToolbarItemID::shelf      ? int(ShelfService::shared().items().size())
              : m_item == ToolbarItemID::organize ? facts().ruleCount
                                                  : 0;
    // The picker and the Compare button keep their own state.
    if (m_item != ToolbarItemID::split && m_item != ToolbarItemID::compare) {
        m_control->setEnabled(look.enabled);
        m_control->setToolTip(look.toolTip);
        m_control->setAccessibleName(look.toolTip);
    }
    if (m_button)
        m_button->setActive(look.active);
    // CountBadge is local to this file, so the header holds it as a plain QWidget; the cast holds
    // because build() puts nothing else there. Badge and control are both children of this widget,
    // so the control's geometry needs no mapping.
    if (m_badgeView)
        static_cast<CountBadge *>(m_badgeView)->show(m_badge, m_control->geometry());
    updateGeometry();
    update();
}

void ToolbarUtilityIcon::act()
{
    BrowserState *state = m_state.data();
    switch (m_item) {
    case ToolbarItemID::share:
        shareSelection(state);
        return;
    case ToolbarItemID::preview:
        if (state) {
            // The scope has to be alive while the state changes, so it is declared first and ends
            // with this block.
            const WindowMotion::Scope moving;
            state->setShowPreview(!state->showPreview());
        }
        return;
    case ToolbarItemID::shelf:
        // The rail's own edge transition animates the change.
        ShelfService::shared().setExpanded(!ShelfService::shared().isExpanded());
        return;
    case ToolbarItemID::organize: {
        if (!state || !m_app)
            return;
        AppState::OrganizeRequest request;
        // A fresh id on each click keeps two requests for the same folder and items apart.
        request.id = QUuid::createUuid();
        request.items = state->items();
        request.parent = state->currentURL();
        request.state = state;
        // Folders with rules open on them: with 2 rules applying the rules tab comes first, with
        // none the organize tab.
        request.initialTab = facts().ruleCount >= 1 ? AppState::OrganizeRequest::Tab::rules : AppState::OrganizeRequest::Tab::organize;
        m_app->setPendingOrganize(request);
        return;
    }
    case ToolbarItemID::openTerminal:
        if (state)
            FileOperations::openInTerminal(state->currentURL());
        return;
    default:
        // The remaining buttons run an application command; an item that maps to none does
        // nothing.
        if (const std::optional<CommandID> id = command(m_item))
            CommandContext(m_app).perform(*id);
        return;
    }
}

QSize ToolbarUtilityIcon::sizeHint() const
{
    return m_control ? m_control->sizeHint() : QSize();
}

} // namespace wf
