#pragma once

#include <QtWidgets/QWidget>

#include <chrono>
#include <memory>
#include <vector>

class QToolButton;

namespace wf {

namespace platform {
class TimeSource;
class Timer;
} // namespace platform

/// A row of the caller's content and a copy button that puts the full path on the clipboard
/// as plain text: a click anywhere on the row copies, and the button shows a check mark for
/// 1.5 s after each copy. The path is the row's tooltip; the button ("activity.inspector.
/// copyPath", "Copy Path") shows only while the pointer is over the row or just after a copy.
/// GUI thread.
class ActivityCopyablePath : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCopiedFor{1500};

    /// Takes `content` as its child. The clock times the check mark (the system's when none).
    ActivityCopyablePath(const QString &path, QWidget *content, QWidget *parent = nullptr,
                         std::shared_ptr<platform::TimeSource> clock = nullptr);
    ~ActivityCopyablePath() override;

    const QString &path() const { return m_path; }
    bool isHovering() const { return m_hovering; }
    bool isCopied() const { return m_copied; }
    QToolButton *copyButton() const { return m_button; }

    /// Puts the path on the clipboard and shows the check mark.
    void copy();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refreshButton();

    QString m_path;
    std::shared_ptr<platform::TimeSource> m_clock;
    std::vector<std::unique_ptr<platform::Timer>> m_resets;
    QToolButton *m_button;
    bool m_hovering = false;
    bool m_copied = false;
};

} // namespace wf
