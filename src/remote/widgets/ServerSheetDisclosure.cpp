/*
 * Draws a checkable button of a chevron and a title, and tells assistive tools whether it is open.
 * The checked flag is the one state behind both: paintEvent() turns the chevron by it,
 * DisclosureAccessible reports it as expanded or collapsed, and the toggled signal announces each
 * flip. The constructor installs the factory that makes DisclosureAccessible before it asks Qt for
 * the button's interface.
 */
#include "remote/widgets/ServerSheetDisclosure.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

constexpr int kChevron = 9;
constexpr int kSpacing = 6;

/// A button that opens and closes what follows it.
class DisclosureAccessible : public QAccessibleWidget
{
public:
    explicit DisclosureAccessible(ServerSheetDisclosure *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // Without an accessible name of its own, the button is read by its title.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<ServerSheetDisclosure *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = static_cast<ServerSheetDisclosure *>(widget())->isChecked();
        state.expandable = true;
        state.expanded = open;
        // Exactly one of expanded and collapsed is set, so a reader can tell a closed button from
        // one that does not open.
        state.collapsed = !open;
        return state;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    void doAction(const QString &action) override
    {
        // Both action names end in click(), which flips the checked state, emits the usual signals
        // and does nothing on a disabled button.
        if (action == pressAction() || action == toggleAction())
            static_cast<ServerSheetDisclosure *>(widget())->click();
    }
};

QAccessibleInterface *disclosureAccessible(const QString &className, QObject *object)
{
    // Qt passes a class name with the object; nullptr for any other class leaves the answer to the
    // other factories.
    if (className == QLatin1String(ServerSheetDisclosure::staticMetaObject.className()) && object && object->isWidgetType())
        return new DisclosureAccessible(static_cast<ServerSheetDisclosure *>(object));
    return nullptr;
}

} // namespace

ServerSheetDisclosure::ServerSheetDisclosure(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setFont(controlFont(12));
    // The static's initialiser runs once per process, however many buttons are made.
    static const bool installed = [] {
        QAccessible::installFactory(disclosureAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // An interface made while the button was still being built is Qt's plain one: let it go,
    // so that the next one asked for reads expanded or collapsed.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this); made && !dynamic_cast<DisclosureAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // Opening and closing tell assistive tools the new state.
    connect(this, &QAbstractButton::toggled, this, [this] {
        // The flags in this event say which states changed, not their new values, so both are set
        // although they exclude each other.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void ServerSheetDisclosure::setTitlePixels(qreal pixels)
{
    setFont(controlFont(pixels));
    // The size hint follows the font, so the layout has to ask for it again.
    updateGeometry();
}

QSize ServerSheetDisclosure::sizeHint() const
{
    const QSize title = fontMetrics().size(Qt::TextSingleLine, text());
    // A title 40 px wide and 15 px high gives 9 + 6 + 40 + 4 = 59 by 15 + 4 = 19.
    return {kChevron + kSpacing + title.width() + 4, std::max(title.height(), kChevron) + 4};
}

void ServerSheetDisclosure::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor color = ControlColors::secondary();
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), kChevron, color, devicePixelRatioF(), true);
    // The centre is at x = 2 + 4.5 = 6.5, so the chevron fills 2 to 11 and the title starts at 2 +
    // 9 + 6 = 17.
    const QPointF centre(2 + kChevron / 2.0, height() / 2.0);
    painter.save();
    painter.translate(centre);
    if (isChecked())
        painter.rotate(90);
    // Drawn around the translated origin, the chevron turns about its own middle and stays in
    // place.
    painter.drawPixmap(QPointF(-kChevron / 2.0, -kChevron / 2.0), chevron);
    // The title must be drawn after this, or it would be shifted and turned with the chevron.
    painter.restore();
    painter.setPen(color);
    painter.drawText(rect().adjusted(2 + kChevron + kSpacing, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

} // namespace wf
