/*
 * Reads and writes the tags kept in an extended attribute of the item itself, either as names or
 * as the exact stored bytes. Operations that touch an item first turn its URL into a native path;
 * without one, a read gives no tags and a write is refused with EINVAL. The colour functions build
 * on this as read, change the list, then writeTagNames(), which also refreshes the icon and
 * notifies. editTags() wraps any such change, compares the bytes on both sides of it and hands the
 * differences to the recorder, the one piece of process-wide state here.
 */
#include "model/icons/FileTags.h"

#include "model/icons/FileIcons.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/TagAttribute.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <expected>

namespace wf {

WF_DEFINE_LOG(lcTags, "tags")

namespace {

/// The kernel's bytes for a file URL's path; none for other URLs and unactionable names.
std::optional<QByteArray> nativePathOf(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path ? platform::nativePath(*path) : std::nullopt;
}

/// Beeps for a refused write; the caller goes on.
void reportRefusal(const std::expected<void, int> &written, const QUrl &url)
{
    if (written)
        return;
    qCDebug(lcTags).noquote() << "tags not written to" << url.toString() << ":" << std::strerror(written.error());
    platform::beep();
}

/// The rest of the tag write protocol, after a write or a refusal alike.
void tagsWritten(const QUrl &url)
{
    // The icon goes first, so an observer that asks for it on hearing the notification cannot be
    // given the one cached before the write.
    FileIcons::invalidate(url);
    platform::NotificationCenter::shared().post(QString(kFileTagsDidChange), QVariant::fromValue(url));
}

FileTags::ChangeRecorder &changeRecorder()
{
    static FileTags::ChangeRecorder recorder;
    return recorder;
}

bool isColorName(const QString &tag, FileTags::TagColor color)
{
    // The whole name has to match: "red" and "RED" count as Red, "Dark Red" does not.
    return tag.compare(FileTags::tagName(color), Qt::CaseInsensitive) == 0;
}

} // namespace

QString FileTags::tagName(TagColor color)
{
    switch (color) {
    case TagColor::red: return QStringLiteral("Red");
    case TagColor::orange: return QStringLiteral("Orange");
    case TagColor::yellow: return QStringLiteral("Yellow");
    case TagColor::green: return QStringLiteral("Green");
    case TagColor::blue: return QStringLiteral("Blue");
    case TagColor::purple: return QStringLiteral("Purple");
    case TagColor::gray: return QStringLiteral("Gray");
    }
    return {};
}

QStringList FileTags::tagNames(const QUrl &url)
{
    const std::optional<QByteArray> path = nativePathOf(url);
    return path ? platform::TagAttribute::read(*path) : QStringList();
}

QByteArrayList FileTags::storedTags(const QUrl &url)
{
    const std::optional<QByteArray> path = nativePathOf(url);
    return path ? platform::TagAttribute::readPieces(*path) : QByteArrayList();
}

void FileTags::setTagNames(const QStringList &names, const QUrl &url)
{
    const std::optional<QByteArray> path = nativePathOf(url);
    reportRefusal(path ? platform::TagAttribute::write(*path, names) : std::unexpected(EINVAL), url);
}

std::expected<void, platform::PosixError> FileTags::trySetTagNames(const QStringList &names, const QUrl &url)
{
    // Unlike writeTagNames(), this neither drops the cached icon nor posts the notification; a
    // caller that wants them does both itself.
    const std::optional<QByteArray> path = nativePathOf(url);
    const std::expected<void, int> written = path ? platform::TagAttribute::write(*path, names) : std::unexpected(EINVAL);
    if (!written)
        return std::unexpected(platform::PosixError::fromErrno(written.error()));
    return {};
}

void FileTags::writeTagNames(const QStringList &names, const QUrl &url)
{
    setTagNames(names, url);
    tagsWritten(url);
}

void FileTags::writeStoredTags(const QByteArrayList &tags, const QUrl &url)
{
    const std::optional<QByteArray> path = nativePathOf(url);
    reportRefusal(path ? platform::TagAttribute::writePieces(*path, tags) : std::unexpected(EINVAL), url);
    tagsWritten(url);
}

void FileTags::editTags(const QList<QUrl> &urls, const std::function<void()> &change)
{
    // before[i] belongs to urls[i], so the list must stay the same while `change` runs. The tag
    // writes must also be finished when `change` returns, since later ones fall outside the
    // comparison.
    QList<QByteArrayList> before;
    before.reserve(urls.size());
    for (const QUrl &url : urls)
        before.append(storedTags(url));

    change();

    QList<ActivityItem> changed;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        // A URL listed twice gives two equal items, because both snapshots are taken around the
        // whole change.
        const QByteArrayList after = storedTags(urls.at(i));
        if (after == before.at(i))
            continue;
        // A URL without a local path reads as empty both times and was skipped above, so the empty
        // fallback does not produce an item.
        const QString path = platform::localPath(urls.at(i)).value_or(QString());
        ActivityItem item;
        item.name = platform::displayText(platform::lastPathComponent(path));
        item.to = path;
        item.before = joinTagLines(platform::TagAttribute::names(before.at(i)));
        item.after = joinTagLines(platform::TagAttribute::names(after));
        item.beforeBytes = before.at(i);
        item.afterBytes = after;
        changed.append(std::move(item));
    }
    if (const ChangeRecorder &record = changeRecorder())
        record(changed);
}

