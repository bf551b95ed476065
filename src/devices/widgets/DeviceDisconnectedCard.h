#pragma once

#include "model/MobileDevice.h"

#include <QtWidgets/QWidget>

namespace wf {

/// The card over a phone's last listing while the phone is away: a cable, its name and that
/// the page picks up again once it is plugged back in. No controls. GUI thread.
class DeviceDisconnectedCard : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceDisconnectedCard(const MobileDevice &device, QWidget *parent = nullptr);

    const MobileDevice &device() const { return m_device; }

    static QString title(const MobileDevice &device);
    static QString note();

private:
    MobileDevice m_device;
};

} // namespace wf
