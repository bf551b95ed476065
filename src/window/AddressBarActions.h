#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

namespace wf {

/// The address bar's pure rules for its copy pill, its context menu and its loading line.
namespace AddressBarActions {

/// The text "Copy Address" puts on the clipboard for a location: its decoded path, unescaped
/// (an archive entry's URL path as it is); with `abbreviatingTilde`, a leading home folder
/// becomes "~" on whole path components. Reads only the home folder.
QString copyText(const QUrl &location, bool abbreviatingTilde);

/// Whether the copy pill shows and takes clicks.
constexpr bool pillShown(bool editing, bool hovered, bool specialLocation)
{
    return !editing && hovered && !specialLocation;
}

enum class MenuItem {
    copyAddress,
    copyAddressAsText,
    editAddress,
    separator,
    showInFileManager,
    clearHistory,
};

/// The capsule's context menu, in order; empty when no menu shows.
QList<MenuItem> menuItems(bool specialLocation, bool offersFileManager, bool remembersPaths);

/// The line that creeps along the bottom of the capsule while its pane loads. It knows
/// nothing of the load's real progress: it appears once a load has lasted kRevealDelay, eases
/// out towards 0.9 of the width over kGrowFor, and when the load ends runs to the full width
/// over kFinishFor, then fades out over kFadeFor. Its look at any instant is a function of the
/// last start and end, so a test reads it at chosen instants.
class LoadLine
{
public:
    using Clock = std::chrono::nanoseconds;
    static constexpr std::chrono::milliseconds kRevealDelay{250};
    static constexpr std::chrono::milliseconds kGrowFor{2200};
    static constexpr std::chrono::milliseconds kFinishFor{180};
    static constexpr std::chrono::milliseconds kFadeFor{250};
    static constexpr double kGrowTarget = 0.9;

    struct Frame {
        double progress = 0; ///< fraction of the line's track it covers
        double opacity = 0;
        friend bool operator==(const Frame &, const Frame &) = default;
    };

    /// A load started at `now`: a pending reveal is replaced by one kRevealDelay later.
    void loadStarted(Clock now);
    /// The load ended at `now`: a pending reveal is dropped; a shown line finishes and fades.
    void loadEnded(Clock now);

    Frame frame(Clock now) const;
    /// Whether the shown line changes after `now` without a new start or end (repaints are
    /// due); false while a reveal is only pending.
    bool moving(Clock now) const;
    /// When a pending reveal happens; none when none is pending at `now`.
    std::optional<Clock> pendingReveal(Clock now) const;

private:
    /// The growing line's progress at `now`, revealed at `revealedAt`.
    static double grown(Clock revealedAt, Clock now);

    std::optional<Clock> m_startedAt; ///< the running load's start; none while idle
    std::optional<Clock> m_endedAt;   ///< the end that finishes a shown line
    double m_progressAtEnd = 0;
};

} // namespace AddressBarActions
} // namespace wf
