#pragma once

// What the permission tests read back with the system's own tools, and the fixtures they share.

#include "model/FileItem.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf::test {

/// `stat -c %a`: the octal mode with its special bits.
inline QString octalMode(const QString &path)
{
    return QString::fromUtf8(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), path}).out.trimmed());
}

/// getfacl's entries, numeric, without its header or effective-rights comments.
inline QStringList facl(const QString &path)
{
    const ProcessResult out = run(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-n"), QStringLiteral("-p"), path});
    QStringList lines;
    for (const QByteArray &line : out.out.split('\n')) {
        if (const QByteArray entry = line.split('\t').first().trimmed(); !entry.isEmpty())
            lines.append(QString::fromUtf8(entry));
    }
    return lines;
}

inline bool setfacl(const QStringList &arguments)
{
    return run(QStringLiteral("setfacl"), arguments).exitCode == 0;
}

/// Whether the tree's file system keeps access lists (and the tools are there).
inline bool keepsAccessLists(const TempTree &tree)
{
    if (!hasProgram(QStringLiteral("setfacl")) || !hasProgram(QStringLiteral("getfacl")))
        return false;
    const QString probe = tree.file(QStringLiteral(".acl-probe"));
    const bool kept = setfacl({QStringLiteral("-m"), QStringLiteral("u:65534:r--"), probe});
    QFile::remove(probe);
    return kept;
}

/// An empty file at an absolute path (a fixture folder outside any TempTree).
inline bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

/// The record a folder listing gives for a local item.
inline FileItem localFileItem(const QString &path)
{
    const QFileInfo info(path);
    FileItem item;
    item.url = platform::fileUrl(path);
    item.name = info.fileName();
    item.isDirectory = info.isDir() && !info.isSymLink();
    item.isSymlink = info.isSymLink();
    return item;
}

} // namespace wf::test
