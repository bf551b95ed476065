/*
 * Lays out a device's header and keeps it in step with the device record, the pane's items and the
 * pane's chrome. The constructor builds the widgets, applies the current state and then
 * subscribes; later signals and events end in the apply methods, which rewrite the widgets from
 * the members. The import folder arrives later from a coroutine, and its answer counts only while
 * its number is still the newest. The import button and its menu exist only when the header was
 * made with a pane.
 */
#include "devices/widgets/DeviceHeader.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "devices/DeviceImport.h"
#include "devices/PhotoPlaceNamer.h"
#include "model/DeviceImportIndex.h"
#include "model/MobileDeviceService.h"
#include "operations/DeviceImportRun.h"
#include "platform/DefaultsStore.h"
#include "ui/ControlColors.h"
#include "ui/widgets/AccentSplitButton.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QFileInfo>
#include <QtGui/QActionGroup>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

// The measures that differ between the two sizes: the layout's margins, the glyph's side and the
// name's font size.
struct Metrics {
    int side, top, bottom, glyph;
    double name;
};
constexpr Metrics kFull {24, 18, 12, 48, 22};
constexpr Metrics kTight {16, 10, 8, 36, 17};

// The order of the tests matters: charging wins over a low charge, so 10 percent on the cable
// gives the success colour. Off the cable, 20 still gives the error colour and 21 the secondary
// one, as does an unknown charge.
QColor batteryColor(const MobileDevice &device)
{
    if (device.isCharging)
        return ControlColors::success();
    if (device.batteryPercent && *device.batteryPercent <= 20)
        return ControlColors::error();
    return ControlColors::secondary();
}

} // namespace

// ---- DeviceGlyph ------------------------------------------------------------------------------

DeviceGlyph::DeviceGlyph(MobileDevice::Class deviceClass, int size, QWidget *parent)
    : SymbolTile(symbolName(deviceClass), 0.62, size, parent)
{
    setObjectName(QStringLiteral("deviceGlyph"));
}

void DeviceGlyph::setDeviceClass(MobileDevice::Class deviceClass)
{
    setSymbol(symbolName(deviceClass));
}

QString DeviceGlyph::symbolName(MobileDevice::Class deviceClass)
{
    switch (deviceClass) {
    case MobileDevice::Class::iPhone: return QStringLiteral("iphone");
    case MobileDevice::Class::iPad: return QStringLiteral("ipad");
    case MobileDevice::Class::iPod: return QStringLiteral("ipodtouch");
    }
    // Reached only for a class the switch does not list, which then gets the phone's symbol.
    return QStringLiteral("iphone");
}

// ---- DeviceHeader -----------------------------------------------------------------------------

