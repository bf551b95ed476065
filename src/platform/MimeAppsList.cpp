/*
 * Edits the text of a mimeapps.list line by line, and reads and writes the file. A change can run
 * from userListPath() through read() to withDefault() or withoutDefault() and then write(); the
 * two edits work on bytes alone, keep no state and touch no file. Both split the text at newlines,
 * follow the current group header, rewrite lines whose key is the type, and join the pieces again.
 */
#include "platform/MimeAppsList.h"

#include "platform/MimeApplications.h"
#include "platform/SettingsFileWrite.h"

#include <QtCore/QFile>
#include <QtCore/QList>

namespace wf::platform::MimeAppsList {

namespace {

const QByteArray kDefaultsGroup = "[Default Applications]";
const QByteArray kAddedGroup = "[Added Associations]";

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
        // For a.desktop, a line naming "b.desktop;a.desktop;" becomes "a.desktop;b.desktop;": ours
        // moves to the front without being named twice, and the rest keep their order.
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
            // When a.desktop is set over a default of b.desktop, keeping the others gives
            // "a.desktop;b.desktop;"; otherwise the line names a.desktop alone.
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
    // Empty text ends up as the defaults group with its line, a blank line, then the added group
    // with its line. No blank line goes in front of a new group when the text is empty or already
    // ends in one.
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
    // Text without a final newline stays without one if both lines were only rewritten; once a
    // line was added, the text is ended with a newline.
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
        // A line that does not name the application is left byte for byte, spacing included; only
        // a changed line is written anew.
        if (!named)
            continue;
        changed = true;
        if (kept.isEmpty()) {
            // The next line moves into place i, so i steps back for the loop's ++i to land on it.
            // The group header stays even when its last line goes.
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
        // The slash matters: gnome-mimeapps.list comes earlier in the list and ends in
        // mimeapps.list too. The first plain file is the one in the user's config folder.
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
    // userListPath() returns an empty path when it finds no list; that becomes a reason here,
    // since nullopt would mean success.
    if (path.isEmpty())
        return QStringLiteral("No such file or directory");
    return replaceSettingsFile(path, text);
}

} // namespace wf::platform::MimeAppsList
