#include "account/SupportAttachment.h"

#include "account/Graphemes.h"

#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonValue>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

using Error = SupportAttachmentError;

QString tr(const char *text)
{
    return QCoreApplication::translate("SupportAttachment", text);
}

// Closes on every way out, its own errors ignored: the check leaves no descriptor behind.
class OpenFile
{
public:
    /// Opens without blocking (a pipe put in a file's place never hangs the open) and looks at
    /// what was opened; status() is none when either failed.
    explicit OpenFile(const QString &path)
    {
        const std::optional<QByteArray> native = platform::nativePath(path);
        m_fd = native ? ::open(native->constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        struct stat info {};
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0)
            m_status = info;
    }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    const std::optional<struct stat> &status() const { return m_status; }
    /// Up to `length` bytes from the start; short only at the end of the file. None on error.
    std::optional<QByteArray> read(qint64 length) const
    {
        QByteArray bytes(length, Qt::Uninitialized);
        qint64 done = 0;
        while (done < length) {
            const ssize_t got = ::read(m_fd, bytes.data() + done, size_t(length - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            done += got;
        }
        bytes.truncate(done);
        return bytes;
    }

private:
    int m_fd = -1;
    std::optional<struct stat> m_status;
};

QString pathExtension(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

bool startsWith(QByteArrayView sample, QByteArrayView prefix)
{
    return sample.startsWith(prefix);
}

} // namespace

QString SupportAttachmentError::text() const
{
    switch (kind) {
    case Kind::notAFile:
        return tr("“%1” is a folder. Attach the files inside it, or a zip of it.").arg(fileName);
    case Kind::unreadable:
        return tr("Wrenfold could not read “%1”.").arg(fileName);
    case Kind::empty:
        return tr("“%1” is empty.").arg(fileName);
    case Kind::tooLarge:
        return tr("“%1” is larger than 10 MB.").arg(fileName);
    case Kind::unsupported:
        return tr("“%1” can’t be attached. Use a screenshot, a text or log file, or a zip.").arg(fileName);
    case Kind::changed:
        return tr("“%1” changed after you added it. Remove it and add it again.").arg(fileName);
    case Kind::tooMany:
        return tr("A message can carry up to 10 files.");
    }
    return {};
}

QJsonObject SupportAttachment::toJson() const
{
    return {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
            {QStringLiteral("fileName"), fileName},
            {QStringLiteral("contentType"), contentType},
            {QStringLiteral("size"), size}};
}

std::optional<SupportAttachment> SupportAttachment::fromJson(const QJsonObject &object)
{
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue name = object.value(QStringLiteral("fileName"));
    const QJsonValue type = object.value(QStringLiteral("contentType"));
    const QJsonValue size = object.value(QStringLiteral("size"));
    if (!url.isString() || !name.isString() || !type.isString() || !size.isDouble())
        return std::nullopt;
    return SupportAttachment{QUrl(url.toString(), QUrl::StrictMode), name.toString(), type.toString(), qint64(size.toDouble())};
}

std::expected<SupportAttachment, SupportAttachmentError> SupportAttachment::make(const QUrl &picked)
{
    const QString name = platform::urlFileName(picked);
    const auto fail = [&name](Error::Kind kind) { return std::unexpected(Error{kind, name}); };
    const std::optional<QString> path = platform::localPath(picked);
    if (!path)
        return fail(Error::Kind::unreadable);
    const QString resolved = platform::resolvingSymlinks(*path);
    // Open first, then judge what was opened: a look at the path before opening could be
    // answered by one file and the open by another (a pipe put there meanwhile).
    const OpenFile file(resolved);
    const std::optional<struct stat> &info = file.status();
    if (!info)
        return fail(Error::Kind::unreadable);
    if (S_ISDIR(info->st_mode))
        return fail(Error::Kind::notAFile);
    if (!S_ISREG(info->st_mode))
        return fail(Error::Kind::unreadable);
    if (info->st_size <= 0)
        return fail(Error::Kind::empty);
    if (info->st_size > kMaxSize)
        return fail(Error::Kind::tooLarge);
    const std::optional<QByteArray> sample = file.read(kSniffLength);
    if (!sample || sample->isEmpty())
        return fail(Error::Kind::unreadable);
    const std::optional<QString> type = sniffContentType(*sample, pathExtension(resolved), sample->size() < info->st_size);
    if (!type)
        return fail(Error::Kind::unsupported);
    return SupportAttachment{platform::fileUrl(resolved), displayName(picked), *type, info->st_size};
}

std::expected<QByteArray, SupportAttachmentError> SupportAttachment::contentsForUpload() const
{
    const auto fail = [this](Error::Kind kind) { return std::unexpected(Error{kind, fileName}); };
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return fail(Error::Kind::unreadable);
    const OpenFile file(*path);
    const std::optional<struct stat> &info = file.status();
    if (!info || !S_ISREG(info->st_mode))
        return fail(Error::Kind::unreadable);
    // The size from the descriptor first: a file that grew after it was added is never read.
    if (info->st_size != size)
        return fail(Error::Kind::changed);
    const std::optional<QByteArray> bytes = file.read(size);
    if (!bytes)
        return fail(Error::Kind::unreadable);
    if (bytes->size() != size)
        return fail(Error::Kind::changed);
    const QByteArrayView sample = QByteArrayView(*bytes).first(std::min<qsizetype>(bytes->size(), kSniffLength));
    if (sniffContentType(sample, pathExtension(*path), bytes->size() > kSniffLength) != contentType)
        return fail(Error::Kind::changed);
    return *bytes;
}

QString SupportAttachment::displayName(const QUrl &picked)
{
    const QString name = platform::urlFileName(picked);
    if (account::graphemeCount(name) < 256)
        return name;
    const QString extension = pathExtension(name);
    const qsizetype keep = extension.isEmpty() ? 255 : std::max<qsizetype>(0, 255 - (account::graphemeCount(extension) + 1));
    const QString base = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    return extension.isEmpty() ? account::firstGraphemes(base, keep) : account::firstGraphemes(base, keep) + QLatin1Char('.') + extension;
}

bool SupportAttachment::looksLikeText(QByteArrayView sample, bool truncated)
{
    if (sample.contains('\0'))
        return false;
    if (platform::isValidUtf8(sample))
        return true;
    if (!truncated)
        return false;
    for (qsizetype drop = 1; drop <= 3 && drop < sample.size(); ++drop)
        if (platform::isValidUtf8(sample.first(sample.size() - drop)))
            return true;
    return false;
}

bool SupportAttachment::looksLikeJSON(QByteArrayView sample)
{
    if (sample.startsWith("\xEF\xBB\xBF"))
        sample = sample.sliced(3);
    for (const char byte : sample) {
        if (byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ')
            continue;
        return byte == '{' || byte == '[';
    }
    return false;
}

std::optional<QString> SupportAttachment::sniffContentType(QByteArrayView sample, const QString &pathExtension, bool truncated)
{
    sample = sample.first(std::min<qsizetype>(sample.size(), kSniffLength));
    if (startsWith(sample, "\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (startsWith(sample, "\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (startsWith(sample, "GIF87a") || startsWith(sample, "GIF89a"))
        return QStringLiteral("image/gif");
    if (startsWith(sample, "RIFF") && sample.size() >= 12 && sample.sliced(8, 4) == QByteArrayView("WEBP"))
        return QStringLiteral("image/webp");
    if (startsWith(sample, QByteArrayView("PK\x03\x04", 4)) || startsWith(sample, QByteArrayView("PK\x05\x06", 4)))
        return QStringLiteral("application/zip");
    if (startsWith(sample, "\x1F\x8B"))
        return QStringLiteral("application/gzip");
    if (!looksLikeText(sample, truncated))
        return std::nullopt;
    if (pathExtension.toLower() == QLatin1String("json") && looksLikeJSON(sample))
        return QStringLiteral("application/json");
    return QStringLiteral("text/plain");
}

SupportAttachment::Merged SupportAttachment::adding(const QList<SupportAttachment> &added, QList<SupportAttachment> list)
{
    Merged merged{std::move(list), false};
    for (const SupportAttachment &attachment : added) {
        const bool present = std::any_of(merged.list.cbegin(), merged.list.cend(), [&](const SupportAttachment &held) { return held.url == attachment.url; });
        if (present)
            continue;
        if (merged.list.size() >= kMaxCount) {
            merged.limited = true;
            break;
        }
        merged.list.append(attachment);
    }
    return merged;
}

} // namespace wf