DeviceHeader::DeviceHeader(const MobileDevice &device, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_device(device)
    , m_state(state)
    , m_glyph(new DeviceGlyph(device.deviceClass, kFull.glyph, this))
    , m_name(new MiddleElidedLabel(this))
    , m_detail(new QLabel(this))
    , m_batteryText(new QLabel(this))
    , m_batteryIcon(new QLabel(this))
{
    setObjectName(QStringLiteral("deviceHeader"));
    m_name->setObjectName(QStringLiteral("browserHeaderTitle"));
    m_detail->setObjectName(QStringLiteral("deviceHeader.detail"));
    m_batteryText->setObjectName(QStringLiteral("deviceHeader.battery"));
    m_batteryIcon->setObjectName(QStringLiteral("deviceHeader.batterySymbol"));
    m_detail->setFont(controlFont(12));
    m_batteryText->setFont(controlFont(12));
    m_detail->setTextFormat(Qt::PlainText);
    m_batteryText->setTextFormat(Qt::PlainText);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(14);
    row->addWidget(m_glyph, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(m_name);
    auto *details = new QHBoxLayout;
    details->setSpacing(4);
    details->addWidget(m_detail);
    details->addWidget(m_batteryText);
    details->addWidget(m_batteryIcon);
    details->addStretch(1);
    column->addLayout(details);
    row->addLayout(column, 1);

    // Without a pane m_button and m_menu stay null, which is why applyButton() tests for the
    // button first. fillMenu() needs no such test, as only the menu's own signal calls it.
    if (m_state) {
        m_button = new AccentSplitButton(this);
        m_button->setObjectName(QStringLiteral("deviceImport.start"));
        m_button->menuButton()->setObjectName(QStringLiteral("deviceImport.menu"));
        m_button->setSymbol(QStringLiteral("square.and.arrow.down"));
        m_button->setPrimaryToolTip(importToolTip());
        m_button->setMenuToolTip(menuToolTip());
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("deviceImport.menuList"));
        m_button->setMenu(m_menu);
        // Filling at each opening, not once here, lets the check mark and the enabled choices
        // reflect the settings of that moment.
        connect(m_menu, &QMenu::aboutToShow, this, &DeviceHeader::fillMenu);
        // The pane is held by a QPointer and may be gone by the time of a click, so it is tested
        // again here. The last argument is false for the plain button and true for the menu's
        // folder choice.
        connect(m_button, &AccentSplitButton::clicked, this, [this] {
            if (m_state)
                DeviceImport::importNew(m_state, m_state->host(), false);
        });
        row->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    // The button has to exist by now, since applyRecord() ends by setting its title and
    // visibility. No folder has been looked for yet, so it starts with the general title.
    applyChrome();
    applyRecord();
    follow();
}

DeviceHeader::~DeviceHeader() = default;

QString DeviceHeader::importToolTip()
{
    return tr("Compare with the folder and copy only the photos it doesn’t have");
}

QString DeviceHeader::menuToolTip()
{
    return tr("Change the import folder or how photos are sorted");
}

void DeviceHeader::follow()
{
    connect(&MobileDeviceService::shared(), &MobileDeviceService::devicesChanged, this, [this] {
        const std::optional<MobileDevice> now = MobileDeviceService::shared().device(m_device.id);
        // When the service has no record under this id, the header keeps the last one it had. An
        // unchanged record stops here too, which spares a new folder look-up for changes to other
        // devices.
        if (!now || *now == m_device)
            return;
        m_device = *now;
        applyRecord();
        findDestination();
    });
    if (m_state)
        connect(m_state, &BrowserState::itemsChanged, this, [this] {
            // Visibility depends on whether the listing is empty, so it is updated at once; the
            // folder's name follows when the look-up answers.
            applyButton();
            findDestination();
        });
}

bool DeviceHeader::event(QEvent *event)
{
    if (EnvironmentChangeEvent::isChangeOf(event, EnvironmentValues::Key::paneChrome))
        applyChrome();
    return QWidget::event(event);
}

void DeviceHeader::showEvent(QShowEvent *event)
{
    // Runs at every showing, so a header that was hidden catches up with the chrome and starts a
    // new folder look-up when it returns.
    QWidget::showEvent(event);
    applyChrome();
    findDestination();
}

void DeviceHeader::applyChrome()
{
    // Only medium chrome takes the tight measures, with a 36 glyph and a 17 name; any other value
    // takes the full ones, with 48 and 22.
    const bool tight = EnvironmentValues::paneChrome(this) == PaneChrome::medium;
    m_tight = tight;
    const Metrics &metrics = tight ? kTight : kFull;
    layout()->setContentsMargins(metrics.side, metrics.top, metrics.side, metrics.bottom);
    m_glyph->setSide(metrics.glyph);
    m_name->setFont(controlFont(metrics.name, QFont::Bold));
}

void DeviceHeader::applyRecord()
{
    const bool connected = m_device.isConnected;
    m_name->setFullText(m_device.name);
    m_glyph->setDeviceClass(m_device.deviceClass);
    m_glyph->setOpacity(connected ? 1.0 : 0.45);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, ControlColors::secondary());
    m_detail->setPalette(secondary);
    // Both cases set a palette, because the same header goes on when the device comes back and the
    // name must then lose its dimmed colour.
    m_name->setPalette(connected ? palette() : secondary);

    //: Device header, an unplugged device
    m_detail->setText(connected ? m_device.subtitle() : tr("Disconnected a moment ago"));
    // Also guards the reads of the optional charge below. A charge of 80 reads "· 80 %": the
    // second percent sign has no digit after it, so arg() leaves it alone.
    const bool battery = connected && m_device.batteryPercent.has_value();
    m_batteryText->setVisible(battery);
    m_batteryIcon->setVisible(battery);
    if (battery) {
        QPalette colored = palette();
        colored.setColor(QPalette::WindowText, ControlColors::secondary());
        m_batteryText->setPalette(colored);
        //: Device header: the charge, a space before the sign
        m_batteryText->setText(QStringLiteral("\u00B7 ") + tr("%1 %").arg(*m_device.batteryPercent));
        const QColor color = batteryColor(m_device);
        m_batteryIcon->setPixmap(symbolPixmap(m_device.batterySymbolName().value_or(QStringLiteral("battery.100percent")), 12,
                                              color, devicePixelRatioF()));
        m_batteryIcon->setProperty("symbolColor", color);
        //: Device header, the battery symbol
        m_batteryIcon->setAccessibleName(m_device.isCharging ? tr("Charging") : tr("Battery"));
    }
    // A record that changes its connected state also shows or hides the button.
    applyButton();
}

void DeviceHeader::applyButton()
{
    if (!m_button)
        return;
    // All three must hold: a living pane, a connected device and at least one item. The title is
    // set even while the button is hidden, so it is right on appearing; a destination of
    // /photos/Trip gives "Import New into Trip".
    const bool shown = m_state && m_device.isConnected && !m_state->items().isEmpty();
    m_button->setVisible(shown);
    //: Import New's button; the folder's name
    m_button->setTitle(m_destination ? tr("Import New into %1").arg(QFileInfo(m_destination->toLocalFile()).fileName())
                                     : tr("Import New…"));
}

void DeviceHeader::fillMenu()
{
    // Deletes the actions made at the last opening, and their connections with them.
    m_menu->clear();
    // A choice that cannot be made says why.
    m_menu->setToolTipsVisible(true);
    //: Import New's menu
    QAction *choose = m_menu->addAction(tr("Choose Folder…"));
    connect(choose, &QAction::triggered, this, [this] {
        if (m_state)
            DeviceImport::importNew(m_state, m_state->host(), true);
    });
    //: Import New's menu, the section of groupings
    m_menu->addSection(tr("Sort into Folders"));
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    // The grouping is stored under the device's id, so two devices can keep different ones.
    const DeviceImport::Grouping stored = DeviceImport::grouping(m_device.id, defaults);
    auto *group = new QActionGroup(m_menu);
    group->setExclusive(true);
    using DeviceImport::Grouping;
    for (const Grouping grouping : DeviceImport::allGroupings()) {
        if (grouping == Grouping::day || grouping == Grouping::place)
            m_menu->addSeparator();
        QAction *action = m_menu->addAction(DeviceImport::menuTitle(grouping));
        const platform::PlaceLookup &places = PhotoPlaceNamer::shared().lookup();
        action->setEnabled(DeviceImport::isAvailable(grouping, places));
        action->setToolTip(DeviceImport::unavailableReason(grouping, places));
        action->setCheckable(true);
        // setChecked() does not emit triggered, so marking the stored grouping writes nothing
        // back.
        action->setChecked(grouping == stored);
        group->addAction(action);
        // Choosing the entry that is already checked triggers it again, hence the comparison
        // before the store is written.
        connect(action, &QAction::triggered, this, [this, grouping] {
            platform::DefaultsStore &store = platform::DefaultsStore::shared();
            if (DeviceImport::grouping(m_device.id, store) != grouping)
                DeviceImport::setGrouping(grouping, m_device.id, store);
        });
    }
}

void DeviceHeader::findDestination()
{
    if (!m_state)
        return;
    // Each call takes a new number and so outdates the look-ups still running. If look-ups 4 and 5
    // overlap and 4 answers last, it finds m_lookup at 5 and is dropped.
    const quint64 lookup = ++m_lookup;
    // Captures nothing on purpose: captures live in the lambda object, which is gone once this
    // method returns, while parameters are copied into the coroutine's frame and outlast the wait.
    // The copied device also stays the same if m_device is replaced meanwhile.
    auto find = [](QPointer<DeviceHeader> self, quint64 lookup, MobileDevice device,
                   QPointer<PaneHost> window) -> QCoro::Task<> {
        QCoro::Task<std::optional<QUrl>> finding = DeviceImport::destination(device, window);
        const std::optional<QUrl> found = co_await std::move(finding);
        // The header may have been destroyed during the wait, so the pointer is tested before any
        // member is read.
        if (!self || self->m_lookup != lookup)
            co_return;
        // An empty answer is stored too: it clears an earlier folder and brings back the general
        // title. The index then gets the pane's items as they are now, not as they were when the
        // look-up began.
        self->m_destination = found;
        self->applyButton();
        if (self->m_state)
            DeviceImportIndex::shared().refresh(device.id, self->m_state->items(),
                                                found ? std::optional<QString>(found->toLocalFile()) : std::nullopt);
    };
    // The returned task is dropped without waiting; QCoro lets the coroutine run on to its end.
    find(this, lookup, m_device, m_state->host());
}

} // namespace wf
