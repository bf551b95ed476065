#include "inspect/widgets/FloatingInspector.h"

#include "browser/BrowserState.h"
#include "inspect/widgets/PreviewPanel.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {
constexpr double kRadius = 14;
} // namespace

FloatingInspector::FloatingInspector(BrowserState *state, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("floatingInspector"));
    setFixedWidth(totalWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(outsidePadding, outsidePadding, outsidePadding, outsidePadding);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 6);
    header->setSpacing(8);
    auto *title = new QLabel(tr("Information"), this);
    title->setObjectName(QStringLiteral("inspectorTitle"));
    QFont font = controlFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    title->setPalette(palette);
    header->addWidget(title);
    header->addStretch(1);
    auto *close = new SymbolButton(QStringLiteral("xmark"), 10, 18, this);
    close->setObjectName(QStringLiteral("inspectorClose"));
    close->setToolTip(tr("Hide inspector"));
    close->setAccessibleName(tr("Hide inspector"));
    connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);
    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(0.5);
    column->addWidget(divider);
    m_panel = new PreviewPanel(state, this);
    column->addWidget(m_panel, 1);
    followTheme(this);
}

void FloatingInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(outsidePadding, outsidePadding, -outsidePadding, -outsidePadding);
    // The shadow: black at 22 %, blurred over 20 px, 8 px down, drawn as fading rings.
    for (int step = 20; step > 0; step -= 2) {
        const double spread = step / 2.0;
        QColor shade(0, 0, 0, int(0.22 * 255 * (1.0 - double(step) / 20.0) / 5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(card.translated(0, 8).adjusted(-spread, -spread, spread, spread), kRadius + spread, kRadius + spread);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(shape, ThemeService::windowStyle());
    QColor border = ThemeService::separatorColor();
    border.setAlphaF(border.alphaF() * 0.4);
    painter.setPen(QPen(border, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace wf
