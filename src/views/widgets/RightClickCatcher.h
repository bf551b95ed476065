#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// Takes right clicks on a widget and its children and calls onRightClick; every other event
/// passes through to them. Qt cannot make a widget answer hit tests for one button only, so it
/// filters the covered widgets' events rather than lying over them. Children added later are
/// covered too. For composite widgets whose children would each see the press (a column's
/// preview, start page cards, the pinned grid, Recent rows); the file views take the right
/// button themselves. GUI thread.
///
/// A right press runs onRightClick once (nothing when it is empty) and goes no further; the
/// mouse-made context-menu event after it, the right release, double click and right-button
/// drags are swallowed too. Everything else (left clicks, Control+left, hover, the wheel)
/// passes.
class RightClickCatcher : public QObject
{
    Q_OBJECT
public:
    RightClickCatcher(QWidget *covered, std::function<void()> onRightClick);

    /// Replaced on every update of the owner.
    std::function<void()> onRightClick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cover(QWidget *widget);

    QPointer<QWidget> m_covered;
};

} // namespace wf
