#pragma once

#include "window/TabGroup.h"

#include <QtWidgets/QAbstractButton>

namespace wf {

class AppState;
class TabGroupPopoverBinding;

/// The chip that starts a group's segment in the tab strip: the group's name (12 px bold, in
/// its colour) or a dot, and for a collapsed group up to three overlapping count dots. A click
/// folds or unfolds the group; a right click opens the group's editor. GUI thread.
class TabGroupChip : public QAbstractButton
{
    Q_OBJECT
public:
    /// `app` outlives the chip; `count` is the number of tabs in the segment.
    TabGroupChip(AppState &app, const TabGroup &group, int count, QWidget *parent = nullptr);

    const TabGroup &group() const { return m_group; }
    /// The group as stored now and its segment's count: the strip keeps one chip per group
    /// across rebuilds, so that an open edit popover stays open while its group changes.
    void setGroup(const TabGroup &group, int count);
    /// The dots a collapsed group shows: min(count, 3); none while expanded.
    int dotCount() const;
    /// The edit popover, while the window's editor names this group.
    QWidget *editPopover() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    AppState &m_app;
    TabGroup m_group;
    int m_count = 0;
    TabGroupPopoverBinding *m_editPopover = nullptr;
};

} // namespace wf
