#include "devices/widgets/DeviceLockedView.h"

#include "ui/widgets/StandInPage.h"

namespace wf {

DeviceLockedView::DeviceLockedView(const MobileDevice &device, QWidget *parent)
    : QWidget(parent)
    , m_device(device)
{
    setObjectName(QStringLiteral("deviceLocked"));
    //: A phone's state; the phone's name
    showStandInTitle(this, tr("“%1” is locked").arg(device.name));
}

} // namespace wf
