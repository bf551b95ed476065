#include "devices/widgets/DeviceDisconnectedCard.h"

#include "ui/widgets/StandInPage.h"

namespace wf {

DeviceDisconnectedCard::DeviceDisconnectedCard(const MobileDevice &device, QWidget *parent)
    : QWidget(parent)
    , m_device(device)
{
    setObjectName(QStringLiteral("deviceDisconnected"));
    //: A phone's state; the phone's name
    showStandInTitle(this, tr("“%1” is disconnected").arg(device.name));
}

} // namespace wf
