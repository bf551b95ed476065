#include "workspaces/widgets/WorkspaceToastView.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace wf {

WorkspaceToastView::WorkspaceToastView(const AppState::WorkspaceToast &toast, std::function<void()> dismiss, QWidget *parent)
    : GlassCapsule(parent)
    , m_toast(toast)
{
    setObjectName(QStringLiteral("workspaceToast"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(6);
    auto *text = new QLabel(toast.text(), this);
    text->setObjectName(QStringLiteral("workspaceToastText"));
    text->setTextFormat(Qt::PlainText);
    QFont font = text->font();
    font.setPixelSize(12);
    text->setFont(font);
    row->addWidget(text);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("workspaceToastDismiss"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("Dismiss"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    row->addWidget(close);
}

} // namespace wf
