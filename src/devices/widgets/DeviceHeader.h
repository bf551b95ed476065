#pragma once

#include "model/MobileDevice.h"
#include "ui/widgets/SymbolTile.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QMenu;

namespace wf {

class AccentSplitButton;
class BrowserState;
class DeviceGlyph;
class MiddleElidedLabel;

/// The header of a phone's or tablet's locations, in place of the pane header: the device's
/// glyph and name, what it is with its storage and charge, and Import New with its menu of
/// folder and sorting. Made with the device record and the pane (or none); it follows the
/// record as it changes, and a disconnected device shows no button. The import folder is
/// looked for off the GUI thread (it may sit on a slow mount), when the header appears and
/// whenever the pane's items or the record change. GUI thread.
class DeviceHeader : public QWidget
{
    Q_OBJECT
public:
    DeviceHeader(const MobileDevice &device, BrowserState *state, QWidget *parent = nullptr);
    ~DeviceHeader() override;

    const MobileDevice &device() const { return m_device; }
    /// The folder Import New would use without asking, once looked for.
    const std::optional<QUrl> &destination() const { return m_destination; }
    /// Import New's button; none without a pane, for a disconnected device or an empty listing.
    AccentSplitButton *importButton() const { return m_button; }
    QMenu *importMenu() const { return m_menu; }

    static QString importToolTip();
    static QString menuToolTip();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void applyRecord();
    void applyChrome();
    void applyButton();
    void fillMenu();
    void findDestination();

    MobileDevice m_device;
    QPointer<BrowserState> m_state;
    DeviceGlyph *m_glyph;
    MiddleElidedLabel *m_name;
    QLabel *m_detail;
    QLabel *m_batteryText;
    QLabel *m_batteryIcon;
    AccentSplitButton *m_button = nullptr;
    QMenu *m_menu = nullptr;
    std::optional<QUrl> m_destination;
    quint64 m_lookup = 0; ///< the newest folder look-up; older answers are dropped
    bool m_tight = false;
};

/// A device's symbol at 0.62 of the side on its accent tile; 0.45 opaque for a device that is away.
class DeviceGlyph : public SymbolTile
{
    Q_OBJECT
public:
    DeviceGlyph(MobileDevice::Class deviceClass, int size, QWidget *parent = nullptr);

    void setDeviceClass(MobileDevice::Class deviceClass);
    static QString symbolName(MobileDevice::Class deviceClass);
    QString symbolName() const { return symbol(); }
};

} // namespace wf
