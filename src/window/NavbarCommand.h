#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// A keyword typed into the address bar that runs a command for the pane's folder rather
/// than going somewhere ("terminal", "git"), and the tips that teach them. GUI thread.
struct NavbarCommand {
    QString keyword;                         ///< the lower-case word typed
    QString tip;                             ///< the tip sentence, localized
    std::function<bool()> isAvailable;       ///< asked afresh at every use
    std::function<void(const QUrl &)> run;   ///< carries the command out for a folder

    /// Commands are told apart by their keyword.
    friend bool operator==(const NavbarCommand &a, const NavbarCommand &b) { return a.keyword == b.keyword; }

    /// Whether tips show; true unless turned off (setting "Wrenfold.settings.showNavbarTips").
    static constexpr char kShowTipsKey[] = "Wrenfold.settings.showNavbarTips";
    /// How often each command's tip has shown, keyword to count.
    static constexpr char kShownCountsKey[] = "navbarTips.shownCounts";

    /// Every command, in the order that decides matching and tip ties: claude, terminal, git,
    /// files, code, cursor. Made once per process.
    static const QList<NavbarCommand> &all();

    /// The first available command whose keyword is `text` trimmed of white space and
    /// lower-cased; none for empty text, prefixes and longer texts ("git status").
    static std::optional<NavbarCommand> match(const QString &text);

    /// Opens `folder` with the first installed application among the desktop ids; a beep
    /// when none is installed (any more) or it does not start.
    static void openFolder(const QUrl &folder, const QStringList &desktopIds);

    // ---- Tips, over DefaultsStore::shared() ----------------------------------------------

    static bool tipsEnabled();
    static void setTipsEnabled(bool enabled);
    /// The stored counts; a value that is no integer reads as 0 (it is left out).
    static QMap<QString, qint64> shownCounts();
    /// The available command whose tip has shown least, the earliest on ties; none while tips
    /// are off or nothing is available.
    static std::optional<NavbarCommand> nextTip();
    /// Counts one more showing of the keyword's tip, writing the whole dictionary back (so a
    /// value that did not read is dropped).
    static void markShown(const QString &keyword);
};

} // namespace wf
