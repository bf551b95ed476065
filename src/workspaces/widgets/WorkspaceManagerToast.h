#pragma once

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QUuid>

#include <functional>
#include <optional>

class QAbstractButton;

namespace wf {

class WorkspaceText;

/// What the workspace manager says after it did something: a title, an optional detail and,
/// after a delete, Undo. A new id is a new toast with its own timer.
struct ManagerToast {
    QUuid id;
    QString title;
    std::optional<QString> detail;
    bool offersUndo = false;
    friend bool operator==(const ManagerToast &, const ManagerToast &) = default;
};

/// The manager's toast: a capsule on the floating fill with a faint edge and a shadow (black 20
/// %, radius 14, 5 down), the title (12.5 px medium), the detail (11.5 px, secondary) and the Undo
/// button (12.5 px semibold, accent) when the toast offers it. One group for assistive tools.
/// GUI thread.
class WorkspaceManagerToastView : public GlassCapsule
{
    Q_OBJECT
public:
    WorkspaceManagerToastView(const ManagerToast &toast, std::function<void()> undo, QWidget *parent = nullptr);

    const ManagerToast &toast() const { return m_toast; }
    QAbstractButton *undoButton() const { return m_undo; }
    QStringList texts() const;

protected:
    QColor borderColor() const override;
    qreal borderWidth() const override { return 0.5; }

private:
    ManagerToast m_toast;
    WorkspaceText *m_title;
    WorkspaceText *m_detail = nullptr;
    QAbstractButton *m_undo = nullptr;
};

} // namespace wf
