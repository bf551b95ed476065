/*
 * Draws one selectable list row and describes it to screen readers. The check mirrors what the
 * host set: a press emits the button's signals, and the host then calls setChecked(). Mouse,
 * Space, Return and the accessible press action all end in the same button click. The accessible
 * wrapper is created through a factory that the first row installs.
 */
#include "rules/widgets/RuleCheckRow.h"

#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 4;
constexpr int kSpacing = 8;
constexpr int kCheckPoints = 10;
constexpr int kDot = 9;

/// Qt would read a checkable button as a check box: a row is a button or a radio button.
class CheckRowAccessible : public QAccessibleWidget
{
public:
    // The role is fixed here from the row's look, which never changes after construction.
    explicit CheckRowAccessible(RuleCheckRow *row)
        : QAccessibleWidget(row, row->look() == RuleCheckRow::Look::tag ? QAccessible::Button : QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // An accessible name set by the host wins; without one the row's text is read.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return row()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Set by hand, since neither the button role nor the radio role given above guarantees
        // that the check is reported.
        state.checkable = true;
        state.checked = row()->isSelected();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            row()->click();
    }

private:
    RuleCheckRow *row() const { return static_cast<RuleCheckRow *>(widget()); }
};

// Qt offers class names to the installed factories in turn; null for a foreign name lets it go on
// to the others. The cast relies on the name matching this class.
QAccessibleInterface *checkRowAccessible(const QString &key, QObject *object)
{
    if (key != QLatin1String(RuleCheckRow::staticMetaObject.className()))
        return nullptr;
    return new CheckRowAccessible(static_cast<RuleCheckRow *>(object));
}

} // namespace

RuleCheckRow::RuleCheckRow(const QString &name, const QString &text, bool checked, std::function<QColor()> dot, Look look,
                           QWidget *parent)
    : QAbstractButton(parent)
    , m_name(name)
    , m_dot(std::move(dot))
    , m_look(look)
{
    // A static initialiser runs once per process, so the factory is not installed again for each
    // further row.
    static const bool installed = [] {
        QAccessible::installFactory(checkRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setText(text);
    // Has to come before setChecked(), which does nothing on a button that is not checkable.
    setCheckable(true);
    setChecked(checked);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(rulePixelFont(font(), 12.5, QFont::Normal));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

QSize RuleCheckRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The dot takes 9 + 8 = 17 px only when there is one, so the hint is 30 px plus the text
    // without a dot and 47 px plus the text with one.
    const int dot = m_dot ? kDot + kSpacing : 0;
    return {2 * kPadX + kCheckPoints + kSpacing + dot + metrics.horizontalAdvance(text()),
            std::max(metrics.height(), kCheckPoints) + 2 * kPadY};
}

void RuleCheckRow::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter key carries KeypadModifier, so that modifier is masked out; with Shift,
    // Ctrl or another modifier the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RuleCheckRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 0, -1, 0);
    const QColor accent = ControlColors::accent();
    if (isChecked() && m_look != Look::plain) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(accent, 0.12));
        painter.drawRoundedRect(frame, 6, 6);
    }
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 5, 5);
    }
    const double midY = height() / 2.0;
    double x = frame.left() + kPadX;
    if (isChecked()) {
        const double ratio = devicePixelRatioF();
        const QPixmap check = symbolPixmap(QStringLiteral("checkmark"), kCheckPoints, ControlColors::primary(), ratio, true);
        const QSizeF size = QSizeF(check.size()) / ratio;
        painter.drawPixmap(QPointF(x + (kCheckPoints - size.width()) / 2, midY - size.height() / 2), check);
    }
    // Advances even when no check was drawn, so the texts of checked and unchecked rows line up: 1
    // + 6 + 10 + 8 puts the next piece at x = 25.
    x += kCheckPoints + kSpacing;
    if (m_dot) {
        painter.setPen(Qt::NoPen);
        // The colour is asked for at each paint, so a callback that reads the theme stays current.
        // It must stay callable for as long as the row lives.
        painter.setBrush(m_dot());
        painter.drawEllipse(QRectF(x, midY - kDot / 2.0, kDot, kDot));
        x += kDot + kSpacing;
    }
    painter.setPen(ControlColors::primary());
    // Clamped at zero, as in a very narrow row x can already lie past the right padding.
    const double width = std::max(0.0, frame.right() - kPadX - x);
    painter.drawText(QRectF(x, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(width)));
}

} // namespace wf
