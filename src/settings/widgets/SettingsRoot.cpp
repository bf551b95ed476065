#include "settings/widgets/SettingsRoot.h"

namespace wf {

SettingsRoot::SettingsRoot(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(480, 360);
}

} // namespace wf
