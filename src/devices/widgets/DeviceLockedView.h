#pragma once

#include "model/MobileDevice.h"

#include <QtWidgets/QWidget>

namespace wf {

/// What a pane shows of a locked phone or tablet, filling it: a lock, a request to unlock the
/// device, why, and that the page changes by itself. No controls. GUI thread.
class DeviceLockedView : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceLockedView(const MobileDevice &device, QWidget *parent = nullptr);

    const MobileDevice &device() const { return m_device; }

    static QString title(const MobileDevice &device);
    static QString explanation(const MobileDevice &device);
    static QString note();

private:
    MobileDevice m_device;
};

} // namespace wf
