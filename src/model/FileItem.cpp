/*
 * Builds, classifies, compares, hashes and serialises the items of a file listing. Equality,
 * qHash() and the two JSON methods each spell out the fields by hand, so a new field has to be
 * added to all four. Equality and hash also have to treat a field the same way: text compared with
 * textEquals() is hashed with textHash(), and an absent value is kept apart from an empty one.
 * toJson() and fromJson() are tied together by their key strings.
 */
#include "FileItem.h"

#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "platform/TextEquality.h"

namespace wf {

namespace ContentTypes = platform::ContentTypes;
using platform::textEquals;
using platform::textHash;

QList<QUrl> FileItem::urls(const QList<FileItem> &items)
{
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const FileItem &item : items)
        urls.append(item.url);
    return urls;
}

// Fills in an item from the URL alone, guessing folder or file by the name: "Documents" has no
// extension and becomes a folder, "notes.txt" becomes a file whose type is looked up by name.
FileItem FileItem::placeholderFor(const QUrl &url)
{
    FileItem item;
    item.url = url;
    item.name = platform::displayText(platform::lastPathComponent(platform::urlPath(url)));
    const QStringView extension = ContentTypes::pathExtension(item.name);
    item.isDirectory = extension.isEmpty();
    // The clock is read once so that the three dates are identical.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item.modifiedDate = now;
    item.createdDate = now;
    item.dateAdded = now;
    item.utType = item.isDirectory ? std::optional<QString>(ContentTypes::folder)
                                   : ContentTypes::typeForFileName(item.name);
    return item;
}

// The first test that accepts the type decides, so the order matters: a type that counts as both
// source code and plain text is code. A folder is settled before its type is looked at, and an
// item without a type is `other`.
FileItem::Kind FileItem::kind() const
{
    if (isDirectory)
        return Kind::folder;
    if (!utType)
        return Kind::other;
    const QString &type = *utType;
    if (ContentTypes::isImage(type))
        return Kind::image;
    if (ContentTypes::isMovie(type))
        return Kind::video;
    if (ContentTypes::isAudio(type))
        return Kind::audio;
    if (ContentTypes::isPDF(type))
        return Kind::pdf;
    if (ContentTypes::isSourceCode(type))
        return Kind::code;
    if (ContentTypes::isArchive(type))
        return Kind::archive;
    if (ContentTypes::isPlainText(type))
        return Kind::text;
    return Kind::other;
}

QString FileItem::displayName() const
{
    // An unknown flag compares unequal to true, so the extension is cut only when it is known to
    // be hidden.
    if (hasHiddenExtension != true)
        return name;
    return ContentTypes::deletingPathExtension(name).toString();
}

namespace {

// Compare and hash the boxed texts in place: equality runs over every item of a reloaded folder.
template<typename T>
bool boxedTextEquals(const Boxed<T> &a, const Boxed<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Presence is equal by now, so an empty `a` means that both are empty, and the dereference is
    // reached only when both hold a value.
    return !a || textEquals(*a, *b);
}

template<typename T>
size_t boxedTextHash(const Boxed<T> &text)
{
    // As textHash() of an optional: absent and "" differ.
    QtPrivate::QHashCombine combine;
    const size_t seed = combine(size_t(0), text.has_value());
    return text ? combine(seed, textHash(*text)) : seed;
}

} // namespace

// Each field compared here is also hashed in qHash(). A field hashed there but ignored here would
// let equal items land in different hash buckets.
bool operator==(const FileItem &a, const FileItem &b)
{
    return a.url == b.url && textEquals(a.name, b.name) && a.isDirectory == b.isDirectory && a.size == b.size
        && a.modifiedDate == b.modifiedDate && a.createdDate == b.createdDate && a.dateAdded == b.dateAdded
        && a.lastOpenedDate == b.lastOpenedDate && boxedTextEquals(a.utType, b.utType) && a.isHidden == b.isHidden
        && a.isSymlink == b.isSymlink && boxedTextEquals(a.tagNames, b.tagNames)
        && a.hasHiddenExtension == b.hasHiddenExtension && a.isLocked == b.isLocked
        && a.isCloudEvicted == b.isCloudEvicted && a.cloudSync == b.cloudSync && a.posixMode == b.posixMode
        && boxedTextEquals(a.owner, b.owner) && boxedTextEquals(a.group, b.group) && a.mail == b.mail;
}

