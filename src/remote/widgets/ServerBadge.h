#pragma once

#include "model/locations/RemoteScheme.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;

namespace wf {

/// The coloured square that names a server's protocol: 34 × 34, radius 8, a vertical gradient
/// made from the protocol's colour, the label ("SFTP") in 9 px heavy white over its centre.
/// Decoration only: whoever shows it names the server to screen readers. GUI thread.
class ProtocolBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 34;
    static constexpr double kRadius = 8;

    explicit ProtocolBadge(RemoteScheme scheme, QWidget *parent = nullptr);

    RemoteScheme scheme() const { return m_scheme; }
    /// The protocol's colour (ServerBadge::color()).
    static QColor color(RemoteScheme scheme);
    /// Paints a badge into `square` (kSide wide), for rows that paint themselves.
    static void paint(QPainter &painter, const QRectF &square, RemoteScheme scheme);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RemoteScheme m_scheme;
};

} // namespace wf
