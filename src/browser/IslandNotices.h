#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class BrowserState;

/// Where a pane posts a transient notice for the window's island. The island's notice service
/// implements it and installs itself at start; until then notices are dropped. The interface
/// lives here because the notice service sits above the pane model. GUI thread.
class IslandNotices
{
public:
    enum class Tone { accent, positive, warning, destructive };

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

    /// The installed service, or nullptr.
    static IslandNotices *shared();
    /// Installs a service (not owned); nullptr uninstalls.
    static void setShared(IslandNotices *notices);
};

} // namespace wf
