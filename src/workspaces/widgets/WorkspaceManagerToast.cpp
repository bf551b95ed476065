#include "workspaces/widgets/WorkspaceManagerToast.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

/// "Undo" as a plain button in the accent colour.
class UndoButton : public QAbstractButton
{
public:
    explicit UndoButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        //: Button of the workspace manager's toast after a delete
        setText(WorkspaceManagerToastView::tr("Undo"));
        setObjectName(QStringLiteral("workspaces.undo"));
        setFont(controlFont(12.5, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        followTheme(this);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ControlColors::accent());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

WorkspaceManagerToastView::WorkspaceManagerToastView(const ManagerToast &toast, std::function<void()> undo, QWidget *parent)
    : GlassCapsule(parent)
    , m_toast(toast)
    , m_title(new WorkspaceText(toast.title, 12.5, QFont::Medium, [] { return ControlColors::primary(); }, this))
{
    setObjectName(QStringLiteral("workspaces.toast"));
    setShadowLook(ShadowLook{0.2, 14, 21, 5});
    setAccessibleName(toast.detail ? toast.title + QStringLiteral(". ") + *toast.detail : toast.title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(10);
    row->addWidget(m_title);
    if (toast.detail) {
        m_detail = new WorkspaceText(*toast.detail, 11.5, QFont::Normal, &ControlColors::secondary, this);
        row->addWidget(m_detail);
    }
    if (toast.offersUndo) {
        m_undo = new UndoButton(this);
        connect(m_undo, &QAbstractButton::clicked, this, [undo = std::move(undo)] {
            if (undo)
                undo();
        });
        row->addWidget(m_undo);
    }
    followTheme(this);
}

QStringList WorkspaceManagerToastView::texts() const
{
    QStringList all{m_title->text()};
    if (m_detail)
        all << m_detail->text();
    if (m_undo)
        all << m_undo->text();
    return all;
}

QColor WorkspaceManagerToastView::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), 0.1);
}

} // namespace wf