void FileTags::setChangeRecorder(ChangeRecorder recorder)
{
    changeRecorder() = std::move(recorder);
}

void FileTags::toggleColorTag(TagColor color, const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        QStringList names = tagNames(url);
        // Every spelling goes at once: "red", "Work", "RED" becomes "Work", and toggling again
        // gives "Work", "Red".
        const qsizetype removed = names.removeIf([color](const QString &tag) { return isColorName(tag, color); });
        if (removed == 0)
            names.append(tagName(color));
        writeTagNames(names, url);
    }
}

void FileTags::applyColorTag(TagColor color, bool on, const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        QStringList names = tagNames(url);
        const bool has = std::ranges::any_of(names, [color](const QString &tag) { return isColorName(tag, color); });
        // Skipping here spares unchanged items the write, the icon invalidation and the
        // notification.
        if (has == on)
            continue;
        if (on)
            names.append(tagName(color));
        else
            names.removeIf([color](const QString &tag) { return isColorName(tag, color); });
        writeTagNames(names, url);
    }
}

QSet<FileTags::TagColor> FileTags::colorTags(const QUrl &url)
{
    const QStringList names = tagNames(url);
    QSet<TagColor> colors;
    for (const TagColor color : allCases<TagColor>()) {
        if (std::any_of(names.cbegin(), names.cend(), [color](const QString &tag) { return isColorName(tag, color); }))
            colors.insert(color);
    }
    return colors;
}

void FileTags::setColorTag(std::optional<TagColor> color, const QUrl &url)
{
    // Taken once before any write. Toggling is only right as "remove" or "add" because this set
    // tells which of the two it will be.
    const QSet<TagColor> present = colorTags(url);
    // In the colours' own order, so the writes happen in a predictable sequence.
    for (const TagColor other : allCases<TagColor>()) {
        // An empty `color` differs from every colour, so all present ones are removed. With Red
        // and Blue present and Blue asked for, only Red is toggled; with Green asked for, Red and
        // Blue go and Green is added below, three writes in all.
        if (present.contains(other) && other != color)
            toggleColorTag(other, {url});
    }
    if (!color || present.contains(*color))
        return;
    toggleColorTag(*color, {url});
}

QString FileTags::joinTagLines(const QStringList &names)
{
    // Joining and splitting give back the same list only for names that are not empty and hold no
    // line feed.
    return names.join(u'\n');
}

QStringList FileTags::splitTagLines(const QString &lines)
{
    return lines.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace wf
