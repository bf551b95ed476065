#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtCore/qnamespace.h>

#include <functional>
#include <optional>

namespace wf {

/// Dropping files onto a folder: whether the drop moves or copies them, and the spring-loading
/// settings that drop targets read while a drag hovers over a folder. Holds no state: every
/// answer comes from the arguments, the keys held, the mount table and the settings.
///
/// The keys are the Linux desktop's: Shift alone forces a move, Ctrl alone a copy. Shift,
/// Ctrl, Alt and Meta count; any other modifier (the keypad's) does not. A source in the mail
/// storage is always copied, whatever the keys say.
struct FileDropOperation {
    enum Value { move, copy };

    Value value = move;

    constexpr FileDropOperation() = default;
    constexpr FileDropOperation(Value operation)
        : value(operation)
    {
    }
    constexpr operator Value() const { return value; }

    /// For a drop that comes without a source's allowed actions (a tab, a sidebar row), with
    /// the keys held now: a mail source copies; Shift alone moves; any other combination of the
    /// counted keys copies; no key moves when the drop is on one volume and copies otherwise,
    /// an empty list included. GUI thread.
    static FileDropOperation resolve(const QList<QUrl> &urls, const QUrl &destination);
    static FileDropOperation resolve(const QList<QUrl> &urls, const QUrl &destination, Qt::KeyboardModifiers keys);

    /// For a drop from a source that allows `allowed` (a move counts as allowed with
    /// Qt::MoveAction), with the keys held now; none when the drop is refused. First rule that
    /// holds:
    /// 1. a mail source: copy when allowed, else none;
    /// 2. Shift alone: move when allowed, else none;
    /// 3. Ctrl alone: copy when allowed, else none;
    /// 4. any other combination of the counted keys: none;
    /// 5. no key, one volume and move allowed: move;
    /// 6. otherwise copy when allowed, else move when allowed, else none.
    /// Views validate with it while dragging and decide with it at the drop, so the cursor shows
    /// what will happen. GUI thread.
    static std::optional<FileDropOperation> resolve(const QList<QUrl> &urls, const QUrl &destination,
                                                    Qt::DropActions allowed);
    static std::optional<FileDropOperation> resolve(const QList<QUrl> &urls, const QUrl &destination,
                                                    Qt::KeyboardModifiers keys, Qt::DropActions allowed);

    /// Whether a drop is on one volume: the list is not empty and every URL's
    /// FileOperations::volumeIdentifier() equals the destination's, two unreadable identifiers
    /// counting as equal and an unreadable one never equal to a readable one. Reads the mount
    /// table only, never the paths. Stops at the first URL on another volume. Any thread.
    static bool isSameVolume(const QList<QUrl> &urls, const QUrl &destination);

    /// Reads the keyboard modifiers held at the moment of the call.
    using KeyReader = std::function<Qt::KeyboardModifiers()>;
    /// Replaces how the keys held now are read (tests); an empty reader goes back to
    /// QGuiApplication::queryKeyboardModifiers(). GUI thread.
    static void setKeyReader(KeyReader reader);
    /// The keys held now, through the reader in force. GUI thread.
    static Qt::KeyboardModifiers currentKeys();

    static constexpr char kSpringingEnabledKey[] = "Wrenfold.springing.enabled";
    static constexpr char kSpringingDelayKey[] = "Wrenfold.springing.delay";

    /// Whether a folder hovered during a drag opens by itself: false only when the setting is
    /// a false bool. Reads the settings on every call; callers arm their own timers. GUI thread.
    static bool springLoadingEnabled();

    /// Seconds a drag must hover a folder before it opens: the stored number clamped to
    /// 0.1–3.0, 0.5 when absent, not a number or not finite. Reads the settings on every call.
    /// GUI thread.
    static double springLoadingDelay();
};

} // namespace wf
