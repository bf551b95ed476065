/*
 * Describes the running system: the distribution's name and version come from an os-release file,
 * the architecture from uname(), the app's version and build from AboutBuild. osVersionOf() finds
 * and reads the file, and osVersionFromOsRelease() parses it line by line, with unquoted() for the
 * values.
 */
#include "account/SystemInfo.h"

#include "settings/AboutBuild.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>

#include <sys/utsname.h>

namespace wf {
namespace {

// An os-release value: shell-quoted in double or single quotes, or bare; in double quotes a
// backslash keeps the next character as it is (os-release(5)).
QString unquoted(QByteArrayView value)
{
    // Bytes are gathered first and decoded once at the end, since decoding them one by one would
    // break multi-byte UTF-8 characters.
    QByteArray text;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const bool escapes = value.front() == '"';
        const QByteArrayView inner = value.sliced(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (escapes && inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            text += inner[i];
        }
    } else {
        text = value.toByteArray();
    }
    return QString::fromUtf8(text);
}

} // namespace

QString SystemInfo::osVersionFromOsRelease(const QByteArray &contents)
{
    QHash<QByteArray, QString> fields;
    for (const QByteArray &raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || equals <= 0)
            continue;
        // The split is at the first '=', so a value may hold more of them; a repeated key keeps
        // its last value.
        fields.insert(line.left(equals), unquoted(QByteArrayView(line).sliced(equals + 1)));
    }
    const QString name = fields.value("NAME").isEmpty() ? QStringLiteral("Linux") : fields.value("NAME");
    const QString version = fields.value("VERSION_ID");
    return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
}

QString SystemInfo::osVersionOf(const QString &root)
{
    // The paths are relative because QDir::filePath() returns an absolute path unchanged, which
    // would ignore the root.
    for (const char *path : {"etc/os-release", "usr/lib/os-release"}) {
        QFile file(QDir(root).filePath(QLatin1String(path)));
        if (file.open(QIODevice::ReadOnly))
            return osVersionFromOsRelease(file.read(64 * 1024));
    }
    struct utsname names {};
    uname(&names);
    return QStringLiteral("Linux ") + QString::fromUtf8(names.release);
}

SystemInfo SystemInfo::current()
{
    struct utsname names {};
    uname(&names);
    const AboutBuild build = AboutBuild::current();
    return {build.version, build.build, osVersionOf(), QString::fromUtf8(names.machine)};
}

} // namespace wf
