/*
 * Shows the window's active workspace as a button that opens and closes the workspace menu.
 * Nothing about the workspace is stored: title(), fillColor(), sizeHint() and paintEvent() each
 * ask the AppState, and without one the chip looks as if no workspace were active. Changes of the
 * active id or of the saved list, and of the form or height, lead to refresh(), which renews the
 * texts, size and drawing. sizeHint() and paintEvent() add up the same paddings, symbol, text and
 * chevron, so a change to one must be made in the other.
 */
#include "workspaces/widgets/WorkspaceChip.h"

#include "app/AppState.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/KeyboardFocusRing.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/widgets/WorkspaceMenu.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace wf {

namespace {

constexpr int kSpacing = 6;
constexpr int kWorkspaceSymbol = 10;
constexpr int kChevron = 8;
constexpr int kIconOnlySymbol = 13;

// Used both to measure and to draw the title; with different fonts the text would not fit the
// width reserved for it.
QFont titleFont(bool withWorkspace)
{
    return withWorkspace ? controlFont(12, QFont::DemiBold) : controlFont(12, QFont::Medium);
}

} // namespace

WorkspaceChip::WorkspaceChip(AppState *app, QWidget *parent)
    : QAbstractButton(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("workspaces.chip"));
    setFocusPolicy(Qt::StrongFocus);
    // It draws its own focus: the window's ring stays away.
    setProperty(KeyboardFocusRing::kDrawsOwnFocusProperty, true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The click toggles: `m_menu` is set exactly while a menu is open, as closeMenu() clears it.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_menu)
            closeMenu();
        else
            openMenu();
    });
    if (app)
        connect(app, &AppState::activeWorkspaceIDChanged, this, &WorkspaceChip::refresh);
    // Needed besides the id signal: renaming or recolouring the active workspace changes the chip
    // while the id stays the same.
    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, &WorkspaceChip::refresh);
    followTheme(this);
    refresh();
}

WorkspaceChip::~WorkspaceChip()
{
    // The menu is not given the chip as its parent when made, so an open one has to be deleted
    // here; deleting null does nothing.
    delete m_menu;
}

void WorkspaceChip::setIconOnly(bool iconOnly)
{
    // An unchanged value returns early, so repeated calls cause no relayout or repaint.
    if (m_iconOnly == iconOnly)
        return;
    m_iconOnly = iconOnly;
    refresh();
}

void WorkspaceChip::setFullHeight(int height)
{
    if (m_height == height)
        return;
    m_height = height;
    refresh();
}

// Leading and trailing padding, in that order: a height of 30 gives 11 and 6, one of 31 gives 14
// and 9.
std::pair<int, int> WorkspaceChip::padding(int height)
{
    return height > 30 ? std::pair(14, 9) : std::pair(11, 6);
}

bool WorkspaceChip::hasWorkspace() const
{
    return m_app && m_app->activeWorkspace().has_value();
}

QString WorkspaceChip::title() const
{
    if (const std::optional<WorkspacesService::Workspace> shown = m_app ? m_app->activeWorkspace() : std::nullopt)
        return shown->name;
    //: The workspace chip of a window that shows no workspace
    return tr("Workspaces");
}

// Empty exactly when no workspace is shown, which tells paintEvent() to draw the glass chip
// instead.
std::optional<QColor> WorkspaceChip::fillColor() const
{
    const std::optional<WorkspacesService::Workspace> shown = m_app ? m_app->activeWorkspace() : std::nullopt;
    if (!shown)
        return std::nullopt;
    return ControlColors::withOpacity(workspaceTint(shown->color), m_hovered ? 1.0 : 0.9);
}

double WorkspaceChip::glassTint() const
{
    return m_hovered ? 0.16 : 0.12;
}

QSize WorkspaceChip::sizeHint() const
{
    if (m_iconOnly)
        return {kIconOnlySize, kIconOnlySize};
    const bool shown = hasWorkspace();
    const auto [leading, trailing] = padding(m_height);
    // The text width is rounded up so that no fraction is cut off. At height 32 with a title 60.2
    // wide and a workspace shown: 14 + 61 + 6 + 9, then 10 + 6 for the symbol, makes 106 plus the
    // chevron circle.
    int width = leading + int(std::ceil(QFontMetricsF(titleFont(shown)).horizontalAdvance(title()))) + kSpacing
        + kChevronCircle + trailing;
    if (shown)
        width += kWorkspaceSymbol + kSpacing;
    return {width, m_height};
}

