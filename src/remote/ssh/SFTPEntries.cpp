#include "remote/ssh/SFTPEntries.h"

#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <QtCore/QDateTime>

namespace wf {

std::pair<std::optional<QString>, std::optional<QString>> sftpOwnerAndGroup(const SFTPAttributes &attributes)
{
    const QList<QByteArray> words = [&] {
        QList<QByteArray> kept;
        for (const QByteArray &word : attributes.longName.split(' '))
            if (!word.isEmpty())
                kept.append(word);
        return kept;
    }();
    if (words.size() >= 4)
        return {platform::pathFromNative(words[2]), platform::pathFromNative(words[3])};
    const auto decimal = [](const std::optional<quint32> &id) { return id ? std::optional(QString::number(*id)) : std::nullopt; };
    return {decimal(attributes.uid), decimal(attributes.gid)};
}

SFTPItemBuilder::SFTPItemBuilder(const RemoteConnection &connection, QString folder)
    : m_folder(std::move(folder)), m_folderType(QString(platform::ContentTypes::folder))
{
    RemoteConnection root = connection;
    root.path.clear();
    m_base = root.url();
}

template <typename T>
Boxed<T> SFTPItemBuilder::shared(QHash<T, Boxed<T>> &boxes, const std::optional<T> &value)
{
    if (!value)
        return {};
    auto it = boxes.constFind(*value);
    if (it == boxes.cend())
        it = boxes.insert(*value, Boxed<T>(*value));
    return *it;
}

std::optional<FileItem> SFTPItemBuilder::item(const SFTPAttributes &entry)
{
    if (entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
        return std::nullopt;
    // A server's name goes into a path only when it names exactly one child of the folder.
    if (!platform::isSafeChildName(entry.name)) {
        ++m_unsafe;
        return std::nullopt;
    }
    FileItem item;
    QString path = platform::appendingPathComponent(m_folder, entry.name);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    QUrl url = m_base;
    platform::setUrlPath(url, path);
    item.url = std::move(url);
    item.name = entry.name;
    item.isDirectory = entry.isFolder();
    item.isSymlink = entry.isSymlink();
    item.isHidden = entry.name.startsWith(u'.');
    if (entry.size)
        item.size = qint64(*entry.size);
    if (entry.mtime)
        item.modifiedDate = QDateTime::fromSecsSinceEpoch(qint64(*entry.mtime));
    item.utType = item.isDirectory ? m_folderType : shared(m_types, platform::ContentTypes::typeForFileName(entry.name));
    item.posixMode = shared(m_modes, entry.permissions ? std::optional<qint64>(*entry.permissions) : std::nullopt);
    const auto [owner, group] = sftpOwnerAndGroup(entry);
    item.owner = shared(m_names, owner);
    item.group = shared(m_names, group);
    return item;
}

FileItem SFTPItemBuilder::asFolder(FileItem link) const
{
    link.isDirectory = true;
    link.utType = m_folderType;
    return link;
}

} // namespace wf
