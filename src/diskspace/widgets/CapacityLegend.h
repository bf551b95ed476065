#pragma once

#include "diskspace/DiskSpaceService.h"

#include <QtWidgets/QWidget>

namespace wf {

class LegendFlowLayout;

/// The capacity bar's legend: per segment, in order, a dot drawn like its segment, the kind's
/// name and its size, wrapping into lines on a narrow pane. With `partial` the space of
/// folders the check could not read is named "Not checked". GUI thread.
class CapacityLegend : public QWidget
{
    Q_OBJECT
public:
    explicit CapacityLegend(QWidget *parent = nullptr);

    void setSegments(const QList<DiskSpaceService::Segment> &segments, bool partial);
    const QList<DiskSpaceService::Segment> &segments() const { return m_segments; }
    bool partial() const { return m_partial; }
    LegendFlowLayout *flowLayout() const { return m_layout; }

    /// The legend's entries as shown: "name", "size" each.
    QList<QPair<QString, QString>> entries() const;

private:
    void rebuild();

    QList<DiskSpaceService::Segment> m_segments;
    bool m_partial = false;
    LegendFlowLayout *m_layout;
};

} // namespace wf
