#include "views/GalleryInfoRules.h"

#include "model/StoredRecord.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/icons/FileTags.h"
#include "model/locations/RemoteUrl.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/ListCellValues.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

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
    return tr("Document", "Kind of a file without a known type in the gallery's info panel");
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
