#pragma once

#include "window/TabGroup.h"

#include <QtWidgets/QWidget>

class QHBoxLayout;

namespace wf {

class AppState;
class TabGroupChip;

/// A group's run in the tab strip: a capsule tinted with the group's colour at 16% and
/// outlined 1 px at 38%, holding the group's chip and, while the group is expanded, the pills
/// of its tabs. Padding 12 leading, 12 trailing when collapsed and 2 when expanded, 2 above and
/// below; spacing 6. GUI thread.
class TabGroupSegment : public QWidget
{
    Q_OBJECT
public:
    /// `app` outlives the segment; `count` is its number of tabs. The pills, made by the strip,
    /// become children of the segment, shown only while the group is expanded. A chip the strip
    /// kept from before is taken over and brought up to date; without one the segment makes one.
    TabGroupSegment(AppState &app, const TabGroup &group, int count, const QList<QWidget *> &pills,
                    QWidget *parent = nullptr, TabGroupChip *chip = nullptr);

    const TabGroup &group() const { return m_group; }
    TabGroupChip *chip() const { return m_chip; }
    const QList<QWidget *> &pills() const { return m_pills; }
    /// The tint: the group colour's tag colour.
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TabGroup m_group;
    TabGroupChip *m_chip = nullptr;
    QList<QWidget *> m_pills;
};

} // namespace wf
