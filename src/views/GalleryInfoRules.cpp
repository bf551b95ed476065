#include "views/GalleryInfoRules.h"

#include "model/StoredRecord.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/icons/FileTags.h"
#include "model/locations/RemoteUrl.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/ListCellValues.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

namespace wf {

namespace {

constexpr TagColor kColors[] = {TagColor::red,  TagColor::orange, TagColor::yellow, TagColor::green,
                                TagColor::blue, TagColor::purple, TagColor::gray};

QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("GalleryInfo", text, comment);
}

bool isDictionaryOfStrings(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = value.toMap();
    return std::ranges::all_of(map, [](const QVariant &entry) { return entry.typeId() == QMetaType::QString; });
}

QVariantMap storedNotes()
{
    const QVariant stored = platform::DefaultsStore::shared().value(QString::fromLatin1(GalleryNotes::kKey));
    return isDictionaryOfStrings(stored) ? stored.toMap() : QVariantMap();
}

} // namespace

QString GalleryInfoRules::kindLabel(const FileItem &item)
{
    if (item.isDirectory)
        return tr("Folder", "Kind of a folder in the gallery's info panel");
    if (item.utType && !item.utType->isEmpty())
        return kindText(*item.utType);
    return unknownKindText();
}

GalleryInfoRules::Provenance GalleryInfoRules::provenance(const FileItem &item)
{
    if (!item.url.isLocalFile())
        return {Provenance::Kind::remote, bracketedHost(item.url) + QStringLiteral(" · ") + item.url.scheme().toUpper()};
    if (const std::optional<QUrl> root = CloudProvidersService::domainRoot(item.url)) {
        const QString name = CloudProvidersService::displayName(QFileInfo(root->toLocalFile()).fileName(), false);
        return {Provenance::Kind::cloud,
                name.isEmpty() ? tr("Cloud", "Provenance of an item in a cloud folder without a provider name") : name};
    }
    return {Provenance::Kind::local, tr("Local", "Provenance of an item on this computer")};
}

QString GalleryInfoRules::whereText(const QString &folder, const QString &home)
{
    QString base = home;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty() || base == QStringLiteral("/"))
        return folder;
    if (folder == base)
        return QStringLiteral("~");
    if (folder.startsWith(base + u'/'))
        return u'~' + folder.mid(base.size());
    return folder;
}

namespace {

QString dateText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("—");
    const QLocale locale;
    return locale.toString(date->toLocalTime(), listDateFormat(locale));
}

} // namespace

QList<GalleryInfoRules::Row> GalleryInfoRules::informationRows(const FileItem &item, bool showMore, const Facts &facts)
{
    QList<Row> rows;
    const QString unknown = QStringLiteral("…");
    if (item.isDirectory) {
        rows.append({tr("Items", "Information row: how many items a folder holds"),
                     facts.folderItems ? QLocale().toString(*facts.folderItems) : unknown});
        rows.append({tr("Size", "Information row: size"), facts.folderBytes ? platform::formattedByteCount(*facts.folderBytes) : unknown});
    } else if (item.size) {
        rows.append({tr("Size", "Information row: size"), platform::formattedByteCount(*item.size)});
    }
    rows.append({tr("Created", "Information row: creation date"), dateText(item.createdDate)});
    rows.append({tr("Modified", "Information row: modification date"), dateText(item.modifiedDate)});
    if (facts.dimensions)
        rows.append({tr("Dimensions", "Information row: an image's pixel size"),
                     QStringLiteral("%1×%2").arg(facts.dimensions->width()).arg(facts.dimensions->height())});
    if (!showMore)
        return rows;
    rows.append({tr("Kind", "Information row: the item's kind"), kindLabel(item)});
    if (facts.colorSpace)
        rows.append({tr("Color space", "Information row: an image's colour model"), *facts.colorSpace});
    if (facts.colorProfile)
        rows.append({tr("Color profile", "Information row: an image's ICC profile"), *facts.colorProfile});
    if (item.lastOpenedDate && item.lastOpenedDate->isValid())
        rows.append({tr("Last opened", "Information row: when the item was last opened"), dateText(*item.lastOpenedDate)});
    const QString parent = item.url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).path();
    rows.append({tr("Where", "Information row: the folder holding the item"),
                 item.url.isLocalFile() ? whereText(parent, facts.home) : parent});
    return rows;
}

QList<GalleryInfoRules::Row> GalleryInfoRules::originRows(const FileItem &item)
{
    QString connection = bracketedHost(item.url);
    if (connection.isEmpty())
        connection = item.url.scheme().toUpper();
    if (connection.isEmpty())
        connection = QStringLiteral("—");
    return {{tr("Connection", "Origin row: the server an item is on"), connection},
            {tr("Path", "Origin row: the item's path on its server"), item.url.path()}};
}

GalleryInfoRules::SyncNote GalleryInfoRules::syncNote(const FileItem &item)
{
    if (item.isCloudEvicted.value_or(false))
        return SyncNote::inCloud;
    if (!item.url.isLocalFile())
        return SyncNote::remoteCopy;
    return SyncNote::none;
}

QString GalleryInfoRules::syncText(SyncNote note)
{
    switch (note) {
    case SyncNote::inCloud: return tr("In the cloud — not downloaded", "Sync strip of a cloud item not on this computer");
    case SyncNote::remoteCopy: return tr("Remote file — cached local copy, synced", "Sync strip of an item on a server");
    case SyncNote::none: break;
    }
    return {};
}

QSet<TagColor> GalleryInfoRules::selectedColors(const QStringList &names)
{
    QSet<TagColor> selected;
    for (const TagColor color : kColors)
        if (std::ranges::any_of(names, [&](const QString &name) {
                return name.compare(FileTags::tagName(color), Qt::CaseInsensitive) == 0;
            }))
            selected.insert(color);
    return selected;
}

QStringList GalleryInfoRules::toggled(QStringList names, TagColor color)
{
    const QString tag = FileTags::tagName(color);
    for (qsizetype at = 0; at < names.size(); ++at)
        if (names[at].compare(tag, Qt::CaseInsensitive) == 0) {
            names.removeAt(at);
            return names;
        }
    names.append(tag);
    return names;
}

QString GalleryNotes::note(const QString &path)
{
    return storedNotes().value(platform::canonicalPath(path)).toString();
}

void GalleryNotes::setNote(const QString &path, const QString &text)
{
    QVariantMap notes = storedNotes();
    const QString key = platform::canonicalPath(path);
    if (text.trimmed().isEmpty())
        notes.remove(key);
    else
        notes.insert(key, text);
    storedRecord::writeValue(platform::DefaultsStore::shared(), QString::fromLatin1(kKey), notes, isDictionaryOfStrings);
}

} // namespace wf
