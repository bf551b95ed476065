#include "window/widgets/SwitcherPanel.h"

#include "platform/WindowSystem.h"
#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "ui/widgets/ThemedRoot.h"
#include "window/SwitcherRows.h"
#include "window/widgets/SwitcherView.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr qreal kRadius = 16;
// Black at 0.22 blurred over 30 px, 12 px down; the margin holds the blur's whole reach.
constexpr ShadowLook kShadow{0.22, 30, 48};
constexpr int kShadowOffset = 12;

AnyInsettableShape panelShape()
{
    return AnyInsettableShape::roundedRectangle(kRadius);
}

QColor borderColor()
{
    return ControlColors::withOpacity(ThemeService::separatorColor(), 0.45);
}

} // namespace

/// The hairline around the shape, drawn above the content so that the footer's fill does not
/// cover it.
class SwitcherPanel::Border : public QWidget
{
public:
    explicit Border(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(borderColor(), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(panelShape().inset(0.25).path(QRectF(rect())));
    }
};

SwitcherPanel::SwitcherPanel(WindowRegistry &registry, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_composited(platform::compositorRunning())
{
    setWindowTitle(QStringLiteral("Switch Window"));
    if (m_composited) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_margins = QMargins(kShadow.reach, kShadow.reach - kShadowOffset, kShadow.reach, kShadow.reach + kShadowOffset);
    }
    setFixedSize(SwitcherView::kSize.grownBy(m_margins));
    const QRect shape(QPoint(m_margins.left(), m_margins.top()), SwitcherView::kSize);

    m_view = new SwitcherView(registry);
    auto *root = new ThemedRoot(m_view, true, this);
    root->setGeometry(shape);
    auto *border = new Border(this);
    border->setGeometry(shape);
    border->raise();

    if (!m_composited) {
        // Without a compositor the corners would show whatever was last on screen there.
        QPainterPath path = panelShape().path(QRectF(shape));
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    connect(m_view, &SwitcherView::dismissRequested, this, &QWidget::close);
    followTheme(this);

    winId(); // the native window, to mark before it is mapped
    platform::skipTaskbar(windowHandle());

    // Placed before it is first shown, so that the window manager takes the position as the
    // program's. A Wayland compositor places windows itself and ignores a position.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(SwitcherRows::placement(screen->availableGeometry(), SwitcherView::kSize) - QPoint(m_margins.left(), m_margins.top()));
    }
}

void SwitcherPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect shape(QPoint(m_margins.left(), m_margins.top()), SwitcherView::kSize);
    if (m_composited) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QImage shadow = FloatingSurface::shadowImage(panelShape(), shape.size(), devicePixelRatioF(), kShadow);
        painter.drawImage(QPointF(shape.left() - kShadow.reach, shape.top() - kShadow.reach + kShadowOffset), shadow);
    }
    QColor fill = ThemeService::floatingStyle();
    if (!m_composited)
        fill.setAlpha(255);
    painter.fillPath(panelShape().path(QRectF(shape)), fill);
}

void SwitcherPanel::mousePressEvent(QMouseEvent *event)
{
    // Presses the rows and the field do not take arrive here: the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace wf
