#include "app/OpenInFileManagers.h"

#include "platform/ConnectorPaths.h"
#include "platform/KeyFile.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/SettingsFileWrite.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <sys/stat.h>

namespace wf {

namespace {

const QString kPlaceholderExec = QStringLiteral("@WF_OPEN_IN_EXEC@");
const QString kPlaceholderShell = QStringLiteral("@WF_OPEN_IN_SH@");

/// `path` as one word of an Exec= line, stored in a key file: quoted when it holds a character
/// the line reserves, with the quoting's escapes, then the key file's own escaping of "\".
QString execWord(const QString &path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::none_of(path.cbegin(), path.cend(), [](QChar c) { return reserved.contains(c); }))
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

QString shellWord(const QString &path)
{
    QString quoted = path;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QStringList systemDataFolders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    folders.removeAll(userDataFolder());
    return folders;
}

/// Whether the action file at `path` runs `helper`: its Exec= line, in whichever group it
/// keeps it, names that program.
bool namesHelper(const QString &path, const QString &helper)
{
    const QByteArray text = readFile(path);
    if (text.isEmpty())
        return false;
    const platform::KeyFile keys = platform::KeyFile::parse(text);
    for (const QString &group : {QStringLiteral("Desktop Action openInWrenfold"), QStringLiteral("Nemo Action"),
                                 QStringLiteral("X-Action-Profile openInWrenfold")}) {
        const std::optional<QString> exec = keys.value(group, QStringLiteral("Exec"));
        if (!exec)
            continue;
        QString program = exec->section(u' ', 0, 0);
        if (exec->startsWith(u'"'))
            program = exec->mid(1, exec->indexOf(u'"', 1) - 1).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        if (program == helper)
            return true;
    }
    return false;
}

bool coveredSystemWide(const OpenInFileManagers::Action &action, const QString &helper)
{
    const QStringList folders = systemDataFolders();
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const QString &folder) { return namesHelper(folder + u'/' + action.relativePath, helper); });
}

mode_t modeOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat info {};
    return native && ::stat(native->constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

/// The actions, each with whether a system-wide copy names `helper`: those files are read once
/// per question.
QList<std::pair<OpenInFileManagers::Action, bool>> withSystemCoverage(const QString &helper)
{
    QList<std::pair<OpenInFileManagers::Action, bool>> actions;
    for (const OpenInFileManagers::Action &action : OpenInFileManagers::actions())
        actions.append({action, !action.perUserOnly && coveredSystemWide(action, helper)});
    return actions;
}

bool allCoveredSystemWide(const QList<std::pair<OpenInFileManagers::Action, bool>> &actions)
{
    return std::all_of(actions.cbegin(), actions.cend(), [](const auto &entry) { return entry.first.perUserOnly || entry.second; });
}

/// Whether the person's folder holds a right copy of every action no system copy covers.
bool userCopiesInPlace(const QList<std::pair<OpenInFileManagers::Action, bool>> &actions, const QString &helper)
{
    const QString folder = userDataFolder();
    if (folder.isEmpty())
        return false;
    return std::all_of(actions.cbegin(), actions.cend(), [&](const auto &entry) {
        if (entry.second)
            return true;
        const QString path = folder + u'/' + entry.first.relativePath;
        return readFile(path) == OpenInFileManagers::actionText(entry.first, helper) && modeOf(path) == entry.first.mode;
    });
}

} // namespace

QList<OpenInFileManagers::Action> OpenInFileManagers::actions()
{
    return {
        {QStringLiteral("kio/servicemenus/com.fenwickery.wrenfold.open-in.desktop"),
         QStringLiteral(":/open-in/kio/com.fenwickery.wrenfold.open-in.desktop.in"), 0755, false, false},
        {QStringLiteral("nemo/actions/com.fenwickery.wrenfold.open-in.nemo_action"),
         QStringLiteral(":/open-in/nemo/com.fenwickery.wrenfold.open-in.nemo_action.in"), 0644, false, false},
        {QStringLiteral("nemo/actions/com.fenwickery.wrenfold.open-in-folder.nemo_action"),
         QStringLiteral(":/open-in/nemo/com.fenwickery.wrenfold.open-in-folder.nemo_action.in"), 0644, false, false},
        {QStringLiteral("file-manager/actions/com.fenwickery.wrenfold.open-in.desktop"),
         QStringLiteral(":/open-in/file-manager/com.fenwickery.wrenfold.open-in.desktop.in"), 0644, false, false},
        {QStringLiteral("nautilus/scripts/Open in Wrenfold"), QStringLiteral(":/open-in/nautilus/Open in Wrenfold.in"), 0755,
         true, true},
    };
}

QString OpenInFileManagers::helperPath()
{
    const QString connector = platform::connectorExecutablePath();
    if (connector.isEmpty())
        return QString();
    return connector.left(connector.lastIndexOf(u'/')) + QStringLiteral("/wrenfold-open-in");
}

QByteArray OpenInFileManagers::actionText(const Action &action, const QString &helper)
{
    QString text = QString::fromUtf8(readFile(action.resource));
    if (action.isScript)
        text.replace(kPlaceholderShell, shellWord(helper));
    else
        text.replace(kPlaceholderExec, execWord(helper));
    return text.toUtf8();
}

bool OpenInFileManagers::isInstalledSystemWide()
{
    const QString helper = helperPath();
    return !helper.isEmpty() && allCoveredSystemWide(withSystemCoverage(helper));
}

bool OpenInFileManagers::isInstalledForUser()
{
    const QString helper = helperPath();
    return !helper.isEmpty() && userCopiesInPlace(withSystemCoverage(helper), helper);
}

bool OpenInFileManagers::isAvailable()
{
    const QString helper = helperPath();
    if (helper.isEmpty())
        return false;
    const QList<std::pair<Action, bool>> actions = withSystemCoverage(helper);
    return allCoveredSystemWide(actions) || userCopiesInPlace(actions, helper);
}

std::optional<QString> OpenInFileManagers::installForUser()
{
    const QString helper = helperPath();
    const QString folder = userDataFolder();
    if (helper.isEmpty() || folder.isEmpty())
        return platform::PosixError::fromErrno(ENOENT).description;
    for (const auto &[action, covered] : withSystemCoverage(helper)) {
        if (covered)
            continue;
        const QString path = folder + u'/' + action.relativePath;
        const QByteArray text = actionText(action, helper);
        if (readFile(path) != text) {
            if (const std::optional<QString> failure = platform::replaceSettingsFile(path, text, action.mode))
                return failure;
        }
        // An older copy keeps its mode through the rewrite; Dolphin and GNOME Files need theirs.
        if (modeOf(path) != action.mode) {
            const std::optional<QString> target = platform::resolvedLinkTarget(path);
            const std::optional<QByteArray> native = target ? platform::nativePath(*target) : std::nullopt;
            if (!native || ::chmod(native->constData(), action.mode) != 0)
                return platform::PosixError::fromErrno(errno).description;
        }
    }
    return std::nullopt;
}

} // namespace wf
