#include "devices/widgets/DeviceHeader.h"

#include "browser/BrowserState.h"
#include "window/widgets/BrowserHeader.h"

namespace wf {

DeviceHeader::DeviceHeader(const MobileDevice &device, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_device(device)
    , m_state(state)
{
    setObjectName(QStringLiteral("deviceHeader"));
    BrowserHeader::layOutTitleOnly(this, device.name);
}

} // namespace wf
