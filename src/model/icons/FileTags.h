#pragma once

#include "model/ActivityItem.h"
#include "model/TagColor.h"
#include "platform/PosixError.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QLatin1StringView>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// Posted on the notification bus after an item's tags were written, with the item's file URL
/// as the object. Panes, the compact info bar and the gallery's info panel observe it.
inline constexpr QLatin1StringView kFileTagsDidChange{"Wrenfold.fileTagsDidChange"};

/// Finder tags of files and folders: the "user.xdg.tags" attribute of the item itself (a
/// link's own attribute, never its target's, just as the folder listing reads them), the
/// seven colour tags among them, and tag changes recorded in the activity history.
///
/// A tag another program stored in an encoding other than UTF-8 is shown with U+FFFD for the
/// bytes that do not decode; every write puts the stored tags it keeps back byte for byte, and
/// the activity history keeps the stored bytes, so an undo restores them exactly.
///
/// Nothing is cached: every call reads or writes the disk, synchronously, in the caller's
/// context (the GUI thread in practice; keep it off remote mounts there). Writers follow the
/// tag write protocol of writeTagNames(): write, drop the cached icon, post
/// kFileTagsDidChange with the URL.
class FileTags
{
public:
    using TagColor = wf::TagColor;

    /// The tag name a colour is written as ("Red") and matched by, ignoring case.
    static QString tagName(TagColor color);

    /// The item's tags in stored order; empty when it has none, they cannot be read, or the
    /// URL is not a file URL. Reads at the URL's path, never through the caller's URL object.
    static QStringList tagNames(const QUrl &url);

    /// The item's tags as stored, byte for byte; empty as for tagNames().
    static QByteArrayList storedTags(const QUrl &url);

    /// Replaces the item's tags; an empty list removes them. A name that a stored tag is shown
    /// as keeps that tag's bytes. A refused write (a link, a file system without user
    /// attributes, no permission, a name holding ",") beeps and is otherwise ignored: the
    /// caller goes on.
    static void setTagNames(const QStringList &names, const QUrl &url);
    /// The write of setTagNames() without the beep, answering the system's refusal, for a
    /// caller that reports it itself.
    static std::expected<void, platform::PosixError> trySetTagNames(const QStringList &names, const QUrl &url);

    /// The tag write protocol: setTagNames(), then FileIcons::invalidate(), then
    /// kFileTagsDidChange posted with `url`, the last two even after a refused write.
    static void writeTagNames(const QStringList &names, const QUrl &url);
    /// The tag write protocol for tags given as stored bytes (an undo), written as given.
    static void writeStoredTags(const QByteArrayList &tags, const QUrl &url);

    /// Runs `change` once and records in the activity history one `tags` entry for the
    /// items whose tags it changed (a reordering counts; the stored bytes are compared).
    /// Nothing is recorded for unchanged items, and no entry when none changed.
    static void editTags(const QList<QUrl> &urls, const std::function<void()> &change);

    /// Records the items an edit changed as one `tags` entry of the activity history; called
    /// by editTags() with every edit's items (none when nothing changed). The activity log
    /// installs it at start (ActivityLog::installFileModelHooks()); until then edits are not
    /// recorded, so the file model works without the history.
    using ChangeRecorder = std::function<void(const QList<ActivityItem> &changed)>;
    static void setChangeRecorder(ChangeRecorder recorder);

    /// For each item on its own: removes every tag matching the colour's name (ignoring
    /// case) when there is one, else appends the colour's name; then the write protocol.
    static void toggleColorTag(TagColor color, const QList<QUrl> &urls);
    /// Puts the colour's name on every item of `urls` that lacks it (`on`), or takes every tag
    /// matching it (ignoring case) off every item that has one; items already so are not
    /// written. Then the write protocol for each item written. One state for all, unlike
    /// toggleColorTag(): a mixed selection ends up as the person chose.
    static void applyColorTag(TagColor color, bool on, const QList<QUrl> &urls);

    /// The colours whose names are among the item's tags, ignoring case.
    static QSet<TagColor> colorTags(const QUrl &url);

    /// Makes `color` the item's only colour tag, or removes every colour tag for none, one
    /// toggle (write, invalidation and notification) per colour removed or added. Tags that
    /// are not colours stay.
    static void setColorTag(std::optional<TagColor> color, const QUrl &url);

    /// Tag lists as an activity item keeps them: the names joined by line feeds.
    static QString joinTagLines(const QStringList &names);
    /// The names of a joined list; empty text gives no names.
    static QStringList splitTagLines(const QString &lines);
};

} // namespace wf
