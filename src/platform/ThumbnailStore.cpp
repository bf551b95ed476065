#include "platform/ThumbnailStore.h"

#include "platform/FileSystemCalls.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <array>
#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

WF_DEFINE_LOG(lcThumbnailStore, "thumbnails.store")

constexpr std::array<ThumbnailStore::Folder, 4> kFolders{{
    {"normal", 128},
    {"large", 256},
    {"x-large", 512},
    {"xx-large", 1024},
}};

constexpr qint64 kStoredFileLimit = 32ll * 1024 * 1024;
constexpr int kReadAllocationLimitMiB = 128;

/// Makes each missing folder from `root` down to `path` with mode 0700; folders already there
/// keep their mode (they may be another program's).
bool makeFolders(const QString &root, const QString &path)
{
    QString at = root;
    const QStringList parts = (QStringLiteral("/") + path.mid(root.size())).split(u'/', Qt::SkipEmptyParts);
    const auto make = [](const QString &folder) {
        const std::optional<QByteArray> native = nativePath(folder);
        if (!native)
            return false;
        if (::mkdir(native->constData(), 0700) == 0 || errno == EEXIST)
            return true;
        return false;
    };
    // The root's own parents ($XDG_CACHE_HOME) may be missing on a fresh account.
    QString parent;
    for (const QString &part : root.split(u'/', Qt::SkipEmptyParts)) {
        parent += u'/' + part;
        if (!make(parent))
            return false;
    }
    for (const QString &part : parts) {
        at += u'/' + part;
        if (!make(at))
            return false;
    }
    return true;
}

quint32 bigEndian(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

/// The keys and texts of a PNG's tEXt, zTXt and iTXt chunks (compressed ones inflated, up to
/// 64 KiB). Malformed chunks end the walk. Pure.
QHash<QByteArray, QByteArray> pngTexts(const QByteArray &png)
{
    QHash<QByteArray, QByteArray> texts;
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return texts;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndian(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12))
            break;
        const QByteArray data = png.mid(at + 8, qsizetype(length));
        at += 12 + qsizetype(length);
        if (type == "IEND")
            break;
        const qsizetype nul = data.indexOf('\0');
        if (nul <= 0)
            continue;
        const QByteArray key = data.left(nul);
        const auto inflate = [](const QByteArray &compressed) {
            QByteArray sized("\x00\x01\x00\x00", 4); // qUncompress wants the size first: a guess
            return qUncompress(sized + compressed);
        };
        if (type == "tEXt") {
            texts.insert(key, data.mid(nul + 1));
        } else if (type == "zTXt" && data.size() > nul + 2) {
            texts.insert(key, inflate(data.mid(nul + 2)));
        } else if (type == "iTXt" && data.size() > nul + 3) {
            const bool compressed = data.at(nul + 1) != 0;
            const qsizetype language = data.indexOf('\0', nul + 3);
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated < 0)
                continue;
            const QByteArray text = data.mid(translated + 1);
            texts.insert(key, compressed ? inflate(text) : text);
        }
    }
    return texts;
}

struct StoredFile {
    QImage image;
    bool valid = false;
};

/// Reads a stored thumbnail when its keys say it is of this file version.
StoredFile readValid(const QString &path, const ThumbnailSubject &subject, bool decode)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return {};
    const std::optional<QByteArray> bytes = readRegularFile(*native, kStoredFileLimit);
    if (!bytes)
        return {};
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(kReadAllocationLimitMiB);
    if (!reader.canRead())
        return {};
    // Read the text chunks directly: Qt's reader splits its text keys at the first ":", which
    // leaves "Thumb" of every "Thumb::…" key.
    const QHash<QByteArray, QByteArray> texts = pngTexts(*bytes);
    if (texts.value("Thumb::URI") != subject.uri)
        return {};
    bool ok = false;
    const qint64 mtime = texts.value("Thumb::MTime").trimmed().toLongLong(&ok);
    if (!ok || mtime != subject.mtime)
        return {};
    const QByteArray size = texts.value("Thumb::Size").trimmed();
    if (!size.isEmpty() && size.toLongLong(&ok) != subject.size)
        return {};
    if (!decode)
        return {{}, true};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    return {image, true};
}

QImage fitted(const QImage &image, int pixels)
{
    if (image.width() <= pixels && image.height() <= pixels)
        return image;
    return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QString ThumbnailStore::defaultRoot()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cache.startsWith(u'/'))
        cache = qEnvironmentVariable("HOME") + QStringLiteral("/.cache");
    while (cache.size() > 1 && cache.endsWith(u'/'))
        cache.chop(1);
    return cache + QStringLiteral("/thumbnails");
}

