#include "window/widgets/TitleBarStyle.h"

namespace wf {

TitleBarStyle::TitleBarStyle(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBarStyle"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
}

void TitleBarStyle::apply(QWidget *)
{
}

} // namespace wf
