#include "window/widgets/BreadcrumbGlyphView.h"

#include "model/cloud/CloudProvidersService.h"
#include "views/SymbolPixmap.h"
#include "window/BreadcrumbGlyph.h"

#include <QtGui/QPainter>

namespace wf {

BreadcrumbGlyphView::BreadcrumbGlyphView(const QUrl &url, int size, QFont::Weight weight, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_size(size)
    , m_providerGlyph(CloudProvidersService::providerGlyph(url))
{
    Q_UNUSED(weight);
    if (!m_providerGlyph)
        m_symbol = BreadcrumbGlyph::symbolName(url);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize BreadcrumbGlyphView::sizeHint() const
{
    const int side = m_providerGlyph ? m_size + 3 : m_size;
    return {side, side};
}

void BreadcrumbGlyphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = palette().color(foregroundRole());
    const QSize side = sizeHint();
    const QRect square(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
    if (m_providerGlyph) {
        // A template: its alpha is the ink, tinted with the caller's colour and stretched
        // to the square.
        QImage tinted = m_providerGlyph->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), color);
        tint.end();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(square, tinted);
        return;
    }
    painter.drawPixmap(square.topLeft(), symbolPixmap(m_symbol, m_size, color, devicePixelRatioF()));
}

} // namespace wf
