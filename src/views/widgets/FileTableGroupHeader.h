#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace wf {

/// The row of a kind group ("Folders" and its item count) in a list grouped by kind, laid over
/// a row that spans every column. A click anywhere on it folds or unfolds the group. Colours
/// are taken once, when it is made. GUI thread only.
class FileTableGroupHeader : public QWidget
{
    Q_OBJECT
public:
    explicit FileTableGroupHeader(QWidget *parent = nullptr);

    QLabel *chevron;
    QLabel *titleLabel;
    /// Hidden when the pane shows no group counts.
    QLabel *countLabel;
    std::function<void()> onToggle;

    /// Calls onToggle when set.
    void toggle();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace wf