namespace {

// Optionals hash their presence too, so that empty and false (or 0) differ.
template<typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? combine(seed, *value) : seed;
}

// Dates hash by their instant because QDateTime equality compares instants: 12:00 UTC and 14:00 at
// UTC+2 are equal and must hash alike. Being no template, this overload is preferred over the one
// above for dates.
size_t hashOptional(const std::optional<QDateTime> &value, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? combine(seed, value->toMSecsSinceEpoch()) : seed;
}

} // namespace

// Each step feeds the seed so far into the next, so position counts: an item that is only hidden
// and one that is only a symbolic link combine the same two values in a different order.
size_t qHash(const FileItem &item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.url);
    seed = combine(seed, textHash(item.name));
    seed = combine(seed, item.isDirectory);
    seed = hashOptional(item.size, seed);
    seed = hashOptional(item.modifiedDate, seed);
    seed = hashOptional(item.createdDate, seed);
    seed = hashOptional(item.dateAdded, seed);
    // optional() hands over a std::optional, which the hashOptional() overloads need in order to
    // match.
    seed = hashOptional(item.lastOpenedDate.optional(), seed);
    seed = combine(seed, boxedTextHash(item.utType));
    seed = combine(seed, item.isHidden);
    seed = combine(seed, item.isSymlink);
    seed = combine(seed, boxedTextHash(item.tagNames));
    seed = hashOptional(item.hasHiddenExtension, seed);
    seed = hashOptional(item.isLocked, seed);
    seed = hashOptional(item.isCloudEvicted, seed);
    seed = hashOptional(item.cloudSync, seed);
    seed = hashOptional(item.posixMode.optional(), seed);
    seed = combine(seed, boxedTextHash(item.owner));
    seed = combine(seed, boxedTextHash(item.group));
    return hashOptional(item.mail.value(), seed);
}

QJsonObject FileItem::toJson() const
{
    return JsonObjectWriter()
        .put("url", url.toUrl())
        .put("name", name)
        .put("isDirectory", isDirectory)
        .put("size", size)
        .put("modifiedDate", modifiedDate)
        .put("createdDate", createdDate)
        .put("dateAdded", dateAdded)
        .put("lastOpenedDate", lastOpenedDate)
        .put("utType", utType)
        .put("isHidden", isHidden)
        .put("isSymlink", isSymlink)
        .put("tagNames", tagNames)
        .put("hasHiddenExtension", hasHiddenExtension)
        .put("isLocked", isLocked)
        .put("isCloudEvicted", isCloudEvicted)
        .put("cloudSync", cloudSync)
        .put("posixMode", posixMode)
        .put("owner", owner)
        .put("group", group)
        .put("mail", mail.value())
        .object();
}

// The five required keys are the URL, the name and the three plain flags; the others may be
// absent, which leaves the item's default in place. The results of the single reads are not
// checked here, so finish() has to come last to give the outcome.
Decoded<FileItem> FileItem::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    FileItem item;
    // Read into a plain QUrl first, since the item keeps its URL in another form, which toJson()
    // converts back with toUrl().
    QUrl url;
    in.required("url", url);
    item.url = std::move(url);
    in.required("name", item.name);
    in.required("isDirectory", item.isDirectory);
    in.optional("size", item.size);
    in.optional("modifiedDate", item.modifiedDate);
    in.optional("createdDate", item.createdDate);
    in.optional("dateAdded", item.dateAdded);
    in.optional("lastOpenedDate", item.lastOpenedDate);
    in.optional("utType", item.utType);
    in.required("isHidden", item.isHidden);
    in.required("isSymlink", item.isSymlink);
    in.optional("tagNames", item.tagNames);
    in.optional("hasHiddenExtension", item.hasHiddenExtension);
    in.optional("isLocked", item.isLocked);
    in.optional("isCloudEvicted", item.isCloudEvicted);
    in.optional("cloudSync", item.cloudSync);
    in.optional("posixMode", item.posixMode);
    in.optional("owner", item.owner);
    in.optional("group", item.group);
    // As with the URL, the mail details are read into a local optional and then moved into the
    // item's own holder.
    std::optional<MailAttachmentInfo> mail;
    in.optional("mail", mail);
    item.mail = std::move(mail);
    return in.finish(std::move(item));
}

} // namespace wf
