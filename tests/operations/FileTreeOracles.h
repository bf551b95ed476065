#pragma once

// Real tools as oracles over a folder tree: what find lists, what trash-list shows, whether cmp
// finds two files equal.

#include "support/TestSupport.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <sys/stat.h>

namespace wf::test {

/// Every path below `folder`, relative to it, as `find` lists them, sorted bytewise.
inline QStringList found(const QString &folder)
{
    const ProcessResult listed = run(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -mindepth 1 | LC_ALL=C sort"), folder});
    return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
}

/// The original paths `trash-list` shows, sorted.
inline QStringList trashList()
{
    const ProcessResult listed = run(QStringLiteral("trash-list"), {});
    QStringList paths;
    for (const QString &line : QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts))
        paths.append(line.section(u' ', 2)); // "date time path"
    paths.sort();
    return paths;
}

/// Whether `cmp` finds the two files equal.
inline bool sameBytes(const QString &a, const QString &b)
{
    return run(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}).exitCode == 0;
}

/// The inode and the device of `path` itself (a link is not followed); 0 when it is missing.
inline ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : 0;
}

inline dev_t deviceOf(const QString &path)
{
    struct stat status {};
    return ::lstat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_dev : 0;
}

} // namespace wf::test
