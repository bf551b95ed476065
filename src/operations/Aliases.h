#pragma once

#include "platform/UndoManager.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

/// Aliases as Wrenfold makes them on Linux: absolute symbolic links to the item's path, made
/// by the folder rules' "Make Alias" and the Shelf's "Make Alias Here".
namespace Aliases {

/// One link made: where it is, and the target bytes written into it.
struct MadeAlias {
    QUrl link;
    QByteArray target;
    friend bool operator==(const MadeAlias &, const MadeAlias &) = default;
};

/// Makes a link to `item` in `folder` under its first free name, never over anything: a name
/// taken in between (EEXIST) makes it try the next. Nothing when the link cannot be made.
/// Blocks on disk: a pool thread.
std::optional<MadeAlias> makeAlias(const QUrl &item, const QUrl &folder);

/// Whether `made.link` is still the link that was made: a symbolic link whose target reads
/// back as the bytes written. A file or another link saved under its name since is the
/// person's. Blocks on disk.
bool isStillMade(const MadeAlias &made);

/// The undo of aliases: moves to the Trash those of `aliases` that are still the links made
/// (isStillMade(), looked at on the user-initiated pool), with the action name "Move to
/// Trash" as if registered in `undoContext`; anything else under their names stays. Joins the
/// activity context of its caller. GUI thread.
QCoro::Task<> trashMadeAliases(QList<MadeAlias> aliases, QPointer<platform::UndoManager> undo,
                               platform::UndoManager::Context undoContext);

/// Runs just before each link is made, with the path chosen for it (tests); an empty function
/// removes it.
void setBeforeAliasForTesting(std::function<void(const QString &path)> hook);

} // namespace Aliases
} // namespace wf
