#include "inspect/widgets/FloatingInspector.h"

#include "browser/BrowserState.h"

#include <QtWidgets/QToolButton>

namespace wf {

FloatingInspector::FloatingInspector(BrowserState *state, std::function<void()> onClose, QWidget *parent)
    : GlassPanel(12, std::nullopt, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("floatingInspector"));
    setFixedSize(panelSize);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("inspectorClose"));
    close->setAutoRaise(true);
    close->setIcon(QIcon::fromTheme(QStringLiteral("window-close-symbolic")));
    close->setToolTip(tr("Close"));
    close->setGeometry(8, 8, 22, 22);
    connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    m_close = close;
}

} // namespace wf
