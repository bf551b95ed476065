#include "ui/widgets/ControlAccessibility.h"

#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/CollapsibleSection.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/LineLimitedLabel.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

class SegmentAccessible : public QAccessibleWidget
{
public:
    explicit SegmentAccessible(CapsuleSegment *segment)
        : QAccessibleWidget(segment, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        auto *segment = static_cast<CapsuleSegment *>(widget());
        switch (kind) {
        case QAccessible::Name: return segment->text();
        case QAccessible::Value: return segment->accessibleValue();
        default: return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<CapsuleSegment *>(widget())->isActive();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<CapsuleSegment *>(widget())->click();
    }
};

/// The header row as one button: its parts are not offered separately.
class SectionHeaderAccessible : public QAccessibleWidget
{
public:
    explicit SectionHeaderAccessible(CollapsibleSectionHeader *header)
        : QAccessibleWidget(header, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return section()->accessibleLabel();
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            section()->toggle();
    }

private:
    CollapsibleSection *section() const { return static_cast<CollapsibleSectionHeader *>(widget())->section(); }
};

/// Painted text, read as the text it paints (whole, not cut to its lines) unless it was named.
class LineLimitedLabelAccessible : public QAccessibleWidget
{
public:
    explicit LineLimitedLabelAccessible(LineLimitedLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<LineLimitedLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

/// A widget read in the role it was given; a checkable button keeps its checked state and press.
class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const QAbstractButton *button = this->button(); button && button->isCheckable()) {
            state.checkable = true;
            state.checked = button->isChecked();
        }
        return state;
    }

    QStringList actionNames() const override
    {
        return button() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (QAbstractButton *button = this->button(); button && action == pressAction())
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
};

/// A scroll area's viewport. Its scroll area is its focus proxy, so Qt would report it focused
/// whenever the scroll area is, and a reader would hear a second, nameless focused object.
class ViewportAccessible : public QAccessibleWidget
{
public:
    explicit ViewportAccessible(QWidget *viewport)
        : QAccessibleWidget(viewport, QAccessible::Client)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        state.focusable = false;
        return state;
    }
};

constexpr char kRoleProperty[] = "wf.accessibleRole";

QAccessibleInterface *controlAccessible(const QString &className, QObject *object)
{
    if (object && object->isWidgetType()) {
        if (const QVariant role = object->property(kRoleProperty); role.isValid())
            return new RoleAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
    }
    if (object && className == QLatin1String("QWidget")) {
        if (const auto *area = qobject_cast<QAbstractScrollArea *>(object->parent()); area && area->viewport() == object)
            return new ViewportAccessible(static_cast<QWidget *>(object));
    }
    if (className == QLatin1String(Divider::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Separator);
    if (className == QLatin1String(LineLimitedLabel::staticMetaObject.className()))
        return new LineLimitedLabelAccessible(static_cast<LineLimitedLabel *>(object));
    if (className == QLatin1String(CapsuleSegment::staticMetaObject.className()))
        return new SegmentAccessible(static_cast<CapsuleSegment *>(object));
    if (className == QLatin1String(CollapsibleSectionHeader::staticMetaObject.className()))
        return new SectionHeaderAccessible(static_cast<CollapsibleSectionHeader *>(object));
    return nullptr;
}

} // namespace

void installControlAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installControlAccessibility();
    widget->setProperty(kRoleProperty, int(role));
    // An interface made before, Qt's own or in another role, is let go: the next one asked for
    // is ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && (made->role() != role || !dynamic_cast<RoleAccessible *>(made)))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace wf
