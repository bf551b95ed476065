#include "inspect/OverviewValues.h"

#include "platform/ByteCountFormatter.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace wf {

namespace {

std::mutex g_hookMutex;
std::function<void(int)> g_chunkHook;

std::optional<int> openFile(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const std::expected<int, int> fd = platform::openRegularFile(*native);
    if (!fd)
        return std::nullopt;
    return *fd;
}

/// read() of up to `size` bytes; -1 on an error, 0 at the end.
ssize_t readSome(int fd, char *buffer, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

} // namespace

void OverviewValues::setChunkHookForTesting(std::function<void(int)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_chunkHook = std::move(hook);
}

std::optional<QString> OverviewValues::sha256(const QString &path, const platform::CancelToken &token)
{
    const std::optional<int> fd = openFile(path);
    if (!fd)
        return std::nullopt;
    std::function<void(int)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_chunkHook;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    int chunks = 0;
    while (ok) {
        // Closing the window during a long digest stops it here, not at the file's end.
        if (token.isCancelled()) {
            ok = false;
            break;
        }
        const ssize_t got = readSome(*fd, buffer.data(), buffer.size());
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        ok = EVP_DigestUpdate(context.get(), buffer.data(), size_t(got)) == 1;
        if (hook)
            hook(++chunks);
    }
    ::close(*fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

std::optional<qint64> OverviewValues::countLines(const QString &path, const platform::CancelToken &token)
{
    const std::optional<int> fd = openFile(path);
    if (!fd)
        return std::nullopt;
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    qint64 lines = 0;
    bool inLine = false;     ///< characters since the last line end
    bool afterCR = false;    ///< the last character was CR (a following LF belongs to it)
    quint32 codePoint = 0;
    int pending = 0;         ///< continuation bytes still expected
    int sequenceLength = 0;
    bool valid = true;
    for (;;) {
        if (token.isCancelled()) {
            valid = false;
            break;
        }
        const ssize_t got = readSome(*fd, buffer.data(), buffer.size());
        if (got < 0) {
            valid = false;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got && valid; ++i) {
            // Plain ASCII between line ends, the bulk of most text, goes by without the state machine.
            if (pending == 0) {
                ssize_t run = i;
                while (run < got) {
                    const quint8 c = quint8(buffer[size_t(run)]);
                    if (c >= 0x80 || c == '\n' || c == '\r')
                        break;
                    ++run;
                }
                if (run > i) {
                    inLine = true;
                    afterCR = false;
                    i = run - 1;
                    continue;
                }
            }
            const quint8 byte = quint8(buffer[size_t(i)]);
            if (pending > 0) {
                if ((byte & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                codePoint = (codePoint << 6) | (byte & 0x3F);
                if (--pending > 0)
                    continue;
                // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
                if ((sequenceLength == 2 && codePoint < 0x80) || (sequenceLength == 3 && codePoint < 0x800)
                    || (sequenceLength == 4 && codePoint < 0x10000) || codePoint > 0x10FFFF
                    || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
                    valid = false;
                    break;
                }
            } else if (byte < 0x80) {
                codePoint = byte;
            } else if ((byte & 0xE0) == 0xC0) {
                codePoint = byte & 0x1F, pending = 1, sequenceLength = 2;
                continue;
            } else if ((byte & 0xF0) == 0xE0) {
                codePoint = byte & 0x0F, pending = 2, sequenceLength = 3;
                continue;
            } else if ((byte & 0xF8) == 0xF0) {
                codePoint = byte & 0x07, pending = 3, sequenceLength = 4;
                continue;
            } else {
                valid = false;
                break;
            }
            // One whole character.
            if (codePoint == u'\n') {
                if (!afterCR)
                    ++lines;
                inLine = false;
                afterCR = false;
            } else if (codePoint == u'\r' || codePoint == 0x85 || codePoint == 0x2028 || codePoint == 0x2029) {
                ++lines;
                inLine = false;
                afterCR = codePoint == u'\r';
            } else {
                inLine = true;
                afterCR = false;
            }
        }
        if (!valid)
            break;
    }
    ::close(*fd);
    if (!valid || pending > 0)
        return std::nullopt;
    return lines + (inLine ? 1 : 0);
}

QString OverviewValues::sizeText(qint64 size, std::optional<qint64> allocated)
{
    QString text = platform::formattedByteCount(size);
    if (allocated && *allocated != size) {
        //: Get Info: the space a file takes on the disk, when it differs from its size
        text += QStringLiteral(" ") + tr("(%1 on disk)").arg(platform::formattedByteCount(*allocated));
    }
    return text;
}

QString OverviewValues::digestText(const QString &digest)
{
    if (digest.size() < 10)
        return digest;
    return digest.left(4) + QStringLiteral("\u2026") + digest.right(4);
}

std::optional<qint64> OverviewValues::allocatedSize(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    struct statx status {};
    if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_BLOCKS, &status) != 0)
        return std::nullopt;
    return qint64(status.stx_blocks) * 512;
}

} // namespace wf
