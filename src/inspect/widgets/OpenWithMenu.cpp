#include "inspect/widgets/OpenWithMenu.h"

#include "model/icons/FileIcons.h"
#include "platform/GuardedContinuation.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/widgets/ControlFont.h"

#include <QtCore/QMimeDatabase>

namespace wf {

std::optional<QString> OpenWithMenu::extensionType(const QString &fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

OpenWithMenu::OpenWithMenu(const QUrl &url, QWidget *parent)
    : QToolButton(parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("properties.openWith"));
    setAccessibleName(tr("Open with"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setFont(controlFont(12));
    setIconSize(QSize(16, 16));
    setEnabled(false);
    showDefault(std::nullopt, QString());
    const std::optional<QString> type = extensionType(platform::lastPathComponent(url.path()));
    if (!type)
        return;
    QPointer<OpenWithMenu> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [type = *type] {
        std::optional<platform::DesktopApplication> app = platform::MimeApplications::shared().defaultApplication(type);
        if (app && app->desktopId == platform::MimeApplications::ownDesktopId())
            app.reset();
        std::optional<IconImage> icon = app ? FileIcons::applicationIcon(app->icon) : std::nullopt;
        return std::make_pair(app, icon);
    }), this, [self](const std::pair<std::optional<platform::DesktopApplication>, std::optional<IconImage>> &found) {
        if (!self)
            return;
        self->showDefault(found.first ? std::optional<QString>(found.first->name) : std::nullopt, QString());
        if (found.second)
            self->setIcon(found.second->toIcon());
    });
}

void OpenWithMenu::showDefault(const std::optional<QString> &name, const QString &)
{
    //: Get Info, Open with: no application opens files of this type
    setText(name ? *name : tr("No default app"));
}

} // namespace wf
