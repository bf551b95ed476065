#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// A keyword typed into the address bar that runs a command for the pane's folder rather
/// than going somewhere ("terminal", "git").
// TODO(stand-in): the table of commands, matching a draft and running them come with the
// address bar's keyword commands; only the value type exists.
struct NavbarCommand {
    QString keyword;                         ///< the lower-case word typed
    QString tip;                             ///< the tip sentence, localized
    std::function<bool()> isAvailable;       ///< asked afresh at every use
    std::function<void(const QUrl &)> run;   ///< carries the command out for a folder

    /// Commands are told apart by their keyword.
    friend bool operator==(const NavbarCommand &a, const NavbarCommand &b) { return a.keyword == b.keyword; }
};

} // namespace wf
