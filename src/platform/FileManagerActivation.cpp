/*
 * Writes, reads back and removes the bus activation file at filePath(). The text that text()
 * builds is what namedExecutable() later parses, with firstArgument() undoing the quoting, so a
 * change to one side needs the same change on the other. removeIfNaming() relies on that reading
 * to decide whether the file may go.
 */
#include "platform/FileManagerActivation.h"

#include "platform/ExecLine.h"
#include "platform/MimeAppsList.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace wf::platform::FileManagerActivation {

namespace {

// text() spells this group out in its own literal; if the two differed, namedExecutable() would
// skip the "Exec=" line that write() produced.
const QString kGroup = QStringLiteral("D-BUS Service");

QString dataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored, and an unset variable fails the same test because its string is
    // empty.
    if (value.startsWith(u'/'))
        return value;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

/// The characters that make an argument need quotes in "Exec=".
bool needsQuotes(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    // Without quotes an empty argument would vanish from the line.
    return argument.isEmpty();
}

} // namespace

QString filePath()
{
    return dataHome() + QStringLiteral("/dbus-1/services/org.freedesktop.FileManager1.service");
}

QByteArray text(const QString &executable)
{
    QString argument = executable;
    if (needsQuotes(argument)) {
        QString quoted;
        for (const QChar c : argument) {
            // These four keep a special meaning inside double quotes, so each gets a backslash:
            // /opt/a $b/wf becomes "/opt/a \$b/wf".
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        argument = u'"' + quoted + u'"';
    }
    return QStringLiteral("[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=%1\n").arg(argument).toUtf8();
}

QString firstArgument(const QString &exec)
{
    const std::optional<QStringList> words = splitExec(exec);
    // A line that cannot be split and one without words both give an empty string.
    return words ? words->value(0) : QString();
}

std::optional<QString> namedExecutable()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The bus reads "Exec=" as it stands, without the key-file escapes.
    std::optional<QString> exec;
    bool inGroup = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Each group header switches the state, so an "Exec=" of another group is passed over;
        // within the group the last one wins.
        if (trimmed.startsWith('['))
            inGroup = trimmed == "[" + kGroup.toUtf8() + "]";
        else if (inGroup && trimmed.startsWith("Exec="))
            exec = QString::fromUtf8(trimmed.mid(5));
    }
    if (!exec)
        return std::nullopt;
    const QString program = firstArgument(*exec);
    if (program.isEmpty())
        return std::nullopt;
    return program;
}

std::optional<QString> write(const QString &executable)
{
    return MimeAppsList::write(filePath(), text(executable));
}

void removeIfNaming(const QString &executable)
{
    // A missing file gives no value, which never equals a string, so nothing is removed then.
    if (namedExecutable() == executable)
        QFile::remove(filePath());
}

} // namespace wf::platform::FileManagerActivation
