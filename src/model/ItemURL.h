#pragma once

#include <QtCore/QSet>
#include <QtCore/QSharedData>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The URL of a FileItem. A record read from a local folder keeps its folder, shared by every
/// record of that listing, and its own name instead of a whole URL: a QUrl costs every record
/// a private copy of the full path and about two hundred bytes more, which a folder of a
/// hundred thousand files would pay a hundred thousand times. Every other record keeps its
/// URL as it is.
///
/// Reads as a QUrl: it converts to one, compares with one, and answers the QUrl questions
/// records are asked. The QUrl of a record kept by folder and name is made on each conversion
/// (a string and a QUrl built); comparing two such records of one folder builds nothing.
/// Copies share what they hold. Any thread, as the records holding it.
class ItemURL
{
public:
    /// A listed folder as its records share it: its canonical local path.
    struct Folder : QSharedData {
        explicit Folder(QString folderPath)
            : path(std::move(folderPath))
        {
        }
        QString path;
    };

    ItemURL() = default;
    ItemURL(const QUrl &url) // NOLINT(google-explicit-constructor): assigned as a QUrl everywhere
        : m_url(url)
    {
    }
    ItemURL(QUrl &&url) // NOLINT(google-explicit-constructor)
        : m_url(std::move(url))
    {
    }
    /// The entry `name` (as read from the disk, with the bytes that are not UTF-8 kept as
    /// platform::pathFromNative() keeps them) of `folder`. The name holds no "/" and is not
    /// "." or "..".
    ItemURL(QExplicitlySharedDataPointer<const Folder> folder, QString name);

    /// The URL itself. Builds it for a record kept by folder and name.
    QUrl toUrl() const;
    operator QUrl() const { return toUrl(); } // NOLINT(google-explicit-constructor)

    /// Whether the URL is kept as its folder and name.
    bool isInFolder() const { return bool(m_folder); }

    // The QUrl questions, answered without building the URL where the answer is known.
    bool isEmpty() const { return !m_folder && m_url.isEmpty(); }
    bool isValid() const { return m_folder || m_url.isValid(); }
    bool isLocalFile() const { return m_folder || m_url.isLocalFile(); }
    QString scheme() const;
    QString host(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const { return toUrl().host(options); }
    QString path(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const { return toUrl().path(options); }
    QString fileName(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const
    {
        return toUrl().fileName(options);
    }
    QString toLocalFile() const { return toUrl().toLocalFile(); }
    QString toString(QUrl::FormattingOptions options = QUrl::FormattingOptions(QUrl::PrettyDecoded)) const
    {
        return toUrl().toString(options);
    }
    QString toDisplayString(QUrl::FormattingOptions options = QUrl::FormattingOptions(QUrl::PrettyDecoded)) const
    {
        return toUrl().toDisplayString(options);
    }
    QByteArray toEncoded(QUrl::FormattingOptions options = QUrl::FullyEncoded) const { return toUrl().toEncoded(options); }
    QUrl adjusted(QUrl::FormattingOptions options) const { return toUrl().adjusted(options); }

    friend bool operator==(const ItemURL &a, const ItemURL &b);
    friend bool operator==(const ItemURL &a, const QUrl &b) { return a.m_folder ? a.toUrl() == b : a.m_url == b; }
    friend bool operator<(const ItemURL &a, const ItemURL &b) { return a.toUrl() < b.toUrl(); }
    friend bool operator<(const ItemURL &a, const QUrl &b) { return a.toUrl() < b; }
    friend bool operator<(const QUrl &a, const ItemURL &b) { return a < b.toUrl(); }

private:
    friend class ItemURLFilter;

    QUrl m_url; ///< the whole URL; empty while kept by folder and name
    QExplicitlySharedDataPointer<const Folder> m_folder;
    QString m_name;
};

/// A first test of records' URLs against some URLs, for scans over a whole listing: a record
/// kept by folder and name can be one of them only when one of them ends in its name, which is
/// told without building its URL. A record kept whole always passes. The names are read once,
/// when the filter is made.
class ItemURLFilter
{
public:
    template<typename URLs>
    explicit ItemURLFilter(const URLs &urls)
    {
        m_names.reserve(qsizetype(urls.size()));
        for (const QUrl &url : urls)
            addNameOf(url);
    }

    /// False only when `url` is none of the filter's URLs.
    bool mayBeAmong(const ItemURL &url) const { return !url.m_folder || m_names.contains(url.m_name); }

private:
    void addNameOf(const QUrl &url);
    QSet<QString> m_names;
};

/// Membership of records' URLs in a set of URLs, for scans over a whole listing: the set is
/// asked (and a record's URL built) only for the records ItemURLFilter lets through.
class ItemURLSet
{
public:
    explicit ItemURLSet(const QSet<QUrl> &urls)
        : m_urls(urls)
        , m_filter(urls)
    {
    }
    bool contains(const ItemURL &url) const { return m_filter.mayBeAmong(url) && m_urls.contains(url.toUrl()); }
    bool isEmpty() const { return m_urls.isEmpty(); }

private:
    QSet<QUrl> m_urls;
    ItemURLFilter m_filter;
};

/// Hashes as the URL itself, so that a record kept either way lands in the same bucket.
size_t qHash(const ItemURL &url, size_t seed = 0);

} // namespace wf
