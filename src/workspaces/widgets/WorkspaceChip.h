#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The workspace chip at the trailing end of the tab strip, whose width the strip keeps free.
/// GUI thread.
// TODO(stand-in): the chip's icon, name, menu and look (workspaces); an empty widget 0 wide
// (tests set its width) and 30 high
class WorkspaceChip : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceChip(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(width(), 30); }
};

} // namespace wf
