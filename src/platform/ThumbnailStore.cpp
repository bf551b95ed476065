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

// Our own key beside the standard's: other programs pass over keys they do not know.
constexpr char kInodeKey[] = "X-Wrenfold::Inode";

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

void appendBigEndian(QByteArray &to, quint32 value)
{
    to.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

/// The CRC-32 a PNG chunk carries over its type and data (the polynomial zlib uses). Pure.
quint32 pngCrc(QByteArrayView bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> made{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ uchar(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

struct PngChunk {
    QByteArrayView type;
    QByteArrayView data;
    QByteArrayView whole; ///< length, type, data and CRC
};

struct PngChunks {
    QList<PngChunk> chunks;
    bool complete = false; ///< IEND was reached
};

/// The chunks of a PNG up to IEND (included), or up to the first malformed one. The views
/// point into `png`. Pure.
PngChunks pngChunks(const QByteArray &png)
{
    PngChunks read;
    if (!png.startsWith(kPngSignature))
        return read;
    qsizetype at = kPngSignature.size();
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndian(png.constData() + at);
        if (length > quint32(png.size() - at - 12))
            break;
        const QByteArrayView whole(png.constData() + at, 12 + qsizetype(length));
        read.chunks.append({whole.sliced(4, 4), whole.sliced(8, length), whole});
        at += whole.size();
        if (read.chunks.back().type == "IEND") {
            read.complete = true;
            break;
        }
    }
    return read;
}

bool isTextChunk(const PngChunk &chunk)
{
    return chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt";
}

/// The keys and texts of a PNG's tEXt, zTXt and iTXt chunks (compressed ones inflated, up to
/// 64 KiB): Wrenfold wrote zTXt for long texts before, and other programs may. Malformed chunks
/// end the walk. Pure.
QHash<QByteArray, QByteArray> pngTexts(const QByteArray &png)
{
    QHash<QByteArray, QByteArray> texts;
    for (const PngChunk &chunk : pngChunks(png).chunks) {
        if (!isTextChunk(chunk))
            continue;
        const QByteArray data = chunk.data.toByteArray();
        const qsizetype nul = data.indexOf('\0');
        if (nul <= 0)
            continue;
        const QByteArray key = data.left(nul);
        const auto inflate = [](const QByteArray &compressed) {
            QByteArray sized("\x00\x01\x00\x00", 4); // qUncompress wants the size first: a guess
            return qUncompress(sized + compressed);
        };
        if (chunk.type == "tEXt") {
            texts.insert(key, data.mid(nul + 1));
        } else if (chunk.type == "zTXt" && data.size() > nul + 2) {
            texts.insert(key, inflate(data.mid(nul + 2)));
        } else if (chunk.type == "iTXt" && data.size() > nul + 3) {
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

using PngTexts = QList<std::pair<QByteArray, QByteArray>>;

/// `png` with every text chunk it had dropped and `texts` in uncompressed tEXt chunks right
/// after IHDR. GLib reads a thumbnail's keys from tEXt chunks only, and Qt's writer
/// compresses any text longer than 40 characters into zTXt, so the chunks are written here.
/// None when `png` is malformed or a key or text cannot be a tEXt chunk's (a key of 1 to 79
/// bytes, neither with a NUL). Pure.
std::optional<QByteArray> withPlainTexts(const QByteArray &png, const PngTexts &texts)
{
    const PngChunks read = pngChunks(png);
    if (!read.complete || read.chunks.first().type != "IHDR")
        return std::nullopt;
    QByteArray out = kPngSignature.toByteArray();
    out.reserve(png.size() + 512);
    for (const PngChunk &chunk : read.chunks) {
        if (isTextChunk(chunk))
            continue;
        out.append(chunk.whole);
        if (chunk.type != "IHDR")
            continue;
        for (const auto &[key, text] : texts) {
            if (key.isEmpty() || key.size() > 79 || key.contains('\0') || text.contains('\0'))
                return std::nullopt;
            const QByteArray body = QByteArray("tEXt") + key + '\0' + text;
            appendBigEndian(out, quint32(body.size() - 4));
            out.append(body);
            appendBigEndian(out, pngCrc(body));
        }
    }
    return out;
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
    // Another program's thumbnail says nothing of the inode; ours says which file it shows.
    const QByteArray inode = texts.value(kInodeKey).trimmed();
    if (!inode.isEmpty() && subject.inode != 0 && inode.toULongLong(&ok) != subject.inode)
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

bool ThumbnailStore::writePng(const QString &folder, const ThumbnailSubject &subject, const QImage &image, bool full) const
{
    const QString dir = m_root + u'/' + folder;
    if (!makeFolders(m_root, dir)) {
        qCWarning(lcThumbnailStore) << "cannot make the thumbnail folder" << dir;
        return false;
    }
    PngTexts texts{{"Thumb::URI", subject.uri}, {"Thumb::MTime", QByteArray::number(subject.mtime)}};
    if (full) {
        texts.append({"Thumb::Size", QByteArray::number(subject.size)});
        if (!subject.mimeType.isEmpty())
            texts.append({"Thumb::Mimetype", subject.mimeType.toUtf8()});
    }
    if (subject.inode != 0)
        texts.append({kInodeKey, QByteArray::number(subject.inode)});
    texts.append({"Software", QByteArrayLiteral("Wrenfold ") + QByteArrayLiteral(WF_VERSION)});

    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            qCWarning(lcThumbnailStore) << "cannot encode a thumbnail:" << writer.errorString();
            return false;
        }
    }
    const std::optional<QByteArray> withTexts = withPlainTexts(encoded, texts);
    if (!withTexts) {
        qCWarning(lcThumbnailStore) << "cannot write the text chunks of a thumbnail of" << subject.uri;
        return false;
    }
    const QByteArray &png = *withTexts;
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
