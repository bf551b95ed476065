#include "ui/widgets/AccentSplitButton.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

constexpr int kLeading = 14;
constexpr int kTrailing = 10;
constexpr int kSymbolPixels = 12;
constexpr int kGap = 6;
constexpr int kMenuWidth = 26;
constexpr double kTitlePixels = 13;

QFont titleFont()
{
    return controlFont(kTitlePixels, QFont::DemiBold);
}

/// One part of the capsule: its content in white, no frame of its own; a focus ring when it
/// has the keyboard.
class CapsulePart : public QPushButton
{
public:
    CapsulePart(bool isMenu, QWidget *parent)
        : QPushButton(parent)
        , m_isMenu(isMenu)
    {
        setFlat(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QString symbol;
    QString shownTitle;

    QSize sizeHint() const override
    {
        if (m_isMenu)
            return {kMenuWidth, AccentSplitButton::kHeight};
        int width = kLeading + kSymbolPixels + kTrailing;
        if (!shownTitle.isEmpty())
            width += kGap + QFontMetrics(titleFont()).horizontalAdvance(shownTitle);
        return {width, AccentSplitButton::kHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double ratio = devicePixelRatioF();
        QColor white(Qt::white);
        if (!isEnabled())
            white.setAlphaF(0.6);
        if (m_isMenu) {
            const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.down"), 9, white, ratio, true);
            const QSizeF size = chevron.deviceIndependentSize();
            painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), chevron);
        } else {
            const QPixmap icon = symbolPixmap(symbol, kSymbolPixels, white, ratio, true);
            const QSizeF size = icon.deviceIndependentSize();
            double x = kLeading;
            painter.drawPixmap(QPointF(x + (kSymbolPixels - size.width()) / 2, (height() - size.height()) / 2), icon);
            if (!shownTitle.isEmpty()) {
                x += kSymbolPixels + kGap;
                painter.setFont(titleFont());
                painter.setPen(white);
                // Sized for its title: drawn whole, clipped by the capsule if ever too long.
                painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
            }
        }
        if (hasFocus()) {
            painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 6, 6);
        }
    }

private:
    bool m_isMenu;
};

} // namespace

AccentSplitButton::AccentSplitButton(QWidget *parent)
    : QWidget(parent)
    , m_primary(new CapsulePart(false, this))
    , m_menuButton(new CapsulePart(true, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    connect(m_primary, &QPushButton::clicked, this, &AccentSplitButton::clicked);
}

void AccentSplitButton::setTitle(const QString &title)
{
    m_title = title;
    updateTexts();
}

void AccentSplitButton::setSymbol(const QString &symbol)
{
    static_cast<CapsulePart *>(m_primary)->symbol = symbol;
    m_symbol = symbol;
    m_primary->update();
}

void AccentSplitButton::setIconOnly(bool iconOnly)
{
    if (iconOnly == m_iconOnly)
        return;
    m_iconOnly = iconOnly;
    updateTexts();
}

void AccentSplitButton::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    update();
}

void AccentSplitButton::setPrimaryEnabled(bool enabled)
{
    m_primary->setEnabled(enabled);
}

void AccentSplitButton::setPrimaryToolTip(const QString &tip)
{
    m_primaryTip = tip;
    updateTexts();
}

void AccentSplitButton::setMenu(QMenu *menu)
{
    m_menuButton->setMenu(menu);
}

void AccentSplitButton::setMenuToolTip(const QString &tip)
{
    m_menuButton->setToolTip(tip);
    m_menuButton->setAccessibleName(tip);
}

void AccentSplitButton::updateTexts()
{
    auto *primary = static_cast<CapsulePart *>(m_primary);
    primary->shownTitle = m_iconOnly ? QString() : m_title;
    primary->setAccessibleName(m_title);
    primary->setToolTip(m_iconOnly ? m_title : m_primaryTip);
    primary->update();
    updateGeometry();
    resize(sizeHint());
}

int AccentSplitButton::fullWidth() const
{
    int width = kLeading + kSymbolPixels + kTrailing + 1 + kMenuWidth;
    if (!m_title.isEmpty())
        width += kGap + QFontMetrics(titleFont()).horizontalAdvance(m_title);
    return width;
}

QSize AccentSplitButton::sizeHint() const
{
    return {m_primary->sizeHint().width() + 1 + kMenuWidth, kHeight};
}

QSize AccentSplitButton::minimumSizeHint() const
{
    return sizeHint();
}

void AccentSplitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setClipPath(capsule);
    QColor fill = ControlColors::accent();
    if (m_dimmed)
        fill.setAlphaF(fill.alphaF() * 0.55);
    painter.fillPath(capsule, fill);
    // The divider: 1 × 16 of white at 35 %.
    const int x = m_primary->geometry().right() + 1;
    painter.fillRect(QRectF(x, (height() - 16) / 2.0, 1, 16), QColor(255, 255, 255, 89));
}

void AccentSplitButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The divider's pixel lies between the two parts.
    m_menuButton->setGeometry(width() - kMenuWidth, 0, kMenuWidth, kHeight);
    m_primary->setGeometry(0, 0, std::max(0, width() - kMenuWidth - 1), kHeight);
}

void AccentSplitButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

} // namespace wf
