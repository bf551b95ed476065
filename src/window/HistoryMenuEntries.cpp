#include "window/HistoryMenuEntries.h"

#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

#include <QtCore/QSet>

namespace wf {

QList<QUrl> HistoryMenuEntries::entries(const QList<QUrl> &stack)
{
    QList<QUrl> taken;
    QSet<QUrl> seen;
    for (auto it = stack.crbegin(); it != stack.crend() && taken.size() < kLimit; ++it) {
        if (seen.contains(*it))
            continue;
        seen.insert(*it);
        taken << *it;
    }
    return taken;
}

QString HistoryMenuEntries::title(const QUrl &url)
{
    const QString path = platform::urlPath(url);
    if (path == QLatin1String("/") || path.isEmpty()) {
        // A server's root is not this machine's disk: it goes by the server's name.
        return url.isLocalFile() ? rootVolumeTitle() : url.host();
    }
    return platform::displayText(platform::lastPathComponent(path));
}

QString HistoryMenuEntries::toolTip(bool back, const std::optional<KeyboardShortcutBinding> &binding)
{
    const QString keys = binding && !binding->key.isEmpty() ? binding->displayParts().join(u'+') : QString();
    if (back) {
        //: Tooltip of the toolbar's back button; %1 is the shortcut of Back, empty when it has none
        return tr("Back (%1) · Right-click for history").arg(keys);
    }
    //: Tooltip of the toolbar's forward button; %1 is the shortcut of Forward, empty when it has none
    return tr("Forward (%1) · Right-click for history").arg(keys);
}

} // namespace wf
