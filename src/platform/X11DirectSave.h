#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

class QMimeData;

namespace wf::platform {

/// Files that another program on X11 writes only once told where, through the direct-save
/// protocol (XdndDirectSave0): an entry dragged out of an archive manager, say. The drag
/// offers the type; the source's window holds the name it proposes; the target writes the
/// file's address there and asks for the type, and the source answers "S" (saved), "F" (could
/// not save there) or "E" (failed). Inert without an X11 connection (Wayland, offscreen). GUI
/// thread.
namespace X11DirectSave {

/// The drag type, and the name of the property on the source's window.
inline constexpr char kMimeType[] = "XdndDirectSave0";
/// The scheme of the URL that stands for such a file among a drop's URLs until it is written.
inline constexpr char kPromiseScheme[] = "x-wrenfold-direct-save";

/// The URL for the file a drag from another program offers by direct save: the name the
/// source proposes (a name fit for a new item; other text is refused), under kPromiseScheme.
/// None for a drag that does not offer it, that also carries files, or whose source proposes
/// no usable name.
std::optional<QUrl> promiseURL(const QMimeData &data);
/// Whether `url` stands for a file offered by direct save; its name.
bool isPromiseURL(const QUrl &url);
QString promisedName(const QUrl &url);

/// Asks the source of the drag being dropped to write its file into `folder` (a local folder
/// of ours) under `name`, and answers the file written, or the reason in words. The request
/// goes out before this returns: call it while the drop is being delivered, since the source
/// forgets the drag once the drop is over. The answer comes from the X server; a source that
/// never answers is given up after `giveUpAfterMs`.
QFuture<std::expected<QUrl, QString>> receive(const QString &folder, const QString &name, int giveUpAfterMs);

/// Writes the offered file at the local path a target named, then calls its second argument
/// once, on the GUI thread: true when the file is there.
using Writer = std::function<void(const QString &path, std::function<void(bool saved)> done)>;

/// Offers the file `name` by direct save in the drag about to start from this process (its
/// data also lists kMimeType): once the drag owns its selection, the proposal goes on the
/// drag's window, and a target's request is answered when `write` has finished with the
/// address it named ("S" or "E"), or at once with "F" for an address that is not a new file
/// in a folder of this computer. The offer stands until the next one. False, and nothing
/// offered, without an X11 connection.
bool offer(const QString &name, Writer write);

} // namespace X11DirectSave
} // namespace wf::platform
