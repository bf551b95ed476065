#include "window/widgets/SelectionActionPillView.h"

#include "platform/NotificationCenter.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

namespace wf {

namespace {

/// One action: a round button that lights up under the pointer.
class PillButton final : public QAbstractButton
{
public:
    PillButton(const SelectionPillAction &action, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(action.symbol)
        , m_destructive(action.role == SelectionPillAction::Role::destructive)
    {
        setObjectName(action.id);
        setToolTip(action.help);
        setAccessibleName(action.help);
        setFixedSize(SelectionActionPillView::kButtonSize, SelectionActionPillView::kButtonSize);
        setCursor(Qt::ArrowCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(themedColor(isDown() ? &ThemeColors::controlPressed : &ThemeColors::controlHover,
                                         SystemColors::quaternaryFill));
            painter.drawEllipse(QRectF(rect()));
        }
        const QColor color = m_destructive ? themedColor(&ThemeColors::error, SystemColors::red)
                                           : themedColor(&ThemeColors::text, SystemColors::text);
        const QPixmap symbol = symbolPixmap(m_symbol, 15, color, devicePixelRatioF());
        const QSizeF size = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
    }

private:
    QString m_symbol;
    bool m_destructive;
};

} // namespace

SelectionActionPillView::SelectionActionPillView(const SelectionActionPill &pill, QWidget *parent)
    : QWidget(parent)
    , m_pill(pill)
{
    setObjectName(QStringLiteral("selectionActionPill"));
    setAttribute(Qt::WA_TranslucentBackground);
    int x = kPadding;
    for (const SelectionPillAction &action : m_pill.actions) {
        auto *button = new PillButton(action, this);
        button->move(x, kPadding);
        x += kButtonSize + kSpacing;
        connect(button, &QAbstractButton::clicked, this, [run = action.run] {
            if (run)
                run();
            platform::NotificationCenter::shared().post(QString::fromLatin1(kInvokedName));
        });
        m_buttons.append(button);
    }
    resize(sizeHint());
}

QSize SelectionActionPillView::sizeHint() const
{
    const qsizetype count = m_pill.actions.size();
    const int buttons = count > 0 ? int(count) * kButtonSize + int(count - 1) * kSpacing : 0;
    return {buttons + 2 * kPadding, kButtonSize + 2 * kPadding};
}

void SelectionActionPillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(themedColor(&ThemeColors::controlBorder, SystemColors::separator), 1));
    painter.setBrush(themedColor(&ThemeColors::floating, SystemColors::regularMaterial));
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace wf
