/*
 * Shows a centred card for a device that has gone away: a painted rounded surface under a drop
 * shadow, holding a symbol, a heading and a hint. The constructor builds it all once from the
 * device passed in and nothing here rewrites the labels later, so a changed name needs a new card.
 * The heading and the accessible name share one text function.
 */
#include "devices/widgets/DeviceDisconnectedCard.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SurfaceBackground.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

// Shared by the fill and the border in paintEvent(), which have to curve together.
constexpr double kRadius = 16;

/// The sidebar's material clipped to the card's rounded shape, with a thin inner border.
class CardSurface : public QWidget
{
public:
    explicit CardSurface(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("deviceDisconnected.card"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(shape, SurfaceBackground::systemMaterial(SurfaceBackground::Kind::sidebar));
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::primary(), 0.08), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen one unit wide straddles its path, so the outline moves in by half a unit to keep
        // the whole stroke inside the widget: on a card 300 wide it runs from 0.5 to 299.5. The
        // radius shrinks by the same half, to 15.5, which keeps the border parallel to the filled
        // edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }
};

} // namespace

QString DeviceDisconnectedCard::title(const MobileDevice &device)
{
    //: The card over an unplugged device's listing; the device's name
    return tr("%1 has been disconnected").arg(device.name);
}

QString DeviceDisconnectedCard::note()
{
    //: The card over an unplugged device's listing
    return tr("Plug it back in and this page picks up where it was.");
}

DeviceDisconnectedCard::DeviceDisconnectedCard(const MobileDevice &device, QWidget *parent)
    : QWidget(parent)
    , m_device(device)
{
    setObjectName(QStringLiteral("deviceDisconnected"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QVBoxLayout(this);
    // Equal stretches here and after the card centre it vertically at whatever height the widget
    // gets.
    outer->addStretch(1);
    auto *card = new CardSurface(this);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 46));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 8);
    // The card takes ownership of the effect. The shadow is cast from what the card paints, so it
    // follows the rounded corners and not the widget's rectangle.
    card->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 22, 28, 22);
    column->setSpacing(6);
    auto *symbol = new QLabel(card);
    symbol->setPixmap(symbolPixmap(QStringLiteral("cable.connector.slash"), 18, ControlColors::secondary(), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignHCenter);
    column->addWidget(symbol);
    auto *heading = new QLabel(title(device), card);
    heading->setObjectName(QStringLiteral("deviceDisconnected.title"));
    // The heading contains the device's name, which can be any text. Under QLabel's default format
    // a name such as "<b>x</b>" would be rendered as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(controlFont(14, QFont::DemiBold));
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto *hint = new QLabel(note(), card);
    hint->setObjectName(QStringLiteral("deviceDisconnected.note"));
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(controlFont(12));
    hint->setAlignment(Qt::AlignHCenter);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    hint->setPalette(palette);
    column->addWidget(hint);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    setAccessibleName(title(device));
}

} // namespace wf
