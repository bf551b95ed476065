/*
 * Builds a card from an icon and three stacked labels over a rounded box that it paints itself.
 * The kind settles the icon once, at construction, while the colour is a function called again at
 * each paint. The labels hold the texts, and the setters for title and message also pass them to
 * assistive tools. Label colours are stored in the labels, so they are set again when the theme
 * changes.
 */
#include "remote/widgets/ServerStatusCard.h"

#include "operations/widgets/TransferGauges.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QAccessible>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

constexpr int kPadding = 12;
constexpr int kIconBox = 16;
constexpr int kSymbolPoints = 12;
constexpr double kSpinnerScale = 0.75;
constexpr qreal kRadius = 12;

} // namespace

// The colour function must hold a callable, since painting calls it without a check. The kind only
// gives the alert its starting value; setAnnouncedAsAlert() can change it before the card is
// shown.
ServerStatusCard::ServerStatusCard(Kind kind, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_color(std::move(color))
    , m_title(serverSheetLabel(12.5, QFont::DemiBold, true, this))
    , m_message(serverSheetLabel(11.5, QFont::Normal, true, this))
    , m_detail(serverSheetLabel(11, QFont::Normal, true, this))
    , m_alerts(kind == Kind::error)
{
    setObjectName(QStringLiteral("server.statusCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(10);
    auto *iconBox = new QWidget(this);
    // One pixel taller than wide because the icon sits 1 px low, towards the first text line: a 12
    // px glyph goes to x = (16 - 12) / 2 = 2 and y = 1 + 2 = 3.
    iconBox->setFixedSize(kIconBox, kIconBox + 1);
    if (kind == Kind::progress) {
        auto *spinner = new SmallSpinner(iconBox);
        const int size = qRound(SmallSpinner::kSize * kSpinnerScale);
        spinner->setFixedSize(size, size);
        spinner->move((kIconBox - size) / 2, 1 + (kIconBox - size) / 2);
    } else {
        auto *glyph = new SymbolGlyph(symbol(), kSymbolPoints, m_color, iconBox);
        glyph->move((kIconBox - kSymbolPoints) / 2, 1 + (kIconBox - kSymbolPoints) / 2);
    }
    row->addWidget(iconBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title->setObjectName(QStringLiteral("server.statusCard.title"));
    m_message->setObjectName(QStringLiteral("server.statusCard.message"));
    m_detail->setObjectName(QStringLiteral("server.statusCard.detail"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_detail->setFont(mono);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Comes after the interaction flags, because setting those makes QLabel choose a focus policy
    // of its own. Strong focus lets Tab reach the line, so its text can be selected without a
    // mouse.
    m_detail->setFocusPolicy(Qt::StrongFocus);
    m_detail->setContentsMargins(0, 3, 0, 0);
    // Stays hidden until setDetail() brings a value.
    m_detail->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    texts->addWidget(m_detail);
    // Room to spare goes below the texts, which stay together.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const auto recolour = [this] {
        setLabelColor(m_message, ControlColors::secondary());
        setLabelColor(m_detail, ControlColors::secondary());
        setLabelColor(m_title, ControlColors::primary());
    };
    // Run once by hand for the first colours; followTheme() takes care of later changes.
    recolour();
    followTheme(this, recolour);
}

QString ServerStatusCard::symbol() const
{
    // Warning and error share a symbol, so only the caller's colour sets their icons apart.
    // Progress has none, as the constructor makes a spinner for it and never asks.
    switch (m_kind) {
    case Kind::progress: return QString();
    case Kind::warning:
    case Kind::error: return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::success: return QStringLiteral("checkmark.circle.fill");
    }
    return QString();
}

QColor ServerStatusCard::fillColor() const
{
    return ControlColors::withOpacity(m_color(), ControlColors::scheme() == ColorScheme::dark ? 0.16 : 0.10);
}

QColor ServerStatusCard::borderColor() const
{
    return ControlColors::withOpacity(m_color(), 0.32);
}

void ServerStatusCard::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void ServerStatusCard::setMessage(const QString &message)
{
    m_message->setText(message);
    // A hidden label takes no room in the layout, so a card without a message leaves no gap under
    // its title.
    m_message->setVisible(!message.isEmpty());
    setAccessibleDescription(message);
}

// None and an empty string differ: none hides the line, an empty string leaves it shown and blank.
// Either way the former text is cleared from the label.
void ServerStatusCard::setDetail(const std::optional<QString> &detail)
{
    m_detail->setText(detail.value_or(QString()));
    m_detail->setVisible(detail.has_value());
}

QString ServerStatusCard::title() const
{
    return m_title->text();
}

QString ServerStatusCard::message() const
{
    return m_message->text();
}

void ServerStatusCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fillColor());
    painter.setPen(QPen(borderColor(), 1));
    // A 1 px pen is centred on its path, so the path runs half a pixel inside the edge. In a card
    // 100 wide it goes from 0.5 to 99.5, and the stroke fills the outermost pixel on both sides
    // instead of being cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// Raised on each show event, so a card that is hidden and shown again is announced again.
void ServerStatusCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A failure is said at once; the keyboard stays where it was.
    if (m_alerts) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

} // namespace wf
