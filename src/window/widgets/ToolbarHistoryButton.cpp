#include "window/widgets/ToolbarHistoryButton.h"

#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "settings/ShortcutSettings.h"
#include "sidebar/StartPage.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"
#include "window/BreadcrumbGlyph.h"
#include "window/HistoryMenuEntries.h"
#include "window/widgets/MiniBarButton.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

constexpr int kGlyph = 13;

} // namespace

ToolbarCircleButton::ToolbarCircleButton(const QString &symbol, QWidget *parent)
    : RoundButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(kSize, kSize);
    prepareSymbol(symbol, kGlyph, devicePixelRatioF());
    // A click leaves the keyboard where it was (the pane, or the page the button shows); Tab
    // still reaches the button.
    setFocusPolicy(Qt::TabFocus);
}

void ToolbarCircleButton::paintEvent(QPaintEvent *)
{
    paintSymbolOnCircle(m_symbol, kGlyph, glyphColor(), circleColor());
}

StartButton::StartButton(BrowserState *state, QWidget *parent)
    : ToolbarCircleButton(QStringLiteral("house.fill"), parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("toolbar.home"));
    setToolTip(tr("Home"));
    setAccessibleName(tr("Home"));
    connect(this, &QAbstractButton::clicked, this, &StartButton::goToStart);
    if (state)
        connect(state, &BrowserState::currentURLChanged, this, qOverload<>(&QWidget::update));
}

bool StartButton::isOnStartPage() const
{
    return m_state && standardizedPath(m_state->currentURL()) == StartPage::pageURL().path();
}

void StartButton::goToStart()
{
    if (!m_state)
        return;
    if (isOnStartPage()) {
        if (m_state->isSearching())
            m_state->endSearch(false);
        return;
    }
    m_state->navigate(StartPage::pageURL(), true, false);
}

QColor StartButton::glyphColor() const
{
    return isOnStartPage() ? ControlColors::onAccent() : ControlColors::withOpacity(ControlColors::primary(), 0.8);
}

QColor StartButton::circleColor() const
{
    if (isOnStartPage())
        return ControlColors::selection();
    return isHovered() ? ControlColors::withOpacity(ControlColors::primary(), 0.1) : QColor(Qt::transparent);
}

ToolbarHistoryButton::ToolbarHistoryButton(Direction direction, BrowserState *state, QWidget *parent)
    : ToolbarCircleButton(direction == Direction::back ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right"), parent)
    , m_direction(direction)
    , m_state(state)
{
    setObjectName(direction == Direction::back ? QStringLiteral("toolbar.back") : QStringLiteral("toolbar.forward"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_state)
            return;
        if (m_direction == Direction::back)
            m_state->goBack();
        else
            m_state->goForward();
    });
    if (state) {
        connect(state, direction == Direction::back ? &BrowserState::backStackChanged : &BrowserState::forwardStackChanged, this,
                &ToolbarHistoryButton::refresh);
    }
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &ToolbarHistoryButton::refresh);
    refresh();
}

const QList<QUrl> &ToolbarHistoryButton::stack() const
{
    static const QList<QUrl> none;
    if (!m_state)
        return none;
    return m_direction == Direction::back ? m_state->backStack() : m_state->forwardStack();
}

void ToolbarHistoryButton::refresh()
{
    // A disabled button still takes the right click that shows "No history yet".
    setEnabled(!stack().isEmpty());
    const bool back = m_direction == Direction::back;
    const QString tip = HistoryMenuEntries::toolTip(back, ShortcutSettings::shared().binding(back ? CommandID::goBack : CommandID::goForward));
    setToolTip(tip);
    setAccessibleName(back ? tr("Back") : tr("Forward"));
    update();
}

void ToolbarHistoryButton::fillMenu(QMenu *menu) const
{
    menu->clear();
    const QList<QUrl> entries = HistoryMenuEntries::entries(stack());
    if (entries.isEmpty()) {
        menu->addAction(tr("No history yet"))->setEnabled(false);
        return;
    }
    QPointer<BrowserState> pane = m_state;
    const bool back = m_direction == Direction::back;
    for (const QUrl &url : entries) {
        QAction *action = menu->addAction(MiniBarGlyph::menuIcon(BreadcrumbGlyph::symbolName(url)), HistoryMenuEntries::title(url));
        connect(action, &QAction::triggered, menu, [pane, url, back] {
            if (!pane)
                return;
            if (back)
                pane->goBack(url);
            else
                pane->goForward(url);
        });
    }
}

bool ToolbarHistoryButton::event(QEvent *event)
{
    if (event->type() != QEvent::ContextMenu)
        return ToolbarCircleButton::event(event);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(menu);
    menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
    event->accept();
    return true;
}

QColor ToolbarHistoryButton::glyphColor() const
{
    if (!isEnabled())
        return ControlColors::withOpacity(ControlColors::secondary(), 0.35);
    return ControlColors::withOpacity(ControlColors::primary(), 0.8);
}

QColor ToolbarHistoryButton::circleColor() const
{
    return isEnabled() && isHovered() ? ControlColors::withOpacity(ControlColors::primary(), 0.1) : QColor(Qt::transparent);
}

} // namespace wf
