#include "settings/widgets/GeneralDrawerSection.h"

#include "window/CommandReadiness.h"
#include "drawer/DrawerService.h"
#include "platform/DefaultsStore.h"
#include "platform/WindowSystem.h"
#include "settings/widgets/SettingsBinding.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SettingsSymbolTile.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/TickSlider.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

// The rows write the Drawer's own keys, then hand the value to the running service, which
// reads its keys only at its start and places its button on every assignment.
constexpr const char *kEdgeKey = DrawerService::kEdgeKey;
constexpr const char *kButtonStyleKey = DrawerService::kButtonStyleKey;
constexpr const char *kButtonSizeKey = DrawerService::kButtonSizeKey;

QString text(const char *source, const char *comment = nullptr)
{
    return QCoreApplication::translate("GeneralSettings", source, comment);
}

bool isSlim()
{
    return platform::DefaultsStore::shared().stringValue(QLatin1String(kButtonStyleKey)) == QStringLiteral("slim");
}

} // namespace

QList<SettingsRow *> makeGeneralDrawerRows(QWidget *parent, const QString &shortcutText)
{
    DrawerService &drawer = DrawerService::shared();
    auto *rail = new SettingsToggle(parent);
    rail->setObjectName(QStringLiteral("settings.drawerRail"));
    rail->setChecked(drawer.showsRail());
    // Through the service, which shows or hides the edge button at once.
    QObject::connect(rail, &SettingsToggle::toggled, rail, [](bool on) {
        if (DrawerService::shared().showsRail() != on)
            DrawerService::shared().setShowsRail(on);
    });
    QObject::connect(&drawer, &DrawerService::showsRailChanged, rail, [rail](bool on) {
        if (rail->isChecked() != on)
            rail->setChecked(on);
    });
    // Where the desktop places every window itself (native Wayland) there is no edge button:
    // the row says why, and the controls keep their values for an X11 session.
    const bool placeable = platform::canPlaceWindows();
    //: The Drawer row; %1 is the Drawer command's global shortcut, empty when there is none
    const QString subtitle = placeable ? text("A button at the edge of the screen brings your recent files and the Shelf over any app. "
                                              "Without it, %1 opens the Drawer from anywhere.")
                                             .arg(shortcutText)
                                       : DrawerService::railUnavailableText();

    auto *edge = new CapsuleSegments({QStringLiteral("right"), QStringLiteral("left")}, QStringLiteral("right"), [](const QVariant &value) {
        return value.toString() == u"left" ? text("Left Edge") : text("Right Edge");
    }, {}, false, false, parent);
    edge->setObjectName(QStringLiteral("settings.drawerEdge"));
    SettingsBinding::bindChoice(edge, QLatin1String(kEdgeKey), QStringLiteral("right"), [] {
        DrawerService::shared().setEdge(DrawerService::edgeFromStored(platform::DefaultsStore::shared().stringValue(QLatin1String(kEdgeKey))));
    });

    auto *style = new CapsuleSegments({QStringLiteral("normal"), QStringLiteral("slim")}, QStringLiteral("normal"), [](const QVariant &value) {
        return value.toString() == u"slim" ? text("Slim") : text("Normal");
    }, {}, false, false, parent);
    style->setObjectName(QStringLiteral("settings.drawerButtonStyle"));
    SettingsBinding::bindChoice(style, QLatin1String(kButtonStyleKey), QStringLiteral("normal"), [] {
        DrawerService::shared().setButtonStyle(
            DrawerService::buttonStyleFromStored(platform::DefaultsStore::shared().stringValue(QLatin1String(kButtonStyleKey))));
    });

    auto *sizeLine = new QWidget(parent);
    auto *line = new QHBoxLayout(sizeLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *slider = new TickSlider(36, 28, 64, 2, text("Button size"), 8, sizeLine);
    slider->setObjectName(QStringLiteral("settings.drawerButtonSize"));
    slider->setFixedWidth(170);
    SettingsBinding::bindNumber(slider, QLatin1String(kButtonSizeKey), 36, [] {
        DrawerService::shared().setButtonSize(
            DrawerService::buttonSizeFromStored(platform::DefaultsStore::shared().doubleValue(QLatin1String(kButtonSizeKey))));
    });
    // The small dot and the large one say which end is which.
    line->addWidget(new SettingsSymbolTile(QStringLiteral("circle.fill"), 7, 16, &ControlColors::secondary, {}, 0, sizeLine), 0,
                    Qt::AlignVCenter);
    line->addWidget(slider, 0, Qt::AlignVCenter);
    line->addWidget(new SettingsSymbolTile(QStringLiteral("circle.fill"), 15, 20, &ControlColors::secondary, {}, 0, sizeLine), 0,
                    Qt::AlignVCenter);

    // The Drawer's controls wait, disabled, for its button and panel, as its commands do.
    if (!placeable || !isReady(CommandID::toggleDrawerButton, nullptr)) {
        for (QWidget *control : std::initializer_list<QWidget *>{rail, edge, style, slider})
            control->setEnabled(false);
    }

    auto *railRow = new SettingsRow(text("Keep the Drawer at the screen edge"), subtitle, true, std::nullopt, rail, parent);
    auto *edgeRow = new SettingsRow(text("Edge"), std::nullopt, false, std::nullopt, edge, parent);
    auto *styleRow = new SettingsRow(text("Button"), std::nullopt, false, std::nullopt, style, parent);
    auto *sizeRow = new SettingsRow(text("Button size"), std::nullopt, false, std::nullopt, sizeLine, parent);
    // Slim has no size: the row goes and the stored size stays for Normal.
    sizeRow->setVisible(!isSlim());
    QObject::connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, sizeRow, [sizeRow](const QString &key) {
        if (key == QLatin1String(kButtonStyleKey))
            sizeRow->setVisible(!isSlim());
    });
    return {railRow, edgeRow, styleRow, sizeRow};
}

} // namespace wf
