#pragma once

#include "operations/FileTransferRecords.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace wf {

/// A transfer's throughput history as a small filled line chart: the width offered, exactly
/// `height` high, on a faint rounded backing (none when `plain`) that also clips. The peak
/// sits at 1/1.15 of the height, so the line never touches the top. GUI thread.
class ThroughputSparkline : public QWidget
{
    Q_OBJECT
public:
    ThroughputSparkline(const QColor &tint, int height, bool plain = false, QWidget *parent = nullptr);

    void setSamples(const QList<ThroughputSample> &samples);
    const QList<ThroughputSample> &samples() const { return m_samples; }

    /// Where each rate lies in a box of `width` × `height`: x spread evenly over the width, y
    /// down from the top, the peak at 1/1.15 of the height from the bottom. Empty for fewer
    /// than 2 samples.
    static QList<QPointF> linePoints(const QList<ThroughputSample> &samples, double width, double height);

    QSize sizeHint() const override { return {120, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ThroughputSample> m_samples;
    QColor m_tint;
    int m_height;
    bool m_plain;
};

} // namespace wf
