/*
 * Turns file manager arguments into folder URLs in three steps that main() runs in order:
 * pathOfArgument makes each argument an absolute path, foldersFor reduces the paths to distinct
 * folders, and openUrl encodes each folder. Only folderOf touches the disk, through stat; the rest
 * is work on bytes, with no shared state.
 */
#include "OpenInRequest.h"

#include "finder-extension/OpenInConfig.h"

#include <sys/stat.h>

namespace wf::openin {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
           || c == '~';
}

QByteArray parentOf(const QByteArray &path)
{
    // A slash at index 0 is the root itself, so "/x" and "/" both give "/", while "/a/b" gives
    // "/a".
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

std::optional<QByteArray> pathOfArgument(const QByteArray &argument, const QByteArray &currentFolder)
{
    if (argument.isEmpty())
        return std::nullopt;
    QByteArray path = argument;
    if (argument.contains("://")) {
        if (!argument.startsWith("file://"))
            return std::nullopt;
        // "file:///x" or "file://localhost/x": the path starts at the slash after the host.
        const qsizetype slash = argument.indexOf('/', 7);
        if (slash < 0)
            return std::nullopt;
        const QByteArray host = argument.mid(7, slash - 7);
        if (!host.isEmpty() && host != "localhost")
            return std::nullopt;
        path = QByteArray::fromPercentEncoding(argument.mid(slash));
        // A decoded %00 would end the C string early in stat, which would then look at a different
        // path.
        if (path.contains('\0'))
            return std::nullopt;
    }
    if (!path.startsWith('/'))
        path = currentFolder + '/' + path;
    return path;
}

QByteArray normalized(const QByteArray &absolutePath)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : absolutePath.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // ".." at the root stays there: "/../a" gives "/a".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

QByteArray folderOf(const QByteArray &absolutePath)
{
    struct stat info {};
    if (::stat(absolutePath.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? normalized(absolutePath) : parentOf(normalized(absolutePath));
    // The slash is tested on the path as given, because normalized() drops it.
    return absolutePath.endsWith('/') ? normalized(absolutePath) : parentOf(normalized(absolutePath));
}

QList<QByteArray> foldersFor(const QList<QByteArray> &paths)
{
    QList<QByteArray> folders;
    for (const QByteArray &path : paths) {
        const QByteArray folder = folderOf(path);
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QByteArray openUrl(const QByteArray &folder)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray url = QByteArrayLiteral(WF_OPEN_IN_SCHEME "://open?path=");
    for (const char c : folder) {
        if (isUnreserved(c) || c == '/') {
            url += c;
        } else {
            // Where char is signed, a byte such as 0xC3 would be negative and index outside hex;
            // unsigned, it gives "%C3".
            const auto byte = static_cast<unsigned char>(c);
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 0xF];
        }
    }
    return url;
}

} // namespace wf::openin
