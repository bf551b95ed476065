#include "platform/AutostartEntry.h"

#include "platform/KeyFile.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wf::platform::AutostartEntry {

namespace {

const QString kGroup = QStringLiteral("Desktop Entry");

/// An Exec argument as the desktop entry rules quote it: in double quotes, with `"`, `` ` ``,
/// `$` and `\` escaped, a `%` doubled.
QString quotedExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    return quoted + u'"';
}

/// A string value of a key file: a backslash is written as two.
QString keyFileValue(const QString &text)
{
    QString value = text;
    return value.replace(u'\\', QStringLiteral("\\\\"));
}

bool canStandInEntry(const QString &text)
{
    for (const QChar c : text) {
        // A byte that is not UTF-8 (a lone surrogate here) cannot be written in an entry, which
        // is UTF-8 throughout; a control character would end or bend its line.
        if (c.isSurrogate() || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

/// The entry's text as read, or none when there is no file at all. Something that is not a
/// readable regular file counts as an entry we did not write.
std::optional<QByteArray> readEntry(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (info.isSymLink() || !info.isFile())
        return QByteArray();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(1 << 20);
}

bool saveAtomically(const QString &filePath, const QByteArray &text, QString *reason)
{
    const QString parent = deletingLastPathComponent(filePath);
    if (!QDir().mkpath(parent) || !QFileInfo(parent).isDir()) {
        *reason = QStringLiteral("cannot make the folder ") + parent;
        return false;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString path(const QString &fileName)
{
    return folder() + u'/' + fileName;
}

Status status(const QString &fileName, const QString &marker)
{
    const std::optional<QByteArray> read = readEntry(path(fileName));
    if (!read)
        return Status::absent;
    const KeyFile entry = KeyFile::parse(*read);
    if (entry.value(kGroup, marker) != QStringLiteral("1"))
        return Status::foreign;
    // Switched off in the desktop's startup programs: the person's choice, never undone here.
    if (entry.boolean(kGroup, QStringLiteral("Hidden"))
        || entry.value(kGroup, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
        return Status::switchedOff;
    const std::optional<QString> tryExec = entry.value(kGroup, QStringLiteral("TryExec"));
    const std::optional<QByteArray> native = tryExec ? nativePath(*tryExec) : std::nullopt;
    if (!native || ::access(native->constData(), X_OK) != 0)
        return Status::stale;
    return Status::enabled;
}

std::optional<QByteArray> text(const Fields &fields)
{
    if (!fields.program.startsWith(u'/') || !canStandInEntry(fields.program))
        return std::nullopt;
    QString exec = quotedExecArgument(fields.program);
    for (const QString &argument : fields.arguments) {
        if (!canStandInEntry(argument))
            return std::nullopt;
        exec += u' ' + quotedExecArgument(argument);
    }
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry += QStringLiteral("Name=%1\n").arg(keyFileValue(fields.name));
    if (!fields.comment.isEmpty())
        entry += QStringLiteral("Comment=%1\n").arg(keyFileValue(fields.comment));
    entry += QStringLiteral("Exec=%1\n").arg(keyFileValue(exec));
    entry += QStringLiteral("TryExec=%1\n").arg(keyFileValue(fields.program));
    if (!fields.icon.isEmpty())
        entry += QStringLiteral("Icon=%1\n").arg(keyFileValue(fields.icon));
    if (fields.noDisplay)
        entry += QStringLiteral("NoDisplay=true\n");
    entry += QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    entry += fields.marker + QStringLiteral("=1\n");
    return entry.toUtf8();
}

bool write(const QString &fileName, const Fields &fields, QString *reason)
{
    const std::optional<QByteArray> entry = text(fields);
    if (!entry) {
        *reason = QStringLiteral("the executable's path cannot stand in a desktop entry: ") + displayText(fields.program);
        return false;
    }
    return saveAtomically(path(fileName), *entry, reason);
}

std::optional<QString> systemEntryPath(const QString &fileName)
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        const QString candidate = dir + QStringLiteral("/autostart/") + fileName;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

bool remove(const QString &fileName, const QString &marker, QString *reason)
{
    const Status now = status(fileName, marker);
    if (now == Status::foreign)
        return true;
    if (systemEntryPath(fileName)) {
        // Removing ours would let the system's entry start the program again.
        const QByteArray override = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nHidden=true\n%2=1\n")
                                        .arg(fileName, marker)
                                        .toUtf8();
        return saveAtomically(path(fileName), override, reason);
    }
    if (now == Status::absent)
        return true;
    const std::optional<QByteArray> native = nativePath(path(fileName));
    if (native && ::unlink(native->constData()) != 0 && errno != ENOENT) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace wf::platform::AutostartEntry
