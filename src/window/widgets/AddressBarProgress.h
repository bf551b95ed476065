#pragma once

#include "platform/TimeSource.h"
#include "window/AddressBarActions.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

namespace wf {

class BrowserState;

/// The loading line over the address bar's capsule, fed with its pane's isLoading
/// (AddressBarActions::LoadLine). An accent capsule 2.5 px high, (width − 24, at least 0) ×
/// progress wide, 12 px from the left and 3 px above the bottom. A bar made while its pane
/// loads starts the wait at once. Every delay runs on the time source; a 16 ms repaint timer
/// runs only while the line moves. Lets the pointer through. GUI thread.
class AddressBarProgress : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kLineHeight = 2.5;
    static constexpr qreal kInset = 12;
    static constexpr qreal kAboveBottom = 3;
    static constexpr std::chrono::milliseconds kRepaintEvery{16};

    AddressBarProgress(BrowserState *state, std::shared_ptr<platform::TimeSource> time, QWidget *parent = nullptr);

    /// The line's look now.
    AddressBarActions::LoadLine::Frame frame() const;
    /// Whether the repaint timer runs.
    bool repainting() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followLoading();
    /// Repaints and keeps the repaint timer or the reveal timer going while they are due.
    void tick();

    QPointer<BrowserState> m_state;
    std::shared_ptr<platform::TimeSource> m_time;
    AddressBarActions::LoadLine m_line;
    bool m_loading = false;
    std::unique_ptr<platform::Timer> m_timer;
};

} // namespace wf
