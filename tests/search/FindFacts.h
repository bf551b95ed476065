#pragma once

// The rows of an index beside what find sees on the disk, with the index's rules applied to
// find's listing: the oracle of the walk and of the live updates.

#include "platform/Paths.h"
#include "search/FileIndex.h"
#include "search/IndexScope.h"
#include "support/TestSupport.h"

#include <QtCore/QMap>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>

namespace wf::test {

/// (path bytes, type: d, l or f, size, whole-second time)
using Fact = std::tuple<QByteArray, char, qint64, qint64>;

/// What find sees below `root` (not crossing devices), with the index's rules applied the same
/// way: entries without a row left out, and nothing below a folder that is not entered.
inline std::set<Fact> findFacts(const QByteArray &root, bool includesEverything)
{
    const ProcessResult found = run(QStringLiteral("find"), {platform::pathFromNative(root), QStringLiteral("-xdev"),
                                                             QStringLiteral("-printf"), QStringLiteral("%y %s %T@ %p\\0")});
    struct Line {
        char type;
        qint64 size;
        qint64 time;
        QByteArray path;
    };
    QList<Line> lines;
    QMap<QByteArray, QSet<QString>> siblings; // folder → names
    for (const QByteArray &record : found.out.split('\0')) {
        const QList<QByteArray> fields = record.split(' ');
        if (fields.size() < 4)
            continue;
        const QByteArray path = record.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3);
        if (path == root)
            continue;
        const char type = fields[0] == "d" ? 'd' : fields[0] == "l" ? 'l' : 'f';
        lines.append({type, type == 'd' ? 0 : fields[1].toLongLong(), fields[2].split('.').first().toLongLong(), path});
        const qsizetype slash = path.lastIndexOf('/');
        siblings[path.left(slash)].insert(platform::pathFromNative(path.mid(slash + 1)));
    }
    QSet<QByteArray> notEntered;
    std::set<Fact> facts;
    for (const Line &line : lines) { // find lists a folder before what it holds
        const qsizetype slash = line.path.lastIndexOf('/');
        const QByteArray folder = line.path.left(slash);
        bool below = false;
        for (QByteArray up = folder; up.size() > root.size(); up = up.left(up.lastIndexOf('/')))
            below = below || notEntered.contains(up);
        if (below)
            continue;
        const IndexScope::EntryKind kind = line.type == 'd' ? IndexScope::EntryKind::directory
            : line.type == 'l'                         ? IndexScope::EntryKind::symlink
                                                       : IndexScope::EntryKind::file;
        const std::optional<quint8> flags =
            IndexScope::entryFlags(platform::pathFromNative(folder), {}, includesEverything,
                                   platform::pathFromNative(line.path.mid(slash + 1)), kind, siblings.value(folder));
        if (!flags) {
            notEntered.insert(line.path);
            continue;
        }
        if ((*flags & FileIndex::walkedMask) != FileIndex::directory)
            notEntered.insert(line.path);
        facts.insert({line.path, line.type, line.size, line.time});
    }
    return facts;
}

inline std::set<Fact> indexFacts(const FileIndex &index)
{
    std::set<Fact> facts;
    for (FileIndex::Row row = 0; row < index.count(); ++row) {
        if (!index.isLive(row) || index.parents[row] == FileIndex::none)
            continue;
        const quint8 flags = quint8(index.flags[row]);
        const char type = (flags & FileIndex::directory) ? 'd' : (flags & FileIndex::symlink) ? 'l' : 'f';
        facts.insert({platform::nativePath(index.path(row)).value_or(QByteArray()), type, index.size(row),
                      qint64(index.modified[row])});
    }
    return facts;
}

inline QString describe(const std::set<Fact> &facts)
{
    QStringList lines;
    for (const auto &[path, type, size, time] : facts)
        lines << QStringLiteral("%1 %2 %3 %4").arg(QChar::fromLatin1(type)).arg(size).arg(time).arg(platform::displayText(platform::pathFromNative(path)));
    return lines.join(u'\n');
}

inline void expectSameFacts(const std::set<Fact> &ours, const std::set<Fact> &theirs)
{
    std::set<Fact> onlyOurs;
    std::set<Fact> onlyTheirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::inserter(onlyOurs, onlyOurs.end()));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::inserter(onlyTheirs, onlyTheirs.end()));
    EXPECT_TRUE(onlyOurs.empty()) << "only in the index:\n" << describe(onlyOurs).toStdString();
    EXPECT_TRUE(onlyTheirs.empty()) << "only in find:\n" << describe(onlyTheirs).toStdString();
}


/// The same without sizes and times: what a path is.
inline std::set<std::pair<QByteArray, char>> kinds(const std::set<Fact> &facts)
{
    std::set<std::pair<QByteArray, char>> out;
    for (const auto &[path, type, size, time] : facts)
        out.insert({path, type});
    return out;
}

} // namespace wf::test