ThumbnailStore::ThumbnailStore(QString root)
    : m_root(std::move(root))
{
}

std::optional<ThumbnailStore::Folder> ThumbnailStore::folderFor(int pixels)
{
    for (const Folder &folder : kFolders)
        if (pixels <= folder.box)
            return folder;
    return std::nullopt;
}

QString ThumbnailStore::fileName(const QByteArray &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
}

bool ThumbnailStore::holds(const QString &path) const
{
    return path == m_root || path.startsWith(m_root + u'/');
}

QString ThumbnailStore::filePath(const QString &folder, const QByteArray &uri) const
{
    return m_root + u'/' + folder + u'/' + fileName(uri);
}

QString ThumbnailStore::failureFolder()
{
    return QStringLiteral("fail/wrenfold-") + QStringLiteral(WF_VERSION);
}

std::optional<QImage> ThumbnailStore::read(const ThumbnailSubject &subject, int pixels) const
{
    const std::optional<Folder> wanted = folderFor(pixels);
    if (!wanted || subject.uri.isEmpty())
        return std::nullopt;
    for (const Folder &folder : kFolders) {
        if (folder.box < wanted->box)
            continue;
        StoredFile stored = readValid(filePath(QString::fromLatin1(folder.name), subject.uri), subject, true);
        if (stored.valid)
            return fitted(stored.image, pixels);
    }
    return std::nullopt;
}

bool ThumbnailStore::write(const ThumbnailSubject &subject, const QImage &image, int pixels) const
{
    const std::optional<Folder> folder = folderFor(pixels);
    if (!folder || image.isNull() || subject.uri.isEmpty())
        return false;
    return writePng(QString::fromLatin1(folder->name), subject, fitted(image, folder->box), true);
}

bool ThumbnailStore::hasFailure(const ThumbnailSubject &subject) const
{
    return !subject.uri.isEmpty() && readValid(filePath(failureFolder(), subject.uri), subject, false).valid;
}

bool ThumbnailStore::recordFailure(const ThumbnailSubject &subject) const
{
    if (subject.uri.isEmpty())
        return false;
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    return writePng(failureFolder(), subject, dot, false);
}

bool ThumbnailStore::writePng(const QString &folder, const ThumbnailSubject &subject, QImage image, bool full) const
{
    const QString dir = m_root + u'/' + folder;
    if (!makeFolders(m_root, dir)) {
        qCWarning(lcThumbnailStore) << "cannot make the thumbnail folder" << dir;
        return false;
    }
    image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(subject.uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(subject.mtime));
    if (full) {
        image.setText(QStringLiteral("Thumb::Size"), QString::number(subject.size));
        if (!subject.mimeType.isEmpty())
            image.setText(QStringLiteral("Thumb::Mimetype"), subject.mimeType);
    }
    image.setText(QStringLiteral("Software"), QStringLiteral("Wrenfold ") + QStringLiteral(WF_VERSION));

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            qCWarning(lcThumbnailStore) << "cannot encode a thumbnail:" << writer.errorString();
            return false;
        }
    }
    const QString target = dir + u'/' + fileName(subject.uri);
    // A private name of our own in the same folder, so that the rename replaces atomically and
    // another program never reads half a file.
    static std::atomic<quint64> counter{0};
    const QString temporary = target + QStringLiteral(".wrenfold-%1-%2").arg(::getpid()).arg(++counter);
    const std::optional<QByteArray> tmpNative = nativePath(temporary);
    const std::optional<QByteArray> targetNative = nativePath(target);
    if (!tmpNative || !targetNative)
        return false;
    const int fd = ::open(tmpNative->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcThumbnailStore) << "cannot create" << temporary << ::strerror(errno);
        return false;
    }
    qsizetype written = 0;
    while (written < png.size()) {
        const ssize_t n = ::write(fd, png.constData() + written, size_t(png.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool complete = written == png.size() && ::close(fd) == 0;
    if (!complete || ::rename(tmpNative->constData(), targetNative->constData()) != 0) {
        qCWarning(lcThumbnailStore) << "cannot write the thumbnail" << target << ::strerror(errno);
        if (!complete && written != png.size())
            ::close(fd);
        ::unlink(tmpNative->constData());
        return false;
    }
    return true;
}

} // namespace wf::platform
