#include "rules/widgets/RuleChipMenu.h"

#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleMenuPanel.h"
#include "ui/PopupPlacement.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>

namespace wf {

namespace {

constexpr char kMenuProperty[] = "wf.ruleChipMenu";

/// A chip with a menu: a button that opens one, named by its text.
class ChipMenuAccessible : public QAccessibleWidget
{
public:
    explicit ChipMenuAccessible(QWidget *chip)
        : QAccessibleWidget(chip, QAccessible::ButtonMenu)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QAbstractButton *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        if (RuleChipMenu *menu = RuleChipMenu::of(widget()))
            state.expanded = menu->isShowing();
        return state;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

QAccessibleInterface *chipMenuAccessible(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType() || !object->property(kMenuProperty).isValid())
        return nullptr;
    return new ChipMenuAccessible(static_cast<QWidget *>(object));
}

} // namespace

RuleChipMenu::RuleChipMenu(int width, Entries entries, RuleChipBase *label)
    : QObject(label)
    , m_width(width)
    , m_entries(std::move(entries))
    , m_label(label)
{
    static const bool installed = [] {
        QAccessible::installFactory(chipMenuAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(kMenuProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // An interface made for the plain button is let go: the next one asked for has the menu.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(label); made && !dynamic_cast<ChipMenuAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // A click opens, never toggles: a press outside the open panel is what closes it.
    connect(label, &QAbstractButton::clicked, this, &RuleChipMenu::open);
}

RuleChipMenu::~RuleChipMenu()
{
    if (m_popup) {
        m_popup->removeEventFilter(this);
        delete m_popup.data();
    }
}

RuleChipMenu *RuleChipMenu::of(const QWidget *chip)
{
    return chip ? qobject_cast<RuleChipMenu *>(chip->property(kMenuProperty).value<QObject *>()) : nullptr;
}

MenuPopupWindow *RuleChipMenu::popup() const
{
    return static_cast<MenuPopupWindow *>(m_popup.data());
}

RuleMenuPanel *RuleChipMenu::panel() const
{
    return m_popup ? qobject_cast<RuleMenuPanel *>(popup()->content()) : nullptr;
}

RuleMenuPanel *RuleChipMenu::makePanel()
{
    return new RuleMenuPanel(m_width, m_entries ? m_entries() : QList<RuleMenuEntry>(),
                             [this](const RuleMenuItem &item) { choose(item); });
}

void RuleChipMenu::open()
{
    if (m_showing)
        return;
    auto *popup = new MenuPopupWindow(makePanel());
    popup->setObjectName(QStringLiteral("ruleChipMenu"));
    // A press outside only closes the panel: on its own chip it would open it again at once.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    popup->onEscape = [this] { close(); };
    popup->setUnder(m_label->window());
    popup->installEventFilter(this);
    m_popup = popup;
    m_showing = true;
    place();
    popup->show();
    popup->activateWindow();
    Q_EMIT showingChanged(true);
}

void RuleChipMenu::place()
{
    if (!m_popup)
        return;
    // The capsule, without the room the chip keeps around it for its focus ring.
    const QRect capsule = QRect(m_label->mapToGlobal(QPoint(0, 0)), m_label->size()).adjusted(2, 2, -2, -2);
    const QSize size = popup()->content()->size();
    const QRect frame = popupFrame(capsule, size, kGap, PopupAlignment::leading, availableScreenArea(capsule, m_label->screen()));
    popup()->moveContentTo(frame.topLeft());
}

void RuleChipMenu::refresh()
{
    if (!m_popup || !m_showing)
        return;
    popup()->setContent(makePanel());
    place();
}

void RuleChipMenu::close()
{
    if (m_popup && m_popup->isVisible())
        m_popup->hide(); // closed() follows from the hiding
    else if (m_showing)
        closed();
}

bool RuleChipMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Hide)
        closed();
    return QObject::eventFilter(watched, event);
}

void RuleChipMenu::closed()
{
    if (!m_showing)
        return;
    m_showing = false;
    if (m_popup) {
        m_popup->removeEventFilter(this);
        m_popup->deleteLater();
        m_popup = nullptr;
    }
    // Back to the chip, with the look its focus had before the panel took the keyboard.
    if (m_label->isVisible()) {
        if (QWidget *window = m_label->window(); window && !window->isActiveWindow())
            window->activateWindow();
        m_label->setFocus(Qt::PopupFocusReason);
    }
    Q_EMIT showingChanged(false);
}

void RuleChipMenu::choose(const RuleMenuItem &item)
{
    if (item.disabled)
        return;
    const std::function<void()> action = item.action;
    close();
    if (!action)
        return;
    // The sheet the chip is on outlives a chip its own model rebuilds on the way; with it gone,
    // there is nothing the action could act on.
    QObject *context = m_label->window();
    QMetaObject::invokeMethod(context, [action] { action(); }, Qt::QueuedConnection);
}

} // namespace wf
