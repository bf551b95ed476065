#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <chrono>
#include <memory>

class QScrollArea;
class QScrollBar;

namespace wf {

namespace platform {
class TimeSource;
class Timer;
}

/// A thin overlay scroll bar for a scroll area: the area's own bar is hidden, and a 6 px bar
/// with a rounded handle and no track lies over the viewport's trailing edge, taking no layout
/// width. It shows while the pointer is over the area and for 0.8 s after each scroll, whatever
/// the desktop's scroll-bar style. GUI thread only.
class OverlayScrollers : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWidth = 6;
    static constexpr std::chrono::milliseconds kAfterScroll{800};

    explicit OverlayScrollers(QScrollArea *area);
    ~OverlayScrollers() override;

    QScrollBar *bar() const { return m_bar; }
    bool isShown() const;

    /// The clock of the after-scroll time (tests); none goes back to the system's. Affects
    /// scrollers made afterwards.
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void update();

    QPointer<QScrollArea> m_area;
    QScrollBar *m_bar;
    std::shared_ptr<platform::TimeSource> m_clock;
    std::unique_ptr<platform::Timer> m_linger;
    bool m_hovered = false;
    bool m_lingering = false;
};

} // namespace wf
