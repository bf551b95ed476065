#pragma once

#include "model/MobileDevice.h"

#include <QtWidgets/QWidget>

namespace wf {

/// The card over a phone's last listing while the phone is away: its name and how to reconnect it.
// TODO(stand-in): the card shows only its title until the phones and tablets are built.
class DeviceDisconnectedCard : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceDisconnectedCard(const MobileDevice &device, QWidget *parent = nullptr);

    const MobileDevice &device() const { return m_device; }

private:
    MobileDevice m_device;
};

} // namespace wf
