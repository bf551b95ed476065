/*
 * Implements the small controls and text styles that the Drawer's parts share. The round button
 * paints itself from its stored symbol, pressed look and scale, and the pin button adds the link
 * to the service. The scroll area limits its height to its content's and measures again when the
 * content changes. Focus rings rest on a property that one shared event filter keeps on each
 * watched widget.
 */
#include "drawer/widgets/DrawerControls.h"

#include "drawer/DrawerService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QEvent>
#include <QtCore/QVariantAnimation>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace wf {

// setPixelSize() takes only integers, so a fractional size goes through points: 12.5 px becomes
// 12.5 * 72 / 96 = 9.375 pt. The family stays that of the widget's font.
QFont drawerFont(const QWidget *widget, double pixels, QFont::Weight weight)
{
    QFont font = widget->font();
    if (std::floor(pixels) == pixels)
        font.setPixelSize(int(pixels));
    else
        font.setPointSizeF(pixels * 72.0 / 96.0); // device-independent pixels at Qt's 96 per inch
    font.setWeight(weight);
    return font;
}

// A widget never passed to watchKeyboardFocus() has no such property, which reads as false, so it
// reports no keyboard focus even after Tab.
bool hasKeyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->property("wf.keyboardFocus").toBool();
}

namespace {

/// Remembers on each Drawer control whether its focus came from the keyboard.
class KeyboardFocusWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    // Runs before the widget's own handling, so a repaint after the focus change already finds the
    // new value. A click, or focus set by code, stores false. Returning false lets the event go
    // on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            watched->setProperty("wf.keyboardFocus", reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
        } else if (event->type() == QEvent::FocusOut) {
            watched->setProperty("wf.keyboardFocus", false);
        }
        return false;
    }
};

} // namespace

void watchKeyboardFocus(QWidget *widget)
{
    // One filter serves all widgets, since the state lives in each widget's property. Its parent
    // is the application object, which must exist by the first call.
    static KeyboardFocusWatch *watch = new KeyboardFocusWatch(qApp);
    widget->installEventFilter(watch);
}

// ---- Round button -----------------------------------------------------------------------------

DrawerRoundButton::DrawerRoundButton(const QString &symbol, bool pressed, const QString &help, QWidget *parent)
    : RoundButton(parent)
    , m_symbol(symbol)
    , m_pressed(pressed)
    , m_scaleAnimation(new QVariantAnimation(this))
{
    setFixedSize(kSize, kSize);
    // Focus comes by Tab and not by click, so clicking the button leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    watchKeyboardFocus(this);
    setCursor(Qt::ArrowCursor);
    m_scaleAnimation->setDuration(int(kShelfDefaultAnimation.count()));
    m_scaleAnimation->setEasingCurve(kShelfDefaultEasing);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
    setHelp(help);
}

void DrawerRoundButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

// setChecked() does not emit clicked(), so a look set from the service does not loop back as a
// user's click.
void DrawerRoundButton::setPressedLook(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    // A toggling button reads its pressed look as checked.
    if (isCheckable())
        setChecked(pressed);
    update();
}

void DrawerRoundButton::setHelp(const QString &help)
{
    setToolTip(help);
    setAccessibleName(help);
}

// Starts from the scale reached so far: leaving the button at 1.03 shrinks it from 1.03 to 1
// without a jump.
void DrawerRoundButton::animateScale(double to)
{
    m_scaleAnimation->stop();
    m_scaleAnimation->setStartValue(m_scale);
    m_scaleAnimation->setEndValue(to);
    m_scaleAnimation->start();
}

void DrawerRoundButton::enterEvent(QEnterEvent *event)
{
    RoundButton::enterEvent(event);
    animateScale(1.06);
}

void DrawerRoundButton::leaveEvent(QEvent *event)
{
    RoundButton::leaveEvent(event);
    animateScale(1);
}

void DrawerRoundButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the 1 px border, centred on the outline, stays whole: the disc
    // spans 0.5 to 43.5 and the pen reaches 0 and 44.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = ControlColors::solidFill();
    fill.setAlpha(255);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::primary(), 0.1), 1));
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    if (m_pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::selection());
        painter.drawEllipse(disc);
    }
    const QColor glyph = m_pressed ? ControlColors::onAccent() : isHovered() ? ControlColors::primary() : ControlColors::secondary();
    const QPixmap pixmap = symbolPixmap(m_symbol, 13, glyph, devicePixelRatioF(), true);
    // The target size is in logical pixels, the source rectangle in the pixmap's own. At ratio 2 a
    // pixmap 26 px wide counts as 13 and is drawn 13.78 wide at scale 1.06.
    const QSizeF size = pixmap.deviceIndependentSize() * m_scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), pixmap,
                       QRectF(QPointF(0, 0), pixmap.size()));
    if (hasKeyboardFocus(this)) {
        painter.setPen(QPen(ControlColors::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// ---- Pin button -------------------------------------------------------------------------------

QString DrawerPinButton::pinHelp()
{
    //: Drawer: tooltip of the pin button
    return tr("Pin: it stays over your other apps");
}

QString DrawerPinButton::unpinHelp()
{
    //: Drawer: tooltip of the pressed pin button
    return tr("Unpin: it goes away when you click elsewhere");
}

DrawerPinButton::DrawerPinButton(DrawerService &drawer, QWidget *parent)
    : DrawerRoundButton(QStringLiteral("pin"), false, pinHelp(), parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.pin"));
    // Must come before follow(): setPressedLook() sets the checked state only on a checkable
    // button, so a Drawer already pinned would otherwise get the look without the state.
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, [this] { m_drawer.setIsPinned(!m_drawer.isPinned()); });
    connect(&drawer, &DrawerService::isPinnedChanged, this, &DrawerPinButton::follow);
    follow();
}

void DrawerPinButton::follow()
{
    const bool pinned = m_drawer.isPinned();
    setSymbol(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
    setPressedLook(pinned);
    setHelp(pinned ? unpinHelp() : pinHelp());
}

// ---- Header and note ----------------------------------------------------------------------------

DrawerHeader::DrawerHeader(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setObjectName(QStringLiteral("drawer.header"));
    setFont(drawerFont(this, 11, QFont::DemiBold));
    setContentsMargins(16, 4, 16, 2);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    setPalette(palette);
}

DrawerNote::DrawerNote(const QString &symbol, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    setObjectName(QStringLiteral("drawer.note"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 18, 12, 18);
    stack->setSpacing(8);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("symbol"));
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(symbolPixmap(symbol, 20, ControlColors::tertiary(), devicePixelRatioF()));
    stack->addWidget(image);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(drawerFont(this, 12));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_text->setPalette(palette);
    stack->addWidget(m_text);
    setAccessibleName(text);
}

QString DrawerNote::text() const
{
    return m_text->text();
}

// ---- Hugging scroll -----------------------------------------------------------------------------

HuggingScroll::HuggingScroll(QWidget *content, std::optional<double> contentHeight, QWidget *parent)
    : QScrollArea(parent)
    , m_contentHeight(contentHeight)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString()); // the card's surface shows through
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
    setWidget(content);
    // Has to follow setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    // A maximum and not a fixed height: a container short of room may give less, and then the
    // content scrolls.
    setMaximumHeight(huggedHeight());
}

void HuggingScroll::setContentHeight(std::optional<double> height)
{
    if (m_contentHeight == height)
        return;
    m_contentHeight = height;
    refit();
}

// Activates the content's layout first, so that its size hint is current. A new height can resize
// the content, whose resize event leads back here through eventFilter(); the early return on an
// unchanged height ends that round.
void HuggingScroll::refit()
{
    if (widget() && widget()->layout())
        widget()->layout()->activate();
    const int hugged = huggedHeight();
    if (maximumHeight() == hugged)
        return;
    setMaximumHeight(hugged);
    updateGeometry();
}

// A given height wins over the measured one. Rounding up keeps a fraction from being cut off:
// 120.2 gives 121, while 0 or no content gives 1.
int HuggingScroll::huggedHeight() const
{
    double content = 0;
    if (m_contentHeight)
        content = *m_contentHeight;
    else if (widget())
        content = widget()->sizeHint().height();
    return std::max(1, int(std::ceil(content)));
}

// The area is passed as its centre with a vertical margin of half its height plus 1, which makes
// up for the integer division: 31 px gives 15 + 1 = 16 each way.
void HuggingScroll::reveal(const QRect &area)
{
    // ensureVisible() with no margin scrolls by the least amount that shows the area.
    ensureVisible(area.center().x(), area.center().y(), 0, area.height() / 2 + 1);
}

QSize HuggingScroll::sizeHint() const
{
    const int width = widget() ? widget()->sizeHint().width() : 0;
    return {width, huggedHeight()};
}

// Replaces the scroll area's own larger minimum, so that a container can shrink it and make it
// scroll.
QSize HuggingScroll::minimumSizeHint() const
{
    return {0, 1};
}

bool HuggingScroll::eventFilter(QObject *watched, QEvent *event)
{
    const bool remeasure = event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize;
    const bool result = QScrollArea::eventFilter(watched, event);
    // With a given height the content's own changes do not matter, so only a measured one is taken
    // again.
    if (watched == widget() && remeasure && !m_contentHeight)
        refit();
    return result;
}

} // namespace wf
