/*
 * A round button that keeps no on/off value of its own: tooltip, symbol, background and accessible
 * value all ask BrowserState through isOn(). A click only asks the state to toggle; its
 * showsTreeChanged signal then reaches follow(), which renews the tooltip and repaints. Without a
 * state the button reads as off and clicks do nothing.
 */
#include "window/widgets/TreeToggle.h"

#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

constexpr int kSymbolSize = 12;

/// A button whose value reads "on" or "off", as assistive tools and UI tests ask it.
class TreeToggleAccessible : public QAccessibleWidget
{
public:
    explicit TreeToggleAccessible(TreeToggle *toggle)
        : QAccessibleWidget(toggle, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // Only the value is answered here; the name and other texts come from the base class.
        if (kind == QAccessible::Value)
            return static_cast<TreeToggle *>(widget())->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *treeToggleAccessible(const QString &className, QObject *object)
{
    // Qt offers a factory objects of other classes too, and null leaves those to other factories.
    // The name must include the namespace, as the meta-object reports it, and the match is what
    // justifies the cast.
    if (className == QLatin1String("wf::TreeToggle") && object && object->isWidgetType())
        return new TreeToggleAccessible(static_cast<TreeToggle *>(object));
    return nullptr;
}

} // namespace

TreeToggle::TreeToggle(BrowserState *state, bool flat, QWidget *parent)
    : ChipButton(flat, parent)
    , m_state(state)
{
    // The factory is global to the process, so a function-local static installs it with the first
    // toggle and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(treeToggleAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("server.tree"));
    setAccessibleName(tr("Folder tree"));
    if (state)
        connect(state, &BrowserState::showsTreeChanged, this, &TreeToggle::follow);
    // The state is held by a QPointer and may be gone by the time of a click, hence the test here
    // as well as at connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->toggleServerTree();
    });
    // No signal has come yet, so the first tooltip is set by hand.
    follow();
    followTheme(this);
}

bool TreeToggle::isOn() const
{
    return m_state && m_state->showsTree();
}

QString TreeToggle::accessibleValue() const
{
    return isOn() ? QStringLiteral("on") : QStringLiteral("off");
}

void TreeToggle::follow()
{
    // The tooltip names what a click would do, the opposite of the current state.
    setToolTip(isOn() ? tr("Hide the folder tree") : tr("Show the folder tree"));
    update();
}

QList<ChipPiece> TreeToggle::face() const
{
    // White on the selection colour under every theme: only the capsule follows it.
    return {ChipPiece::ofSymbol(QStringLiteral("list.bullet.indent"), kSymbolSize, isOn() ? QColor(Qt::white) : ControlColors::primary())};
}

void TreeToggle::paintBackground(QPainter &painter, const QRectF &shape) const
{
    chipBackground(painter, shape, isFlat(), isHovered() && !isOn());
    if (!isOn())
        return;
    // The selection disc goes over the chip background. Saving and restoring keeps its pen and
    // brush from leaking into whatever is drawn next with the same painter.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::selection());
    painter.drawEllipse(shape);
    painter.restore();
}

void TreeToggle::paintEvent(QPaintEvent *)
{
    paintRound();
}

bool TreeToggle::hitButton(const QPoint &pos) const
{
    return hitsCircle(pos);
}

} // namespace wf
