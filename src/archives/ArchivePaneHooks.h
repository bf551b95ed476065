#pragma once

#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QObject;

namespace wf {

class BrowserState;

namespace platform {
class UndoManager;
}

/// What making, unpacking and opening archives ask of the pane that started them. The pane
/// model installs it at start (installArchivePaneHooks()), so the archives need nothing of the
/// pane's code; each member is handed a live pane. Until it is installed a pane is left as it
/// is: the archive is still made or unpacked, nothing is shown or selected in it. GUI thread.
struct ArchivePaneHooks {
    /// The pane as the object destroyed with it, so that a wait can tell it was closed.
    std::function<QObject *(BrowserState *)> object;
    /// A placeholder row for the item that is to appear at `url`.
    std::function<void(BrowserState *, const QUrl &url)> insertPlaceholder;
    /// The pane read again, then `select` alone selected when given.
    std::function<void(BrowserState *, const std::optional<QUrl> &select)> reload;
    /// The undo manager of the pane's key window.
    std::function<platform::UndoManager *(BrowserState *)> undoManager;
    /// The pane moves to `url`, kept in its history.
    std::function<void(BrowserState *, const QUrl &url)> navigate;

    /// Replaces the hooks every later archive's work uses.
    static void install(ArchivePaneHooks hooks);
};

} // namespace wf
