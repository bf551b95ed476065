#include "inspect/widgets/UserRowButton.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

namespace wf {

UserRowButton::UserRowButton(const QString &name, QWidget *parent)
    : QToolButton(parent)
    , m_name(name)
{
    setObjectName(QStringLiteral("userRow"));
    setText(name);
    setAccessibleName(name);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIcon(QIcon(symbolPixmap(QStringLiteral("person.crop.circle"), 16, ControlColors::secondary(), devicePixelRatioF())));
}

} // namespace wf
