/*
 * Shows the stored start folder on a capsule button and offers presets and a folder chooser in its
 * menu. Menu entries and the chooser only write the setting; the label is updated by the store's
 * change signal, so a change made elsewhere shows here too. The menu is filled at construction and
 * again at each opening.
 */
#include "settings/widgets/DefaultFolderPicker.h"

#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "settings/StartFolder.h"
#include "settings/widgets/SettingsStyle.h"

#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

using platform::DefaultsStore;

QString key()
{
    return QLatin1String(StartFolder::kSettingKey);
}

QIcon symbolIcon(const QString &symbol, const QColor &color)
{
    // Draws at twice the logical size for sharp icons on dense screens: the pixmap is 32 by 32
    // pixels, while the painter still works in 16 by 16 units.
    const qreal ratio = 2;
    QPixmap pixmap(int(16 * ratio), int(16 * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    SettingsStyle::drawSymbol(painter, QRectF(0, 0, 16, 16), symbol, 14, color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

DefaultFolderPicker::DefaultFolderPicker(QWidget *parent)
    : GeneralCapsule(parent)
{
    setObjectName(QStringLiteral("settings.defaultStartFolder"));
    setMaximumTextWidth(160);
    fillMenu();
    // The presets are read again when the menu opens: the XDG folders may have moved since.
    connect(popup(), &QMenu::aboutToShow, this, &DefaultFolderPicker::fillMenu);
    refresh();
    connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, this, [this](const QString &changed) {
        // The store reports every key, so the others are filtered out.
        if (changed == key())
            refresh();
    });
}

void DefaultFolderPicker::fillMenu()
{
    QMenu *menu = popup();
    // Clearing deletes the actions the menu owns, and their connections go with them, so refilling
    // does not pile up entries or handlers.
    menu->clear();
    {
        for (const StartFolder::Preset &preset : StartFolder::presets()) {
            QAction *item = menu->addAction(symbolIcon(preset.symbol, palette().color(QPalette::WindowText)), preset.title);
            item->setData(preset.storedPath);
            connect(item, &QAction::triggered, this,
                    [path = preset.storedPath] { DefaultsStore::shared().setString(key(), path); });
        }
        menu->addSeparator();
        QAction *choose = menu->addAction(tr("Choose Folder…"));
        connect(choose, &QAction::triggered, this, &DefaultFolderPicker::chooseFolder);
    }
}

// Gives an empty string while nothing is stored; displayName() and chooserDirectory() are both
// called with it.
QString DefaultFolderPicker::storedPath()
{
    return DefaultsStore::shared().stringValue(key()).value_or(QString());
}

void DefaultFolderPicker::refresh()
{
    setLabel(StartFolder::displayName(storedPath()));
}

void DefaultFolderPicker::chooseFolder()
{
    platform::FileChooserOptions options;
    options.mode = platform::FileChooserOptions::Mode::folder;
    options.title = tr("Choose a Start Folder");
    //: Confirm button label in the folder chooser
    options.acceptLabel = tr("Choose");
    options.directory = platform::fileUrl(StartFolder::chooserDirectory(storedPath()));
    options.window = window();
    // The answer comes later, with this widget as its context. Without a chosen folder, or when
    // the URL has no local path, the setting stays as it was.
    platform::whenFinished(platform::FileChooser::shared().chooseFolder(options), this, [](const std::optional<QUrl> &chosen) {
        const std::optional<QString> path = chosen ? platform::localPath(*chosen) : std::nullopt;
        if (path)
            DefaultsStore::shared().setString(key(), platform::canonicalPath(*path));
    });
}

} // namespace wf
