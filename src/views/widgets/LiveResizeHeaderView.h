#pragma once

#include <QtWidgets/QHeaderView>

namespace wf {

/// The list's column header. While its window is resized live, or a pane divider is dragged,
/// it keeps what it drew and repaints only the strip it gains when it widens; at the end of
/// the live resize it repaints everything. GUI thread only.
class LiveResizeHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit LiveResizeHeaderView(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool inLiveResize() const;
    void liveResizeEnded();
};

} // namespace wf
