/*
 * Attaches a popup menu to a chip and describes the pair to screen readers. A click on the chip
 * reaches open(), which builds a panel from the entries callback and shows it in a popover; the
 * popover reports back through closed(), which lowers the showing flag. A chosen item passes
 * through choose(), which closes the popover first and then queues the action. The menu is kept in
 * a property on the chip, where both the accessible factory and of() find it.
 */
#include "rules/widgets/RuleChipMenu.h"

#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleMenuPanel.h"
#include "rules/widgets/RulePopover.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QCoreApplication>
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
        // A name set on the chip by hand wins; the button's text is read out only when that name
        // is empty.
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
        // Both actions go through click(), so a screen reader takes the same path as the pointer,
        // and on an open chip open() returns early.
        if (action == showMenuAction() || action == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

QAccessibleInterface *chipMenuAccessible(const QString &, QObject *object)
{
    // Null passes the object on to Qt's next factory, so widgets without the property keep their
    // usual interface.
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
    // A function-local static runs once, so the factory is installed with the first menu and not
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(chipMenuAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Stored as a plain QObject pointer because of() reads that exact type back before its
    // qobject_cast.
    label->setProperty(kMenuProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // An interface made for the plain button is let go: the next one asked for has the menu.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(label); made && !dynamic_cast<ChipMenuAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // A click opens, never toggles: a press outside the open panel is what closes it.
    connect(label, &QAbstractButton::clicked, this, &RuleChipMenu::open);
}

RuleChipMenu *RuleChipMenu::of(const QWidget *chip)
{
    return chip ? qobject_cast<RuleChipMenu *>(chip->property(kMenuProperty).value<QObject *>()) : nullptr;
}

MenuPopupWindow *RuleChipMenu::popup() const
{
    return m_popover ? m_popover->window() : nullptr;
}

RuleMenuPanel *RuleChipMenu::panel() const
{
    MenuPopupWindow *window = popup();
    return window ? qobject_cast<RuleMenuPanel *>(window->content()) : nullptr;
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
    // Raised before the popover is made, so an open() reached while it is being shown returns at
    // once.
    m_showing = true;
    m_popover = RulePopover::show(m_label, makePanel(), [this] { closed(); });
    m_popover->window()->setObjectName(QStringLiteral("ruleChipMenu"));
    Q_EMIT showingChanged(true);
}

void RuleChipMenu::refresh()
{
    if (m_popover && m_showing)
        m_popover->replace(makePanel());
}

void RuleChipMenu::close()
{
    if (m_popover)
        m_popover->close();
}

void RuleChipMenu::closed()
{
    // A repeated call stops here, so showingChanged(false) is sent once per opening.
    if (!m_showing)
        return;
    m_showing = false;
    m_popover = nullptr;
    Q_EMIT showingChanged(false);
}

void RuleChipMenu::choose(const RuleMenuItem &item)
{
    if (item.disabled)
        return;
    // Copied before close(): the item is a reference into the panel, which may not outlive the
    // closing.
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
