/*
 * Shows one group of keyboard commands as a card: a clickable header that paints itself, and under
 * it one row per command. Neither class changes its collapsed state after construction. A click
 * runs the toggle function passed in by the owner, which is expected to build a new card with the
 * other state. Assistive tools reach the header through an accessibility factory that the first
 * header installs, and their press action ends in the same click as the mouse.
 */
#include "KeyboardGroupCard.h"

#include "SettingsStyle.h"
#include "ShortcutRow.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// Both paddings are used by sizeHint() and paintEvent(), which must agree or the text no longer
// fits the height asked for.
constexpr int kHeaderHorizontal = 14;
constexpr int kHeaderVertical = 12;

/// The header as one button with an expanded or collapsed state.
class HeaderAccessible : public QAccessibleWidget
{
public:
    explicit HeaderAccessible(KeyboardGroupHeader *header) : QAccessibleWidget(header, QAccessible::Button) { }

    // Name and description come from the header's own strings, because it paints its text itself
    // and never calls setText(). The cast holds because the constructor accepts nothing but a
    // header.
    QString text(QAccessible::Text kind) const override
    {
        auto *header = static_cast<KeyboardGroupHeader *>(widget());
        if (kind == QAccessible::Name)
            return header->title();
        if (kind == QAccessible::Description)
            return header->summary();
        return QAccessibleWidget::text(kind);
    }

    // Collapsed is derived from expanded, so exactly one of the two is set.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = !static_cast<KeyboardGroupHeader *>(widget())->isCollapsed();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // Goes through click(), so an assistive tool triggers the same clicked signal as a mouse
    // press.
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<KeyboardGroupHeader *>(widget())->click();
    }
};

// Qt offers objects of other classes to this factory as well; returning null leaves them to the
// other factories.
QAccessibleInterface *headerAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(KeyboardGroupHeader::staticMetaObject.className()) && object)
        return new HeaderAccessible(static_cast<KeyboardGroupHeader *>(object));
    return nullptr;
}

} // namespace

KeyboardGroupHeader::KeyboardGroupHeader(QString title, QString summary, bool collapsed, QWidget *parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_summary(std::move(summary)), m_collapsed(collapsed)
{
    // A function's static is initialised once per process, so the first header registers the
    // factory and later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(headerAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("groupHeader"));
}

QSize KeyboardGroupHeader::sizeHint() const
{
    const QFontMetrics title(controlFont(13, QFont::DemiBold));
    const QFontMetrics summary(controlFont(11));
    // The extra 20 pixels of width keep room for the 11-pixel chevron and a gap of 9. The height
    // adds title, a gap of 2, summary and padding, the same steps paintEvent() uses, and the fixed
    // vertical policy makes it the actual height.
    return {title.horizontalAdvance(m_title) + 2 * kHeaderHorizontal + 20,
            title.height() + 2 + summary.height() + 2 * kHeaderVertical};
}

void KeyboardGroupHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = controlFont(13, QFont::DemiBold);
    const QFont summaryFont = controlFont(11);
    const int titleHeight = QFontMetrics(titleFont).height();
    const QRect inner = rect().adjusted(kHeaderHorizontal, kHeaderVertical, -kHeaderHorizontal, -kHeaderVertical);
    painter.setFont(titleFont);
    painter.setPen(ControlColors::primary());
    painter.drawText(QRect(inner.left(), inner.top(), inner.width() - 20, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_title);
    painter.setFont(summaryFont);
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRect(inner.left(), inner.top() + titleHeight + 2, inner.width() - 20, inner.height() - titleHeight - 2),
                     Qt::AlignLeft | Qt::AlignTop, m_summary);

    // The chevron, pointing right while collapsed.
    const QRectF chevron(inner.right() + 1 - 11, rect().center().y() + 0.5 - 5.5, 11, 11);
    painter.save();
    // Moving the origin to the chevron's centre and back makes it turn in place. A negative angle
    // is counterclockwise in Qt, so the downward arrow ends up pointing right.
    painter.translate(chevron.center());
    if (m_collapsed)
        painter.rotate(-90);
    painter.translate(-chevron.center());
    SettingsStyle::drawSymbol(painter, chevron, QStringLiteral("chevron.down"), 11, ControlColors::secondary());
    // Without this the focus ring below would be drawn with the rotation still applied.
    painter.restore();

    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }
}

void KeyboardGroupHeader::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The click can make the owner replace this whole card, so nothing here uses the header
        // afterwards.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KeyboardGroupHeader::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // OtherFocusReason counts as keyboard focus because the settings page uses it to hand focus to
    // the new header after a toggle; without it the ring would vanish each time a group is opened
    // or closed with a key.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason;
    QAbstractButton::focusInEvent(event);
}

void KeyboardGroupHeader::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

// summary() is static, so it can be called here before the card itself is complete. When
// collapsed, the card makes no rows and rows() is empty, although the summary still counts the
// visible commands.
KeyboardGroupCard::KeyboardGroupCard(const KeyboardGroup &group, const QList<CommandID> &visible, bool collapsed,
                                     std::function<void()> toggle, QWidget *parent)
    : QWidget(parent), m_id(group.id), m_header(new KeyboardGroupHeader(group.title, summary(visible), collapsed, this))
{
    setObjectName(QStringLiteral("group.") + group.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header has to stay first in the column: the settings page inserts a note at index 1,
    // expecting it to land right below.
    column->addWidget(m_header);
    // The function is called on each click without a test, so the caller must pass one that can be
    // called.
    connect(m_header, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
    if (!collapsed) {
        for (CommandID command : visible) {
            auto *row = new ShortcutRow(command, this);
            row->setContentsMargins(0, 0, 0, 2);
            column->addWidget(row);
            m_rows.append(row);
        }
    }
    followTheme(this);
}

QString KeyboardGroupCard::summary(const QList<CommandID> &visible)
{
    const ShortcutSettings &store = ShortcutSettings::shared();
    const int n = int(visible.size());
    int unassigned = 0;
    for (CommandID command : visible) {
        const std::optional<KeyboardShortcutBinding> binding = store.binding(command);
        // A binding that is stored but yields no usable accelerator counts as unassigned, just
        // like a missing one.
        if (!binding || !binding->keyboardShortcut())
            ++unassigned;
    }
    if (unassigned == 0)
        //: A keyboard group's summary: how many commands it shows.
        return tr("%n shortcuts", nullptr, n);
    //: A keyboard group's summary: the commands shown (plural-aware), %1 those without a shortcut.
    return tr("%n shortcuts · %1 unassigned", nullptr, n).arg(unassigned);
}

void KeyboardGroupCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::contentColor());
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace wf
