#include "model/ItemURL.h"

#include "platform/Paths.h"

#include <QtCore/QHashFunctions>

namespace wf {

ItemURL::ItemURL(QExplicitlySharedDataPointer<const Folder> folder, QString name)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
{
}

QUrl ItemURL::toUrl() const
{
    if (!m_folder)
        return m_url;
    return platform::fileUrl(platform::appendingPathComponent(m_folder->path, m_name));
}

QString ItemURL::scheme() const
{
    return m_folder ? QStringLiteral("file") : m_url.scheme();
}

bool operator==(const ItemURL &a, const ItemURL &b)
{
    if (a.m_folder && b.m_folder) {
        // A name holds no "/": the folder and the name are the path's only split, and equal
        // paths are equal URLs.
        return a.m_name == b.m_name && (a.m_folder == b.m_folder || a.m_folder->path == b.m_folder->path);
    }
    if (!a.m_folder && !b.m_folder)
        return a.m_url == b.m_url;
    return a.toUrl() == b.toUrl();
}

void ItemURLFilter::addNameOf(const QUrl &url)
{
    // The name as the disk spelled it, as a listing keeps it: a record of a local folder can
    // only be a local URL.
    if (const std::optional<QString> path = platform::localPath(url))
        m_names.insert(platform::lastPathComponent(*path));
}

size_t qHash(const ItemURL &url, size_t seed)
{
    return qHash(url.toUrl(), seed);
}

} // namespace wf
