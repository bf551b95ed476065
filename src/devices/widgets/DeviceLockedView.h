#pragma once

#include "model/MobileDevice.h"

#include <QtWidgets/QWidget>

namespace wf {

/// What a pane shows of a locked phone: its name and a request to unlock it.
// TODO(stand-in): the view shows only its title until the phones and tablets are built.
class DeviceLockedView : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceLockedView(const MobileDevice &device, QWidget *parent = nullptr);

    const MobileDevice &device() const { return m_device; }

private:
    MobileDevice m_device;
};

} // namespace wf
