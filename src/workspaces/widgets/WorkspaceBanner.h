#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace wf {

class WorkspaceText;

/// A notice inside a workspace sheet: the tone's symbol (14 px) beside the title (12.5 px
/// semibold), the message (12.5 px, text at 0.85, wrapping) and the caller's actions in a row,
/// which the banner takes ownership of; on the tone colour at 0.1, radius 12. Assistive tools
/// see a group whose parts stay reachable. GUI thread.
class WorkspaceBanner : public QWidget
{
    Q_OBJECT
public:
    enum class Tone { info, warning };

    WorkspaceBanner(Tone tone, const QString &title, const QString &message, QWidget *actions = nullptr,
                    QWidget *parent = nullptr);

    Tone tone() const { return m_tone; }
    /// "info.circle.fill" or "exclamationmark.triangle.fill".
    static QString symbol(Tone tone);
    /// The accent colour or the warning colour.
    static QColor toneColor(Tone tone);
    WorkspaceText *titleLabel() const { return m_title; }
    WorkspaceText *messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_tone;
    WorkspaceText *m_title;
    WorkspaceText *m_message;
};

} // namespace wf
