#pragma once

#include "model/MobileDevice.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// The header of a connected phone's or tablet's locations, in place of the pane header: the
/// device's name as a title.
// TODO(stand-in): the device's battery, storage and import controls come with phones and
// tablets.
class DeviceHeader : public QWidget
{
    Q_OBJECT
public:
    DeviceHeader(const MobileDevice &device, BrowserState *state, QWidget *parent = nullptr);

    const MobileDevice &device() const { return m_device; }

private:
    MobileDevice m_device;
    QPointer<BrowserState> m_state;
};

} // namespace wf
