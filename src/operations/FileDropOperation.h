#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtCore/qnamespace.h>

#include <optional>

namespace wf {

/// Dropping files onto a folder of a pane: the operation a drop asks for (move or copy), and
/// the spring-loading settings.
// TODO(stand-in): the drop itself (copy or move into the target, conflicts, undo) is missing;
// only the operation's value and the spring-loading settings that the list reads exist so far.
struct FileDropOperation {
    enum Value { move, copy };

    Value value = move;

    constexpr FileDropOperation() = default;
    constexpr FileDropOperation(Value operation)
        : value(operation)
    {
    }
    constexpr operator Value() const { return value; }

    /// Move or copy for a drop that comes without a source's allowed actions (a tab, a
    /// sidebar row), with the keys held now: a source in the mail storage copies; Shift alone
    /// moves; any other combination of Shift, Ctrl, Alt and Meta copies; no key moves when
    /// every URL lies on the destination's file system (by the mount table, never a stat) and
    /// copies otherwise, an empty list included. GUI thread.
    static FileDropOperation resolve(const QList<QUrl> &urls, const QUrl &destination);
    static FileDropOperation resolve(const QList<QUrl> &urls, const QUrl &destination, Qt::KeyboardModifiers keys);

    /// The operation of a drop from a source that allows `allowed`, or none when the drop is
    /// refused. Views validate with it while dragging and decide with it at the drop, so the
    /// cursor shows what will happen. Shift alone moves and Ctrl alone copies, each only when
    /// the source allows it; any other combination of Shift, Ctrl, Alt and Meta refuses. With
    /// no key: a mail source copies; items all on the destination's file system (by the mount
    /// table) move, others copy; a source that does not allow that operation gets a copy in
    /// place of a move, and a refusal in place of a copy. An empty list is refused. GUI thread.
    static std::optional<FileDropOperation> resolve(const QList<QUrl> &urls, const QUrl &destination,
                                                    Qt::KeyboardModifiers keys, Qt::DropActions allowed);

    static constexpr char kSpringingEnabledKey[] = "Wrenfold.springing.enabled";
    static constexpr char kSpringingDelayKey[] = "Wrenfold.springing.delay";

    /// Whether a folder hovered during a drag opens by itself: the stored bool, true when
    /// absent or not a bool. Reads the defaults on every call. GUI thread.
    static bool springLoadingEnabled();

    /// Seconds a drag must hover a folder before it opens: the stored double clamped to 0.1–3.0,
    /// 0.5 when absent, not a number or not finite. GUI thread.
    static double springLoadingDelay();
};

} // namespace wf
