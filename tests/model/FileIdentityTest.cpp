/*
 * Tests how files are recognised by their device and inode numbers: reading the pair, storing it
 * as JSON, folding search results that reach one file by two paths, and finding a moved file from
 * its last path. The file system tests build a temporary tree with real links and renames, and the
 * stat tool serves as an independent reference. Dedupe cases feed a sequence of inserts to one
 * object, because each outcome depends on the earlier ones. The resolve tests read the identity
 * before the move and then search from the old path.
 */
#include "model/FileIdentity.h"
#include "model/FileIdentityDedupe.h"

#include "support/TestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using wf::test::run;

namespace wf {
// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads have to stand in
// namespace wf beside the types they print.
void PrintTo(const FileIdentity &id, std::ostream *os) { *os << "(" << id.device << ", " << id.inode << ")"; }
void PrintTo(const FileIdentityDedupe::Outcome &o, std::ostream *os)
{
    // Indexed by the numeric value of Kind, so the names must stand in the order of its
    // enumerators.
    static const char *kinds[] = {"new", "duplicate", "replace"};
    *os << kinds[int(o.kind)];
    if (o.kind == FileIdentityDedupe::Outcome::Kind::replace)
        *os << "(" << o.index << ")";
}
} // namespace wf

namespace {

QUrl url(const QString &path) { return QUrl::fromLocalFile(path); }

// What `stat -L` says of a path: the oracle for fileIdentity().
std::optional<FileIdentity> statTool(const QString &path)
{
    // The format prints device and inode in decimal. For a missing path or a dangling link stat
    // exits with an error, which becomes nullopt below.
    const auto result = run(QStringLiteral("stat"), {QStringLiteral("-L"), QStringLiteral("-c"), QStringLiteral("%d %i"), path});
    if (result.exitCode != 0)
        return std::nullopt;
    // Output such as "65024 1234567" with a newline becomes two fields. value() yields an empty
    // array for a field that is not there, which converts to 0 instead of reading out of range.
    const QList<QByteArray> fields = result.out.trimmed().split(' ');
    return FileIdentity{fields.value(0).toULongLong(), fields.value(1).toULongLong()};
}

} // namespace

TEST(FileIdentity, AgreesWithStatFollowingLinks)
{
    wf::test::TempTree tree;
    const QString file = tree.file(QStringLiteral("a/file.txt"), "x");
    const QString folder = tree.dir(QStringLiteral("a/folder"));
    struct Case {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        {"file", file},
        {"folder", folder},
        {"link to a file", tree.symlink(QStringLiteral("b/file-link"), file)},
        {"link to a folder", tree.symlink(QStringLiteral("b/folder-link"), folder)},
        {"path through a linked folder", tree.symlink(QStringLiteral("b/via"), tree(QStringLiteral("a"))) + QStringLiteral("/file.txt")},
        {"missing", tree(QStringLiteral("missing"))},
        {"dangling link", tree.symlink(QStringLiteral("b/dangling"), tree(QStringLiteral("nowhere")))},
    };
    // Both sides are optionals, so the missing path and the dangling link pass when both report
    // nothing.
    for (const Case &c : cases)
        EXPECT_EQ(fileIdentity(url(c.path)), statTool(c.path)) << c.name;
    EXPECT_EQ(fileIdentity(url(tree(QStringLiteral("b/file-link")))), fileIdentity(url(file))) << "a link is its target";
    EXPECT_FALSE(fileIdentity(QUrl(QStringLiteral("sftp://host/etc"))).has_value());
}

TEST(FileIdentity, JsonKeepsEveryBit)
{
    // A double holds whole numbers exactly only up to 2^53, so the last pair would be rounded if
    // it were stored as plain JSON numbers. 2^63 + 5 is also too large for a signed 64-bit
    // integer.
    const FileIdentity identities[] = {{0, 0}, {65024, 1234567}, {~0ull, (1ull << 63) + 5}};
    for (const FileIdentity &id : identities) {
        const Decoded<FileIdentity> back = FileIdentity::fromJson(QJsonDocument::fromJson(encodeJson(id)).object());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, id);
    }
    EXPECT_FALSE(FileIdentity::fromJson(QJsonObject{{QStringLiteral("device"), 1}}).has_value()) << "inode missing";
}

