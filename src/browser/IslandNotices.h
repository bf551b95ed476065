#pragma once

#include "ui/IslandNoticeTone.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class BrowserState;

/// Where a pane posts a transient notice for the window's island: unless another is installed,
/// the island's notice service (ui/IslandNoticeService.h), which is made on the first notice.
/// GUI thread.
class IslandNotices
{
public:
    using Tone = IslandNoticeTone;

    /// A notice as a pane fills it. The pane's notices carry no actions.
    struct Notice {
        QUuid id;
        Tone tone = Tone::accent;
        QString symbol; ///< a symbol name (platform/SymbolNames.h maps it to a theme icon)
        QString title;
        QString subtitle;
        std::optional<double> autoDismiss; ///< seconds until it goes by itself
        QPointer<BrowserState> state;      ///< the pane that posted it
        std::optional<QUrl> folder;
    };

    virtual ~IslandNotices() = default;

    /// Shows `notice` in place of the current one.
    virtual void show(const Notice &notice) = 0;

    /// The installed notices, else the island's notice service; nullptr once that is gone (at
    /// quit), when notices are dropped.
    static IslandNotices *shared();
    /// Installs notices (not owned) in place of the island's; nullptr goes back to the island's.
    static void setShared(IslandNotices *notices);
};

class IslandNoticeService;

/// Removes the notice `service` shows when it belongs to `owner` and speaks of a folder other
/// than `currentFolder`, the two compared in canonical form. The folder-rules pass of a pane
/// calls it with the pane and the folder it shows.
void dismissFolderNotice(IslandNoticeService &service, const BrowserState *owner, const QUrl &currentFolder);

} // namespace wf
