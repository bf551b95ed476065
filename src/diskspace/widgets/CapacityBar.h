#pragma once

#include "diskspace/DiskSpaceService.h"

#include <QtWidgets/QWidget>

class QVariantAnimation;

namespace wf {

/// How a volume's capacity divides into kinds of content: one segment per kind, in the order
/// given, each its share of the width, in a capsule. A change of the segments glides from the
/// old shares to the new ones, and the first fill from a bar all Available. To a screen reader
/// it is one element named by each kind and its size. Holds nothing but what it was given. GUI thread.
class CapacityBar : public QWidget
{
    Q_OBJECT
public:
    explicit CapacityBar(int height, QWidget *parent = nullptr);

    void setSegments(const QList<DiskSpaceService::Segment> &segments);
    const QList<DiskSpaceService::Segment> &segments() const { return m_segments; }
    /// Whether a change of the segments is still gliding.
    bool isAnimating() const;

    /// "Apps & system 12 GB, Documents 30 GB, …"; empty for no segments.
    static QString spokenText(const QList<DiskSpaceService::Segment> &segments);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    /// The segments as drawn at this point of the glide.
    QList<DiskSpaceService::Segment> shownSegments() const;

    int m_height;
    QList<DiskSpaceService::Segment> m_segments;
    QList<DiskSpaceService::Segment> m_from;
    QVariantAnimation *m_animation;
    bool m_keyboardFocus = false;
};

} // namespace wf