void WorkspaceChip::refresh()
{
    const QString name = title();
    setToolTip(name);
    setAccessibleName(name);
    updateGeometry();
    // The tab strip places the chip itself and follows its resize events.
    if (size() != sizeHint())
        resize(sizeHint());
    // Repaints even when the size stayed the same, as after a change of colour alone.
    update();
}

WorkspaceMenu *WorkspaceChip::menu() const
{
    return m_menu;
}

void WorkspaceChip::openMenu()
{
    // Keeps a second menu from replacing an open one; without an AppState a click does nothing.
    if (m_menu || !m_app)
        return;
    // The callback holds a guarded pointer, so it does nothing if the chip is gone by the time the
    // menu calls it.
    m_menu = new WorkspaceMenu(m_app, [self = QPointer<WorkspaceChip>(this)] {
        if (self)
            self->closeMenu();
    });
    m_menu->popUpBelow(this);
}

void WorkspaceChip::closeMenu()
{
    if (!m_menu)
        return;
    WorkspaceMenu *menu = m_menu;
    // Cleared before hide(), so a call that comes back here while the menu is hiding returns at
    // once.
    m_menu.clear();
    menu->hide();
    // Deleted later rather than now, because this can run from the menu's own callback, with the
    // menu's code still on the stack.
    menu->deleteLater();
}

void WorkspaceChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // Hovering changes only the opacity of the background, so a repaint is enough and the size is
    // left alone.
    update();
    QAbstractButton::enterEvent(event);
}

void WorkspaceChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WorkspaceChip::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that one is masked out. With Shift, Ctrl
    // or another modifier the key goes to the base class, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void WorkspaceChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = devicePixelRatioF();
    const std::optional<WorkspacesService::Workspace> shown = m_app ? m_app->activeWorkspace() : std::nullopt;
    const QColor text = ControlColors::primary();
    // Used only while a workspace is shown, which is also when the tint lies behind it.
    const QColor white(Qt::white);
    const QRectF box = QRectF(rect());

    // The background: the workspace's tint as a capsule (a circle in the icon-only form), else
    // the glass chip.
    if (const std::optional<QColor> fill = fillColor()) {
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, *fill);
    } else {
        GlassChip{glassTint()}.paint(painter, box);
    }

    if (m_iconOnly) {
        const QString symbol = shown ? workspaceSymbolImage(shown->symbol) : QStringLiteral("square.stack.3d.up");
        painter.drawPixmap(QPointF((box.width() - kIconOnlySymbol) / 2, (box.height() - kIconOnlySymbol) / 2),
                           symbolPixmap(symbol, kIconOnlySymbol, shown ? white : text, ratio));
    } else {
        // `x` moves from the leading edge past each part in the order sizeHint() counts them;
        // `middle` centres the symbol and the chevron circle.
        double x = padding(m_height).first;
        const double middle = box.height() / 2;
        if (shown) {
            painter.drawPixmap(QPointF(x, middle - kWorkspaceSymbol / 2.0),
                               symbolPixmap(workspaceSymbolImage(shown->symbol), kWorkspaceSymbol, white, ratio));
            x += kWorkspaceSymbol + kSpacing;
        }
        const QFont font = titleFont(shown.has_value());
        painter.setFont(font);
        painter.setPen(shown ? white : ControlColors::withOpacity(text, 0.85));
        const double textWidth = QFontMetricsF(font).horizontalAdvance(title());
        // The box is 1 wider than the text, as slack against clipping, but `x` then advances by
        // the rounded-up width only: for 60.2 the box is 61.2 and the step 61 + 6.
        painter.drawText(QRectF(x, 0, textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title());
        x += std::ceil(textWidth) + kSpacing;
        const QRectF circle(x, middle - kChevronCircle / 2.0, kChevronCircle, kChevronCircle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown ? ControlColors::withOpacity(white, 0.22) : ControlColors::withOpacity(text, 0.12));
        painter.drawEllipse(circle);
        painter.drawPixmap(QPointF(circle.center().x() - kChevron / 2.0, circle.center().y() - kChevron / 2.0),
                           symbolPixmap(QStringLiteral("chevron.down"), kChevron,
                                        shown ? white : ControlColors::withOpacity(text, 0.8), ratio));
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        // Half of the 2 wide pen falls outside its path, so an inset of 1 keeps the ring within
        // the chip. The radius shrinks by the same 1 to follow the capsule: 14 at height 30, where
        // the capsule has 15.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
    }
}

} // namespace wf