TEST(FileIdentityDedupe, KeepsOneResultPerFileAndPrefersTheCloudFolder)
{
    // One file reached two ways: by a hard link in a folder of the home, and under the
    // cloud-storage folder.
    wf::test::TempTree tree;
    const QString cloud = tree.file(QStringLiteral("home/CloudStorage/Drive-me/report.pdf"), "pdf");
    const QString outside = tree(QStringLiteral("home/Documents/report.pdf"));
    QDir().mkpath(tree(QStringLiteral("home/Documents")));
    // A hard link gives the same inode a second name, so neither path is the target of the other
    // and resolving links cannot bring them together.
    ASSERT_EQ(::link(cloud.toUtf8().constData(), outside.toUtf8().constData()), 0);
    const QString other = tree.file(QStringLiteral("home/Documents/other.txt"));
    const QString linkedFolder = tree.symlink(QStringLiteral("home/Docs"), tree(QStringLiteral("home/Documents")));
    const std::optional<FileIdentity> id = fileIdentity(url(cloud));
    ASSERT_EQ(id, fileIdentity(url(outside)));

    using Outcome = FileIdentityDedupe::Outcome;
    struct Insert {
        QString path;
        std::optional<FileIdentity> identity;
        // The position passed in with this result. A replacement answers with the index of the
        // record it replaces, not with this one.
        int index;
        Outcome expected;
    };
    struct Case {
        const char *name;
        std::vector<Insert> inserts;
    };
    // With an identity, the second case runs: outside at 0 is new, cloud at 5 replaces index 0,
    // and from then on the record holds the cloud path, so both later inserts are duplicates.
    // Without an identity the path has to serve as the key: Docs/report.pdf leads through the link
    // to Documents/report.pdf and is a duplicate, while the hard link in the cloud folder is a
    // path of its own and counts as new.
    const Case cases[] = {
        {"the same URL twice", {{outside, id, 0, Outcome::isNew()}, {outside, id, 1, Outcome::duplicate()}}},
        {"outside, then in the cloud folder, then again",
         {{outside, id, 0, Outcome::isNew()}, {cloud, id, 5, Outcome::replace(0)},
          {outside, id, 6, Outcome::duplicate()}, {cloud, id, 7, Outcome::duplicate()}}},
        {"in the cloud folder first", {{cloud, id, 0, Outcome::isNew()}, {outside, id, 5, Outcome::duplicate()}}},
        {"different files", {{outside, id, 0, Outcome::isNew()}, {other, fileIdentity(url(other)), 1, Outcome::isNew()}}},
        {"without identities, a linked folder is the same folder",
         {{outside, std::nullopt, 0, Outcome::isNew()},
          {linkedFolder + QStringLiteral("/report.pdf"), std::nullopt, 3, Outcome::duplicate()}}},
        {"without identities, the cloud path of a linked file is another key",
         {{outside, std::nullopt, 0, Outcome::isNew()}, {cloud, std::nullopt, 1, Outcome::isNew()}}},
    };
    for (const Case &c : cases) {
        // A fresh object for each case, as records left from the case before would turn new
        // results into duplicates.
        FileIdentityDedupe dedupe;
        for (std::size_t i = 0; i < c.inserts.size(); ++i) {
            const Insert &in = c.inserts[i];
            EXPECT_EQ(dedupe.insert(url(in.path), in.identity, in.index), in.expected) << c.name << ", insert " << i;
        }
    }

    // The record after a replacement: the first index, the cloud path.
    FileIdentityDedupe dedupe;
    dedupe.insert(url(outside), id, 0);
    dedupe.insert(url(cloud), id, 5);
    const FileIdentityDedupe::Entry expected{0, cloud};
    EXPECT_EQ(dedupe.entries.at(*id), expected);
}

