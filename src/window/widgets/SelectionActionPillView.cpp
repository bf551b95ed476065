#include "window/widgets/SelectionActionPillView.h"

#include "platform/NotificationCenter.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

#include <algorithm>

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
        resize(SelectionActionPillView::kButtonSize, SelectionActionPillView::kButtonSize);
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
        // Full size the symbol is 15 px; a button shrunk to fit a short row keeps its margin.
        const int symbolSize = std::min(15, width() * 5 / 8);
        const QPixmap symbol = symbolPixmap(m_symbol, symbolSize, color, devicePixelRatioF());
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
    for (const SelectionPillAction &action : m_pill.actions) {
        auto *button = new PillButton(action, this);
        connect(button, &QAbstractButton::clicked, this, [run = action.run] {
            if (run)
                run();
            platform::NotificationCenter::shared().post(QString::fromLatin1(kInvokedName));
        });
        m_buttons.append(button);
    }
    layoutButtons();
}

QSize SelectionActionPillView::sizeHint() const
{
    const qsizetype count = m_pill.actions.size();
    const int buttons = count > 0 ? int(count) * m_buttonSize + int(count - 1) * kSpacing : 0;
    return {buttons + 2 * m_padding, m_buttonSize + 2 * m_padding};
}

void SelectionActionPillView::fitHeight(int height)
{
    constexpr int kFull = kButtonSize + 2 * kPadding;
    constexpr int kTightPadding = 1;
    const int padding = height >= kFull ? kPadding : kTightPadding;
    const int button = height >= kFull ? kButtonSize : std::max(12, height - 2 * kTightPadding);
    if (button == m_buttonSize && padding == m_padding)
        return;
    m_buttonSize = button;
    m_padding = padding;
    layoutButtons();
    updateGeometry();
}

void SelectionActionPillView::layoutButtons()
{
    int x = m_padding;
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        button->setGeometry(x, m_padding, m_buttonSize, m_buttonSize);
        x += m_buttonSize + kSpacing;
    }
    resize(sizeHint());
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
