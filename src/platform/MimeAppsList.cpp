#include "platform/MimeAppsList.h"

#include "platform/MimeApplications.h"
#include "platform/PosixError.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform::MimeAppsList {

namespace {

const QByteArray kDefaultsGroup = "[Default Applications]";
const QByteArray kAddedGroup = "[Added Associations]";

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The file a path finally names, following symbolic links (people keep their list in a
/// dotfiles repository and link it here), so that the link itself is never replaced. A link to
/// a file not made yet names that file. None for a loop of links.
std::optional<std::string> resolvedTarget(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        char buffer[4096];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length < 0)
            return path; // not a link (or not there): this is the file
        if (size_t(length) >= sizeof buffer)
            return std::nullopt;
        std::string next(buffer, size_t(length));
        path = next.starts_with('/') ? next : folderOf(path) + "/" + next;
    }
    return std::nullopt;
}

/// The process's umask, read without changing it (umask(2) alone cannot, and would race with
/// other threads creating files).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value & 0777);
            }
        }
    }
    return 022;
}

} // namespace

QByteArray withDefault(const QByteArray &list, const QString &type, const QString &desktopId, KeepOthers keep)
{
    const QByteArray key = type.toUtf8();
    const QByteArray id = desktopId.toUtf8();
    const QByteArray &defaultsGroup = kDefaultsGroup;
    const QByteArray &addedGroup = kAddedGroup;
    QList<QByteArray> lines = list.split('\n');
    // A final "\n" leaves an empty last piece, which stays one.
    const bool endsWithNewline = list.isEmpty() || list.endsWith('\n');
    if (endsWithNewline && !lines.isEmpty())
        lines.removeLast();

    const auto keyOf = [](const QByteArray &line) -> QByteArray {
        const qsizetype equals = line.indexOf('=');
        return equals < 0 ? QByteArray() : line.left(equals).trimmed();
    };
    const auto addedLine = [&](const QByteArray &line) {
        QList<QByteArray> ids;
        if (!line.isEmpty()) {
            for (const QByteArray &value : line.mid(line.indexOf('=') + 1).split(';')) {
                const QByteArray trimmed = value.trimmed();
                if (!trimmed.isEmpty() && trimmed != id)
                    ids << trimmed;
            }
        }
        ids.prepend(id);
        return key + '=' + ids.join(';') + ';';
    };

    bool defaultDone = false;
    bool addedDone = false;
    qsizetype defaultsHeader = -1;
    qsizetype addedHeader = -1;
    QByteArray group;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith('[')) {
            group = trimmed;
            if (group == defaultsGroup && defaultsHeader < 0)
                defaultsHeader = i;
            if (group == addedGroup && addedHeader < 0)
                addedHeader = i;
            continue;
        }
        if (trimmed.startsWith('#') || keyOf(lines[i]) != key)
            continue;
        if (group == defaultsGroup && !defaultDone) {
            lines[i] = keep == KeepOthers::yes ? addedLine(lines[i]) : key + '=' + id + ';';
            defaultDone = true;
        } else if (group == addedGroup && !addedDone) {
            lines[i] = addedLine(lines[i]);
            addedDone = true;
        }
    }
    // A group without the type's line gets it right under its header; a missing group is added.
    if (!addedDone && addedHeader >= 0)
        lines.insert(addedHeader + 1, addedLine({}));
    if (!defaultDone && defaultsHeader >= 0) {
        lines.insert(defaultsHeader + 1, key + '=' + id + ';');
        if (addedHeader > defaultsHeader)
            ++addedHeader;
    }
    if (!defaultDone && defaultsHeader < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << defaultsGroup << key + '=' + id + ';';
    }
    if (!addedDone && addedHeader < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << addedGroup << addedLine({});
    }
    QByteArray text = lines.join('\n');
    if (endsWithNewline || !defaultDone || !addedDone)
        text += '\n';
    return text;
}

QByteArray withoutDefault(const QByteArray &list, const QString &type, const QString &desktopId)
{
    const QByteArray key = type.toUtf8();
    const QByteArray id = desktopId.toUtf8();
    QList<QByteArray> lines = list.split('\n');
    const bool endsWithNewline = list.endsWith('\n');
    if (endsWithNewline)
        lines.removeLast();
    QByteArray group;
    bool changed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith('[')) {
            group = trimmed;
            continue;
        }
        if (trimmed.startsWith('#') || (group != kDefaultsGroup && group != kAddedGroup))
            continue;
        const qsizetype equals = lines[i].indexOf('=');
        if (equals < 0 || lines[i].left(equals).trimmed() != key)
            continue;
        QList<QByteArray> kept;
        bool named = false;
        for (const QByteArray &value : lines[i].mid(equals + 1).split(';')) {
            const QByteArray trimmedValue = value.trimmed();
            if (trimmedValue == id)
                named = true;
            else if (!trimmedValue.isEmpty())
                kept << trimmedValue;
        }
        if (!named)
            continue;
        changed = true;
        if (kept.isEmpty()) {
            lines.removeAt(i--);
        } else {
            lines[i] = key + '=' + kept.join(';') + ';';
        }
    }
    if (!changed)
        return list;
    QByteArray text = lines.join('\n');
    if (endsWithNewline)
        text += '\n';
    return text;
}

QString userListPath()
{
    for (const QString &path : MimeApplications::mimeAppsListPaths()) {
        if (path.endsWith(QLatin1String("/mimeapps.list")))
            return path;
    }
    return QString();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::optional<QString> write(const QString &path, const QByteArray &text)
{
    if (path.isEmpty())
        return QStringLiteral("No such file or directory");
    const std::optional<std::string> target = resolvedTarget(QFile::encodeName(path).toStdString());
    if (!target)
        return PosixError::fromErrno(ELOOP).description;
    const std::string folder = folderOf(*target);
    QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(folder)));

    std::optional<mode_t> mode;
    struct stat existing {};
    if (::stat(target->c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;
    else if (errno != ENOENT)
        return PosixError::fromErrno(errno).description;

    std::string temporary = folder + "/." + nameOf(*target) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return PosixError::fromErrno(errno).description;
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return PosixError::fromErrno(error).description;
    };
    if (::fchmod(fd, mode.value_or(0666 & ~currentUmask())) != 0)
        return fail(errno);
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : EIO);
        done += written;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return PosixError::fromErrno(error).description;
    }
    if (::rename(temporary.c_str(), target->c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return PosixError::fromErrno(error).description;
    }
    return std::nullopt;
}

} // namespace wf::platform::MimeAppsList