TEST(ResolveVolPath, FindsAMovedFileNearItsLastPath)
{
    struct Case {
        const char *name;
        QString item;              // its path before
        QString renamed, renameTo; // what is renamed (the item or a folder above it); empty: the item is deleted
        QString expected;          // where it is found; empty: nowhere
    };
    const QString item = QStringLiteral("p/a/item"), deepItem = QStringLiteral("p/a/b/item");
    // For p/a/b/item, the folder p/c lies beside p/a, so the search has to climb to p and come
    // down again. Renaming p/a to p/z takes away the folders of the last path themselves and
    // leaves p as the nearest one that still exists. In the first case both rename paths are
    // equal, which means that nothing is moved.
    const Case cases[] = {
        {"not moved", item, item, item, item},
        {"renamed in place", item, item, QStringLiteral("p/a/renamed"), QStringLiteral("p/a/renamed")},
        {"moved into a sibling's subfolder", item, item, QStringLiteral("p/a/sib/deeper/item"), QStringLiteral("p/a/sib/deeper/item")},
        {"moved to an uncle", deepItem, deepItem, QStringLiteral("p/c/item"), QStringLiteral("p/c/item")},
        {"moved into a cousin's subfolder", deepItem, deepItem, QStringLiteral("p/c/d/item"), QStringLiteral("p/c/d/item")},
        {"its grandparent renamed", deepItem, QStringLiteral("p/a"), QStringLiteral("p/z"), QStringLiteral("p/z/b/item")},
        {"deleted", item, {}, {}, {}},
    };
    for (const Case &c : cases) {
        for (const bool isFolder : {false, true}) {
            const std::string name = std::string(c.name) + (isFolder ? " (folder)" : " (file)");
            wf::test::TempTree tree;
            if (isFolder)
                tree.dir(c.item);
            else
                tree.file(c.item, "content");
            // Made before the move, because a rename does not create the folders of its
            // destination.
            tree.dir(QStringLiteral("p/a/sib/deeper"));
            tree.dir(QStringLiteral("p/c/d"));
            // Read before the move: afterwards the old path may lead nowhere, and there would be
            // no identity to dereference.
            const FileIdentity id = *fileIdentity(url(tree(c.item)));
            // Held open, a deleted item keeps its inode number until the search is over: ext4
            // would otherwise soon give it to a file of a test running beside this one, and
            // the search, climbing up the shared disk, could find that.
            const int keep = ::open(tree(c.item).toUtf8().constData(), O_RDONLY | O_CLOEXEC);
            if (c.renamed.isEmpty()) {
                ASSERT_TRUE(isFolder ? QDir(tree(c.item)).removeRecursively() : QFile::remove(tree(c.item))) << name;
            } else if (c.renamed != c.renameTo) {
                ASSERT_TRUE(QDir().rename(tree(c.renamed), tree(c.renameTo))) << name;
            }

            // The hint is the old path in each case, even where the item or a folder above it is
            // gone.
            const std::optional<QUrl> resolved = resolveVolPath(id.device, id.inode, url(tree(c.item)));
            ::close(keep);
            EXPECT_EQ(resolved, c.expected.isEmpty() ? std::nullopt : std::optional(url(tree(c.expected)))) << name;
        }
    }
}

TEST(ResolveVolPath, NeitherFollowsLinksNorSpendsMoreThanItsBudget)
{
    wf::test::TempTree tree;
    const QString item = tree.file(QStringLiteral("p/a/item"), "x");
    const FileIdentity id = *fileIdentity(url(item));

    // Moved out of reach, to a folder the search could only reach through a link.
    tree.dir(QStringLiteral("elsewhere/x/y/z/w"));
    tree.symlink(QStringLiteral("p/a/shortcut"), tree(QStringLiteral("elsewhere/x/y/z/w")));
    // The item now lies five folders below the root of the tree. The folder of the hint still
    // exists, but all it holds is the link.
    ASSERT_TRUE(QFile::rename(item, tree(QStringLiteral("elsewhere/x/y/z/w/item"))));
    EXPECT_FALSE(resolveVolPath(id.device, id.inode, url(item)).has_value()) << "through the link only";

    // Next to the hint's folder, behind more entries than the budget: breadth first, every
    // entry of the folder comes before anything in its subfolders.
    tree.dir(QStringLiteral("p/a/sub"));
    ASSERT_TRUE(QFile::rename(tree(QStringLiteral("elsewhere/x/y/z/w/item")), tree(QStringLiteral("p/a/sub/item"))));
    EXPECT_EQ(resolveVolPath(id.device, id.inode, url(item)), url(tree(QStringLiteral("p/a/sub/item")))) << "within the budget";
    const QByteArray folder = tree(QStringLiteral("p/a")).toUtf8();
    // These files use up the budget by their number alone, in whatever order the folder lists
    // them, so the item in sub is not reached although it has not moved since the successful
    // search above.
    for (int i = 0; i < kIdentitySearchBudget; ++i) {
        const QByteArray name = folder + "/f" + QByteArray::number(i);
        QFile f(QString::fromUtf8(name));
        // Opening for writing creates the empty file. It is closed when f goes out of scope, so
        // the loop does not pile up open descriptors.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(resolveVolPath(id.device, id.inode, url(item)).has_value()) << "beyond the budget";
}
