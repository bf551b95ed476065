#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <array>
#include <optional>

namespace wf {

namespace {

using Key = EnvironmentValues::Key;

constexpr std::array kKeys{Key::paneChrome, Key::miniLayout, Key::treeBeside, Key::onBackdrop};

// Every default (full chrome, false flags) is the value 0.
constexpr int kDefault = 0;
static_assert(int(PaneChrome::full) == kDefault);

using OwnValues = std::array<std::optional<int>, kKeys.size()>;
using Snapshot = std::array<int, kKeys.size()>;

// The values widgets set themselves, by widget; an entry goes when its widget is destroyed.
// GUI thread only, like the widgets.
QHash<const QObject *, OwnValues> &ownValuesByWidget()
{
    static QHash<const QObject *, OwnValues> values;
    return values;
}

std::optional<int> ownValue(const QWidget *widget, Key key)
{
    const QHash<const QObject *, OwnValues> &values = ownValuesByWidget();
    const auto found = values.constFind(widget);
    if (found == values.cend())
        return std::nullopt;
    return (*found)[size_t(key)];
}

int effectiveValue(const QWidget *widget, Key key)
{
    if (ownValuesByWidget().isEmpty())
        return kDefault;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const std::optional<int> value = ownValue(w, key))
            return *value;
    }
    return kDefault;
}

Snapshot snapshot(const QWidget *widget)
{
    Snapshot values{};
    for (Key key : kKeys)
        values[size_t(key)] = effectiveValue(widget, key);
    return values;
}

// The widget and every descendant that takes the value from it rather than setting its own.
void collectInheritors(QWidget *widget, Key key, QList<QPointer<QWidget>> &out)
{
    out.append(widget);
    for (QObject *child : widget->children()) {
        auto *childWidget = qobject_cast<QWidget *>(child);
        if (childWidget && !ownValue(childWidget, key))
            collectInheritors(childWidget, key, out);
    }
}

void deliverChange(QWidget *root, Key key)
{
    // Collected first: a reader may add, remove or reparent widgets while it handles the event.
    QList<QPointer<QWidget>> targets;
    collectInheritors(root, key, targets);
    for (const QPointer<QWidget> &target : std::as_const(targets)) {
        if (target) {
            EnvironmentChangeEvent event(key);
            QCoreApplication::sendEvent(target, &event);
        }
    }
}

// Sees widgets move to another parent, once a value has been set anywhere (until then every
// widget has the defaults and a move changes nothing). An application-wide filter, because a
// widget that never reads a value must still pass a change on to descendants that do; it costs
// a type test per event.
//
// A move tells the old parent ChildRemoved while the child still hangs below it, then the child
// ParentChange; the old parent is noted at the first to know the child's values before the move.
// The child itself is not touched at ChildRemoved: it may be half destroyed.
class ReparentWatcher : public QObject
{
public:
    using QObject::QObject;

    static void ensureInstalled()
    {
        static QPointer<ReparentWatcher> watcher;
        QCoreApplication *app = QCoreApplication::instance();
        if (watcher || !app)
            return;
        watcher = new ReparentWatcher(app);
        app->installEventFilter(watcher);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildRemoved: {
            const QObject *child = static_cast<QChildEvent *>(event)->child();
            if (object->isWidgetType() && child->isWidgetType())
                noteOldParent(child, static_cast<QWidget *>(object));
            break;
        }
        case QEvent::ParentChange:
            if (object->isWidgetType())
                parentChanged(static_cast<QWidget *>(object));
            break;
        default:
            break;
        }
        return false;
    }

private:
    void noteOldParent(const QObject *child, QWidget *oldParent)
    {
        // A child destroyed rather than moved never reports ParentChange: forget its note once
        // the current event is done.
        if (m_oldParents.isEmpty())
            QTimer::singleShot(0, this, [this] { m_oldParents.clear(); });
        m_oldParents.insert(child, oldParent);
    }

    void parentChanged(QWidget *widget)
    {
        // Without a note the widget had no parent (or is being built): it had its own values or
        // the defaults.
        const QPointer<QWidget> oldParent = m_oldParents.take(widget);
        Snapshot old{};
        for (Key key : kKeys) {
            const std::optional<int> own = ownValue(widget, key);
            old[size_t(key)] = own ? *own : oldParent ? effectiveValue(oldParent, key) : kDefault;
        }
        const Snapshot now = snapshot(widget);
        for (Key key : kKeys) {
            if (old[size_t(key)] != now[size_t(key)])
                deliverChange(widget, key);
        }
    }

    QHash<const QObject *, QPointer<QWidget>> m_oldParents;
};

void setValue(QWidget *widget, Key key, int value)
{
    Q_ASSERT(widget);
    if (ownValue(widget, key) == value)
        return;
    ReparentWatcher::ensureInstalled();
    const int old = effectiveValue(widget, key);
    QHash<const QObject *, OwnValues> &values = ownValuesByWidget();
    if (!values.contains(widget))
        QObject::connect(widget, &QObject::destroyed, [](QObject *gone) { ownValuesByWidget().remove(gone); });
    values[widget][size_t(key)] = value;
    if (old != value)
        deliverChange(widget, key);
}

} // namespace

PaneChrome EnvironmentValues::paneChrome(const QWidget *widget)
{
    return PaneChrome(effectiveValue(widget, Key::paneChrome));
}

void EnvironmentValues::setPaneChrome(QWidget *widget, PaneChrome chrome)
{
    setValue(widget, Key::paneChrome, int(chrome));
}

bool EnvironmentValues::miniLayout(const QWidget *widget)
{
    return effectiveValue(widget, Key::miniLayout) != 0;
}

void EnvironmentValues::setMiniLayout(QWidget *widget, bool mini)
{
    setValue(widget, Key::miniLayout, int(mini));
}

bool EnvironmentValues::treeBeside(const QWidget *widget)
{
    return effectiveValue(widget, Key::treeBeside) != 0;
}

void EnvironmentValues::setTreeBeside(QWidget *widget, bool beside)
{
    setValue(widget, Key::treeBeside, int(beside));
}

bool EnvironmentValues::onBackdrop(const QWidget *widget)
{
    return effectiveValue(widget, Key::onBackdrop) != 0;
}

void EnvironmentValues::setOnBackdrop(QWidget *widget, bool onBackdrop)
{
    setValue(widget, Key::onBackdrop, int(onBackdrop));
}

EnvironmentChangeEvent::EnvironmentChangeEvent(EnvironmentValues::Key key)
    : QEvent(eventType())
    , m_key(key)
{
}

bool EnvironmentChangeEvent::isChangeOf(const QEvent *event, EnvironmentValues::Key key)
{
    return event->type() == eventType() && static_cast<const EnvironmentChangeEvent *>(event)->key() == key;
}

QEvent::Type EnvironmentChangeEvent::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace wf
