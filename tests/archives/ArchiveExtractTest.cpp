// Extraction of real archives into temporary folders: what lands matches bsdtar, and nothing an
// archive says ever writes outside the destination.

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveReader.h"

#include "archives/ArchiveFixtures.h"
#include "model/FileItemReader.h"
#include "platform/FileSystemCalls.h"
#include "platform/NewFileMode.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "support/FatVolume.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

using Case = ArchiveReaderError::Case;

QStringList namesIn(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

/// A destination beside an empty sentinel folder, in a parent that holds nothing else: after
/// each extraction the sentinel must still be empty and the parent hold only the two.
struct Workplace {
    TempTree tree;
    QString archives = tree.dir(QStringLiteral("archives"));
    QString parent = tree.dir(QStringLiteral("work"));
    QString sentinel = tree.dir(QStringLiteral("work/sentinel"));
    QString destination = tree(QStringLiteral("work/dest"));

    QString archive(const QString &name) const { return archives + u'/' + name; }
    QString inside(const QString &relative) const { return destination + u'/' + relative; }
    void expectNothingOutside() const
    {
        EXPECT_EQ(namesIn(sentinel), QStringList());
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("dest"), QStringLiteral("sentinel")}));
    }
    /// No temporary of a file in the middle of being written is left anywhere inside.
    void expectNoPartialFiles() const
    {
        for (const QString &name : namesIn(destination))
            EXPECT_FALSE(platform::lastPathComponent(name).startsWith(QLatin1String(".wf-part-"))) << name.toStdString();
    }
};

ArchiveReader::ExtractResult extractAll(const QString &archive, const QString &destination, bool readOnly = false,
                                        const ExtractHooks &hooks = {}, const std::optional<QString> &password = std::nullopt)
{
    return ArchiveReader::extract(localUrl(archive), localUrl(destination), std::nullopt, password, readOnly, hooks);
}

/// A pax tar made by Python's tarfile: `body` adds members to the open TarFile `t` with the
/// helpers data() and entry(); `argument` is its sys.argv[2].
QString pythonTar(const QString &archive, const QString &body, const QString &argument = {})
{
    python(QStringLiteral("import io, sys, tarfile\n"
                          "def data(t, name, content, mode=0o644, **kw):\n"
                          "    info = tarfile.TarInfo(name); info.size = len(content); info.mode = mode; info.mtime = 1559390400\n"
                          "    for k, v in kw.items(): setattr(info, k, v)\n"
                          "    t.addfile(info, io.BytesIO(content))\n"
                          "def entry(t, name, kind, **kw):\n"
                          "    info = tarfile.TarInfo(name); info.type = kind; info.mtime = 1559390400\n"
                          "    for k, v in kw.items(): setattr(info, k, v)\n"
                          "    t.addfile(info)\n"
                          "with tarfile.open(sys.argv[1], 'w', format=tarfile.PAX_FORMAT) as t:\n")
               + body,
           {archive, argument});
    return archive;
}

/// The fixture of the comparison with bsdtar: the reader's source tree with modes, folders of
/// two modes and a hard link added, every item dated 2019.
QString comparisonTree(const TempTree &tree)
{
    const QString source = makeSourceTree(tree);
    tree.file(QStringLiteral("src/tools/run.sh"), "#!/bin/sh\n");
    tree.file(QStringLiteral("src/private/key.txt"), "k");
    tree.file(QStringLiteral("src/docs/twin.txt"), "twin data");
    const auto chmod = [&](const QString &relative, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(source + u'/' + relative).constData(), mode), 0);
    };
    chmod(QStringLiteral("docs/notes.txt"), 0644);
    chmod(QStringLiteral("tools/run.sh"), 0755);
    chmod(QStringLiteral("private/key.txt"), 0600);
    chmod(QStringLiteral("tools"), 0755);
    chmod(QStringLiteral("private"), 0750);
    EXPECT_EQ(::link(QFile::encodeName(source + QStringLiteral("/docs/twin.txt")).constData(),
                     QFile::encodeName(source + QStringLiteral("/docs/twin-link.txt")).constData()),
              0);
    dateEverything(source);
    return source;
}

class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) { }
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(ArchiveExtractCompare, GoodArchivesExtractAsBsdtarDoes)
{
    const UmaskScope umask(022);
    const TempTree tree;
    const QString source = comparisonTree(tree);
    const auto with = [&](const QString &name, const QStringList &options) {
        return [&source, &tree, name, options] { return bsdtarArchive(source, tree(name), options); };
    };
    const QString format = QStringLiteral("--format");
    const struct {
        const char *name;
        std::function<QString()> make;
    } rows[] = {
        {"zip", with(QStringLiteral("a.zip"), {format, QStringLiteral("zip")})},
        {"tar", with(QStringLiteral("a.tar"), {format, QStringLiteral("gnutar")})},
        {"tar.gz", with(QStringLiteral("a.tar.gz"), {QStringLiteral("-z")})},
        {"tar.bz2", with(QStringLiteral("a.tar.bz2"), {QStringLiteral("-j")})},
        {"tar.xz", with(QStringLiteral("a.tar.xz"), {QStringLiteral("-J")})},
        {"tar.zst", with(QStringLiteral("a.tar.zst"), {QStringLiteral("--zstd")})},
        {"7z", with(QStringLiteral("a.7z"), {format, QStringLiteral("7zip")})},
        {"cpio", with(QStringLiteral("a.cpio"), {format, QStringLiteral("newc")})},
        {"iso9660", with(QStringLiteral("a.iso"), {format, QStringLiteral("iso9660"), QStringLiteral("--options"),
                                                    QStringLiteral("iso9660:rockridge=strict")})},
        {"pax", with(QStringLiteral("a.pax"), {format, QStringLiteral("pax")})},
        {"rar", [&tree] { return storedRarWithEncryptedEntry(tree(QStringLiteral("a.rar")), false); }},
    };
    using Naming = ArchiveReader::FileNaming;
    const struct {
        const char *name;
        Naming naming;
    } namings[] = {{"nameless", Naming::automatic}, {"nameless, linked through /proc", Naming::throughProc},
                   {"temporary name", Naming::temporaryName}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString archive = row.make();
        const QString theirs = tree.dir(QStringLiteral("theirs-%1").arg(QLatin1String(row.name)));
        const ProcessResult unpacked = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                                  QStringLiteral("umask 022; bsdtar -xpf \"$0\" --no-same-owner -C \"$1\""),
                                                                  archive, theirs},
                                           60000);
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.constData();
        const QByteArray want = treeDump(theirs);
        EXPECT_FALSE(want.isEmpty());
        // Every way a file may get its name gives the same tree.
        for (const auto &naming : namings) {
            SCOPED_TRACE(naming.name);
            ArchiveReader::setFileNamingForTesting(naming.naming);
            const QString ours = tree(QStringLiteral("ours-%1-%2").arg(QLatin1String(row.name)).arg(int(naming.naming)));
            const ArchiveReader::ExtractResult extracted = extractAll(archive, ours);
            ArchiveReader::setFileNamingForTesting(Naming::automatic);
            ASSERT_TRUE(extracted.has_value()) << extracted.error().localizedDescription().toStdString();
            EXPECT_EQ(treeDump(ours).toStdString(), want.toStdString());
        }
    }
}

TEST(ArchiveExtractCompare, TopLevelNamesComeSortedByCodePoint)
{
    Workplace place;
    const QString zip = pythonZip(place.archive(QStringLiteral("a.zip")),
                                  {QStringLiteral("b/x"), QStringLiteral("a.txt"), QStringLiteral("B/y"), QStringLiteral("__MACOSX/._a.txt"),
                                   QStringLiteral("._a.txt")});
    const ArchiveReader::ExtractResult extracted = extractAll(zip, place.destination);
    ASSERT_TRUE(extracted.has_value());
    EXPECT_EQ(*extracted, (QList<QUrl>{localUrl(place.inside(QStringLiteral("B"))), localUrl(place.inside(QStringLiteral("a.txt"))),
                                       localUrl(place.inside(QStringLiteral("b")))}));
    EXPECT_EQ(namesIn(place.destination),
              (QStringList{QStringLiteral("B"), QStringLiteral("B/y"), QStringLiteral("a.txt"), QStringLiteral("b"), QStringLiteral("b/x")}));
}

// ---- Hostile archives ------------------------------------------------------------------------

TEST(ArchiveExtractHostile, NothingLandsOutsideTheDestination)
{
    struct stat passwd {};
    ASSERT_EQ(::stat("/etc/passwd", &passwd), 0);
    const struct Row {
        const char *name;
        // Makes the archive in the workplace; returns its path.
        std::function<QString(const Workplace &)> make;
        bool readOnly = false;
        std::function<void(const Workplace &, const ArchiveReader::ExtractResult &)> check;
    } rows[] = {
        {"parent names in a zip",
         [](const Workplace &w) {
             return pythonZip(w.archive(QStringLiteral("a.zip")),
                              {QStringLiteral("../evil"), QStringLiteral("a/../../evil"), QStringLiteral("..\\evil")});
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(namesIn(w.destination), QStringList());
         }},
        {"an absolute name",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")), QStringLiteral("    data(t, sys.argv[2] + '/abs', b'abs')\n"),
                              w.sentinel);
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(contentOf(w.inside(w.sentinel.mid(1) + QStringLiteral("/abs"))), "abs");
         }},
        {"links out, then written through",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    entry(t, 'l', tarfile.SYMTYPE, linkname=sys.argv[2])\n"
                                             "    data(t, 'l/x', b'x')\n"
                                             "    entry(t, 'up', tarfile.SYMTYPE, linkname='..')\n"
                                             "    data(t, 'up/x', b'x')\n"),
                              w.sentinel);
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_FALSE(S_ISLNK(modeOf(w.inside(QStringLiteral("l")))));
             EXPECT_FALSE(S_ISLNK(modeOf(w.inside(QStringLiteral("up")))));
         }},
        {"a chain of links that climbs out",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    entry(t, 'sub', tarfile.DIRTYPE, mode=0o755)\n"
                                             "    entry(t, 'sub/l1', tarfile.SYMTYPE, linkname='.')\n"
                                             "    entry(t, 'sub/l1/l2', tarfile.SYMTYPE, linkname='..')\n"
                                             "    entry(t, 'sub/l1/l2/l3', tarfile.SYMTYPE, linkname='..')\n"
                                             "    data(t, 'sub/l1/l2/l3/evil', b'evil')\n"));
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(namesIn(w.destination), (QStringList{QStringLiteral("sub"), QStringLiteral("sub/l1")}));
             EXPECT_TRUE(S_ISLNK(modeOf(w.inside(QStringLiteral("sub/l1")))));
         }},
        {"a file over a link",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    data(t, 'a.txt', b'original')\n"
                                             "    entry(t, 'x', tarfile.SYMTYPE, linkname='a.txt')\n"
                                             "    data(t, 'x', b'through the link')\n"));
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_FALSE(r.has_value());
             EXPECT_EQ(r.error().kind, Case::createFailed);
             EXPECT_EQ(r.error().path, QStringLiteral("x"));
             EXPECT_EQ(r.error().errorCode, EEXIST);
             EXPECT_EQ(contentOf(w.inside(QStringLiteral("a.txt"))), "original");
             w.expectNoPartialFiles();
         }},
        {"hard links out and to nothing",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    entry(t, 'up', tarfile.LNKTYPE, linkname='../../etc/passwd')\n"
                                             "    entry(t, 'abs', tarfile.LNKTYPE, linkname='/etc/passwd')\n"
                                             "    entry(t, 'none', tarfile.LNKTYPE, linkname='never-written')\n"
                                             "    data(t, 'kept.txt', b'k')\n"));
         },
         false,
         [passwd](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(namesIn(w.destination), QStringList{QStringLiteral("kept.txt")});
             struct stat now {};
             ASSERT_EQ(::stat("/etc/passwd", &now), 0);
             EXPECT_EQ(now.st_nlink, passwd.st_nlink);
         }},
        {"devices and a pipe",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    entry(t, 'null', tarfile.CHRTYPE, devmajor=1, devminor=3)\n"
                                             "    entry(t, 'disk', tarfile.BLKTYPE, devmajor=8, devminor=0)\n"
                                             "    entry(t, 'dev/pipe', tarfile.FIFOTYPE)\n"));
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(namesIn(w.destination), QStringList());
         }},
        {"special mode bits",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    data(t, 'setuid', b'u', mode=0o4755, uid=0, gid=0)\n"
                                             "    data(t, 'setgid', b'g', mode=0o2755, uid=12345, gid=12345)\n"
                                             "    data(t, 'sticky', b's', mode=0o1777)\n"
                                             "    data(t, 'none', b'n', mode=0o000)\n"));
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(modeOf(w.inside(QStringLiteral("setuid"))) & 07777, 0755u);
             EXPECT_EQ(modeOf(w.inside(QStringLiteral("setgid"))) & 07777, 0755u);
             EXPECT_EQ(modeOf(w.inside(QStringLiteral("sticky"))) & 07777, 0777u & ~platform::processUmask());
             EXPECT_EQ(modeOf(w.inside(QStringLiteral("none"))) & 07777, 0600u);
             // Owners are never restored: everything belongs to whoever extracts.
             struct stat status {};
             ASSERT_EQ(::stat(QFile::encodeName(w.inside(QStringLiteral("setgid"))).constData(), &status), 0);
             EXPECT_EQ(status.st_uid, ::geteuid());
             EXPECT_EQ(status.st_gid, ::getegid());
         }},
        {"special mode bits, read-only",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    data(t, 'setuid', b'u', mode=0o4755)\n"
                                             "    data(t, 'none', b'n', mode=0o000)\n"));
         },
         true,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(modeOf(w.inside(QStringLiteral("setuid"))) & 07777, 0555u);
             EXPECT_EQ(modeOf(w.inside(QStringLiteral("none"))) & 07777, 0400u);
         }},
        {"a file twice",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")),
                              QStringLiteral("    data(t, 'f.txt', b'first copy')\n"
                                             "    data(t, 'f.txt', b'second')\n"));
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(contentOf(w.inside(QStringLiteral("f.txt"))), "second");
             EXPECT_EQ(namesIn(w.destination), QStringList{QStringLiteral("f.txt")});
         }},
        {"a NUL in a pax name",
         [](const Workplace &w) {
             return pythonTar(w.archive(QStringLiteral("a.tar")), QStringLiteral("    data(t, 'ok\\0/../../evil', b'ok')\n"));
         },
         false,
         [](const Workplace &w, const ArchiveReader::ExtractResult &r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_EQ(namesIn(w.destination), QStringList{QStringLiteral("ok")});
         }},
    };
    // Both walks: openat2() in one call, and one component at a time where the kernel lacks it.
    for (const bool componentWalk : {false, true}) {
        ArchiveReader::setComponentWalkForTesting(componentWalk);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (componentWalk ? " (component walk)" : ""));
            const Workplace w;
            const QString archive = row.make(w);
            const ArchiveReader::ExtractResult result = extractAll(archive, w.destination, row.readOnly);
            row.check(w, result);
            w.expectNothingOutside();
        }
    }
    ArchiveReader::setComponentWalkForTesting(false);
}

// What an archive holds opens nothing to others beyond what the person's umask allows: a file or
// folder stored open to everyone comes out less the umask, as any program's new file does.
TEST(ArchiveExtractHostile, ModesFollowTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const UmaskScope umask(mask);
        Workplace w;
        const QString tar = pythonTar(w.archive(QStringLiteral("a.tar")),
                                      QStringLiteral("    entry(t, 'open', tarfile.DIRTYPE, mode=0o777)\n"
                                                     "    data(t, 'open/shared.txt', b'x', mode=0o666)\n"
                                                     "    data(t, 'run.sh', b'y', mode=0o777)\n"));
        const ArchiveReader::ExtractResult extracted = extractAll(tar, w.destination);
        ASSERT_TRUE(extracted.has_value()) << extracted.error().localizedDescription().toStdString();
        EXPECT_EQ(modeOf(w.inside(QStringLiteral("open"))) & 07777, 0777u & ~mask);
        EXPECT_EQ(modeOf(w.inside(QStringLiteral("open/shared.txt"))) & 07777, 0666u & ~mask);
        EXPECT_EQ(modeOf(w.inside(QStringLiteral("run.sh"))) & 07777, 0777u & ~mask);
    }
}

// ---- Size guards -----------------------------------------------------------------------------

TEST(ArchiveExtractHostile, TheListingAndTheExtractionAgreeOnEntriesBelowALinkOrAFile)
{
    Workplace w;
    const QString tar = pythonTar(w.archive(QStringLiteral("a.tar")),
                                  QStringLiteral("    data(t, 'dir/kept.txt', b'k')\n"
                                                 "    entry(t, 'link', tarfile.SYMTYPE, linkname='dir')\n"
                                                 "    data(t, 'link/x', b'through the link')\n"
                                                 "    entry(t, 'deep', tarfile.SYMTYPE, linkname='dir')\n"
                                                 "    data(t, 'deep/a/b', b'two folders below the link')\n"
                                                 "    entry(t, 'out', tarfile.SYMTYPE, linkname='/etc')\n"
                                                 "    data(t, 'out/y', b'below a link that is never made')\n"
                                                 "    data(t, 'f', b'a file')\n"
                                                 "    data(t, 'f/z', b'below a file')\n"
                                                 "    data(t, 'dir/later.txt', b'l')\n"));
    const ArchiveReader::Result listed = ArchiveReader::read(localUrl(tar), std::nullopt);
    ASSERT_TRUE(listed.has_value());
    QStringList paths = listed->entries.keys();
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("deep"), QStringLiteral("dir"), QStringLiteral("dir/kept.txt"), QStringLiteral("dir/later.txt"),
                                  QStringLiteral("f"), QStringLiteral("link"), QStringLiteral("out")}));
    for (const char *link : {"link", "deep", "out"}) {
        SCOPED_TRACE(link);
        const ArchiveEntry entry = listed->entries.value(QString::fromLatin1(link));
        EXPECT_TRUE(entry.isSymlink) << "listed as the link it is";
        EXPECT_FALSE(entry.isDirectory);
        EXPECT_TRUE(listed->entriesIn(QString::fromLatin1(link)).isEmpty());
    }

    const ArchiveReader::ExtractResult extracted = extractAll(tar, w.destination);
    ASSERT_TRUE(extracted.has_value());
    // What the listing shows, but the link out, which extraction never makes.
    EXPECT_EQ(namesIn(w.destination), (QStringList{QStringLiteral("deep"), QStringLiteral("dir"), QStringLiteral("dir/kept.txt"),
                                                   QStringLiteral("dir/later.txt"), QStringLiteral("f"), QStringLiteral("link")}));
    EXPECT_TRUE(S_ISLNK(modeOf(w.inside(QStringLiteral("link")))));
    EXPECT_EQ(contentOf(w.inside(QStringLiteral("f"))), "a file");
    w.expectNothingOutside();
}

// A link of an archive is listed as the same link made on disk reads: its kind a link's, its
// size its target's length, whatever its name suggests.
TEST(ArchiveExtractHostile, ALinkIsListedAsALinkNotAsWhatItNames)
{
    Workplace w;
    const QString tar = pythonTar(w.archive(QStringLiteral("linkwrite.tar")),
                                  QStringLiteral("    data(t, 'file.txt', b'some text')\n"
                                                 "    entry(t, 'dotlink', tarfile.SYMTYPE, linkname='.')\n"
                                                 "    entry(t, 'link', tarfile.SYMTYPE, linkname='file.txt')\n"
                                                 "    entry(t, 'rel', tarfile.SYMTYPE, linkname='../outside/notes.txt')\n"
                                                 "    entry(t, 'also.txt', tarfile.SYMTYPE, linkname='file.txt')\n"));
    const ArchiveReader::Result listed = ArchiveReader::read(localUrl(tar), std::nullopt);
    ASSERT_TRUE(listed.has_value());
    const QString disk = w.archive(QStringLiteral("ondisk"));
    QDir().mkpath(disk);
    for (const auto &[name, target] : {std::pair{"dotlink", "."}, std::pair{"link", "file.txt"}, std::pair{"rel", "../outside/notes.txt"}}) {
        SCOPED_TRACE(name);
        const ArchiveEntry entry = listed->entries.value(QString::fromLatin1(name));
        const FileItem item = ArchiveBrowser::fileItem(entry, localUrl(tar));
        // The same link on disk, as the folder listing reads it.
        const QString onDisk = disk + u'/' + QString::fromLatin1(name);
        ASSERT_EQ(::symlink(target, QFile::encodeName(onDisk).constData()), 0);
        const std::optional<FileItem> local = FileItemReader::fromUrl(QUrl::fromLocalFile(onDisk));
        ASSERT_TRUE(local.has_value());
        EXPECT_TRUE(item.isSymlink);
        EXPECT_FALSE(item.isDirectory);
        EXPECT_EQ(item.utType, local->utType);
        EXPECT_EQ(item.utType, QStringLiteral("inode/symlink"));
        EXPECT_EQ(item.size, local->size);
    }
    const FileItem file = ArchiveBrowser::fileItem(listed->entries.value(QStringLiteral("file.txt")), localUrl(tar));
    EXPECT_EQ(file.utType, QStringLiteral("text/plain"));
    EXPECT_EQ(file.size, 9);

    // The folder's listing, which shares one type among the names of one extension, alike.
    const ArchiveBrowser::Listing folder = ArchiveBrowser::folderItems(*listed, localUrl(tar), QString(), true);
    ASSERT_TRUE(folder.has_value());
    QStringList kinds;
    for (const FileItem &item : *folder)
        kinds << item.name + u'=' + item.utType.value_or(QStringLiteral("-"));
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("also.txt=inode/symlink"), QStringLiteral("dotlink=inode/symlink"), QStringLiteral("file.txt=text/plain"),
                                  QStringLiteral("link=inode/symlink"), QStringLiteral("rel=inode/symlink")}));
}

TEST(ArchiveExtractSpace, AnEntryLargerThanDeclaredStopsAtItsSize)
{
    Workplace w;
    const QString zip = w.archive(QStringLiteral("bomb.zip"));
    // Both size fields of the one entry say 10 bytes; its data inflates to 10 MiB.
    python(QStringLiteral(R"(
import struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('zeros.bin', b'\0' * (10 << 20))
data = bytearray(open(sys.argv[1], 'rb').read())
struct.pack_into('<I', data, 22, 10)
central = data.rfind(b'PK\x01\x02')
struct.pack_into('<I', data, central + 24, 10)
open(sys.argv[1], 'wb').write(data)
)"),
           {zip});
    const ArchiveReader::ExtractResult result = extractAll(zip, w.destination);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Case::entryTooLarge);
    EXPECT_EQ(result.error().localizedDescription(),
              QStringLiteral("“zeros.bin” holds more data than the archive says it has. The archive may be damaged."));
    EXPECT_EQ(namesIn(w.destination), QStringList());
    w.expectNothingOutside();
}

TEST(ArchiveExtractSpace, MoreThanIsFreeWritesNothing)
{
    Workplace w;
    const QString zip = pythonZip(w.archive(QStringLiteral("a.zip")), {QStringLiteral("a.txt")});
    ExtractHooks hooks;
    hooks.expectedBytes = qint64(1) << 40;
    const ArchiveReader::ExtractResult result = extractAll(zip, w.destination, false, hooks);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Case::notEnoughSpace);
    EXPECT_EQ(result.error().needed, qint64(1) << 40);
    EXPECT_TRUE(result.error().localizedDescription().startsWith(QStringLiteral("There isn’t enough space to extract this. It needs ")))
        << result.error().localizedDescription().toStdString();
    EXPECT_FALSE(QFileInfo::exists(w.destination));
}

TEST(ArchiveExtractSpace, StopsAtTheFloorWhileWriting)
{
    Workplace w;
    const QString archive = w.archive(QStringLiteral("zeros.tar.gz"));
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                          QStringLiteral("cd \"$0\" && truncate -s 200M zeros.bin && echo a > a.txt "
                                                                         "&& tar -czf \"$1\" a.txt zeros.bin && rm zeros.bin"),
                                                          w.tree.dir(QStringLiteral("src")), archive},
                                   120000);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    std::atomic<qint64> written{0};
    SpaceCalls calls;
    calls.freeBytes = [&written] { return (qint64(160) << 20) - written.load(); };
    const InstalledCalls installed(&calls);
    ExtractHooks hooks;
    hooks.progress = [&written](qint64 bytes, qint64) { written = bytes; };
    const ArchiveReader::ExtractResult result = extractAll(archive, w.destination, false, hooks);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Case::notEnoughSpace);
    EXPECT_EQ(result.error().localizedDescription(), QStringLiteral("There isn’t enough space left to finish extracting."));
    EXPECT_LT(written.load(), qint64(140) << 20);
    EXPECT_EQ(namesIn(w.destination), QStringList{QStringLiteral("a.txt")});
}

TEST(ArchiveExtractSpace, AFullDiskFailsTheWriteAndLeavesNoPartialFile)
{
    const FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << volume.skipReason().toStdString();
    const TempTree tree;
    const QString archive = tree(QStringLiteral("zeros.tar.gz"));
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                          QStringLiteral("cd \"$0\" && truncate -s 80M zeros.bin && tar -czf \"$1\" zeros.bin"),
                                                          tree.dir(QStringLiteral("src")), archive},
                                   120000);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    SpaceCalls calls;
    calls.freeBytes = [] { return qint64(1) << 40; };
    const InstalledCalls installed(&calls);
    const QString destination = volume.path(QStringLiteral("out"));
    const ArchiveReader::ExtractResult result = extractAll(archive, destination);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Case::writeFailed);
    // fusefat answers a write to a full volume with EPERM where a kernel file system says
    // ENOSPC; either way the person reads the system's own reason.
    EXPECT_TRUE(result.error().errorCode == ENOSPC || result.error().errorCode == EPERM) << result.error().errorCode;
    EXPECT_EQ(result.error().localizedDescription(), QStringLiteral("Couldn’t write “zeros.bin”: ")
                                                         + platform::PosixError::fromErrno(result.error().errorCode).description);
    EXPECT_EQ(namesIn(destination), QStringList());
}

// ---- Cancel and pause ------------------------------------------------------------------------

QString archiveWithBigFileLast(const Workplace &w, int megabytes)
{
    const QString archive = w.archive(QStringLiteral("big.tar"));
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                          QStringLiteral("cd \"$0\" && echo one > a.txt && echo two > b.txt "
                                                                         "&& head -c %1M /dev/urandom > big.bin && tar -cf \"$1\" a.txt b.txt big.bin")
                                                              .arg(megabytes),
                                                          w.tree.dir(QStringLiteral("src")), archive},
                                   120000);
    EXPECT_EQ(made.exitCode, 0) << made.err.constData();
    return archive;
}

TEST(ArchiveExtractCancel, CancellingInsideAFileRemovesItAndKeepsTheOnesBefore)
{
    Workplace w;
    const QString archive = archiveWithBigFileLast(w, 50);
    ExtractHooks hooks;
    hooks.progress = [&hooks](qint64 bytes, qint64) {
        if (bytes > (qint64(4) << 20))
            hooks.cancel.cancel();
    };
    const ArchiveReader::ExtractResult result = extractAll(archive, w.destination, false, hooks);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Case::cancelled);
    EXPECT_EQ(namesIn(w.destination), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(ArchiveBrowser::failureFor(result.error()).kind, ArchiveBrowser::Failure::Case::cancelled);
}

TEST(ArchiveExtractCancel, NothingIsWrittenWhileThePausePointHolds)
{
    Workplace w;
    const QString archive = archiveWithBigFileLast(w, 3);
    QSemaphore held;
    std::atomic_bool waiting{false};
    std::atomic_bool first{true};
    std::atomic<qint64> written{0};
    ExtractHooks hooks;
    hooks.pausePoint = [&] {
        if (first.exchange(false)) {
            waiting = true;
            held.acquire();
        }
    };
    hooks.progress = [&written](qint64 bytes, qint64) { written = bytes; };
    ArchiveReader::ExtractResult result = std::unexpected(ArchiveReaderError::of(Case::unavailable));
    std::thread worker([&] { result = extractAll(archive, w.destination, false, hooks); });
    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }, 30000));
    EXPECT_EQ(written.load(), 0);
    EXPECT_EQ(namesIn(w.destination), QStringList());
    held.release();
    worker.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(written.load(), (qint64(3) << 20) + 8);
    EXPECT_EQ(QFileInfo(w.inside(QStringLiteral("big.bin"))).size(), qint64(3) << 20);
}

// ---- Chosen paths ----------------------------------------------------------------------------

TEST(ArchiveExtractChosen, ChosenPathsClaimTheirEntries)
{
    const struct Row {
        QStringList paths;
        QStringList returned; // relative to the destination; empty with a failure
        std::optional<Case> failure;
        QStringList written;
    } rows[] = {
        {{QStringLiteral("docs")}, {QStringLiteral("docs")}, {}, {QStringLiteral("docs"), QStringLiteral("docs/a.txt"), QStringLiteral("docs/sub"), QStringLiteral("docs/sub/c.txt")}},
        {{QStringLiteral("docs/a.txt")}, {QStringLiteral("a.txt")}, {}, {QStringLiteral("a.txt")}},
        {{QStringLiteral("docs"), QStringLiteral("missing.txt")}, {}, Case::notFound,
         {QStringLiteral("docs"), QStringLiteral("docs/a.txt"), QStringLiteral("docs/sub"), QStringLiteral("docs/sub/c.txt")}},
        {{QStringLiteral("a"), QStringLiteral("a/b")}, {}, Case::notFound,
         {QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/x.txt"), QStringLiteral("a/y.txt")}},
        {{QStringLiteral("docs\\a.txt")}, {QStringLiteral("a.txt")}, {}, {QStringLiteral("a.txt")}},
        {{QStringLiteral("/docs/a.txt")}, {QStringLiteral("a.txt")}, {}, {QStringLiteral("a.txt")}},
        {{QStringLiteral("./docs/a.txt")}, {QStringLiteral("a.txt")}, {}, {QStringLiteral("a.txt")}},
        {{QStringLiteral("../top.txt"), QStringLiteral("top.txt")}, {QStringLiteral("top.txt")}, {}, {QStringLiteral("top.txt")}},
        {{QStringLiteral("..")}, {}, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.paths.join(u',').toStdString());
        Workplace w;
        const QString zip = pythonZip(w.archive(QStringLiteral("a.zip")),
                                      {QStringLiteral("docs/a.txt"), QStringLiteral("docs/sub/c.txt"), QStringLiteral("a/b/x.txt"),
                                       QStringLiteral("a/y.txt"), QStringLiteral("top.txt")});
        const ArchiveReader::ExtractResult result =
            ArchiveReader::extract(localUrl(zip), localUrl(w.destination), row.paths, std::nullopt, false, {});
        if (row.failure) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind, *row.failure);
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().localizedDescription().toStdString();
            QList<QUrl> want;
            for (const QString &name : row.returned)
                want.append(localUrl(w.inside(name)));
            EXPECT_EQ(*result, want);
        }
        EXPECT_EQ(namesIn(w.destination), row.written);
        if (row.written.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(w.destination)) << "the archive was not even opened";
        }
    }
}

TEST(ArchiveExtractChosen, AChosenHardLinkGetsTheBytesOfItsUnchosenFile)
{
    Workplace w;
    const QString tar = pythonTar(w.archive(QStringLiteral("a.tar")),
                                  QStringLiteral("    data(t, 'data/file.txt', b'the data')\n"
                                                 "    entry(t, 'links/hl', tarfile.LNKTYPE, linkname='data/file.txt')\n"
                                                 "    data(t, 'other.txt', b'o')\n"));
    const ArchiveReader::ExtractResult result =
        ArchiveReader::extract(localUrl(tar), localUrl(w.destination), QStringList{QStringLiteral("links/hl")}, std::nullopt, false, {});
    ASSERT_TRUE(result.has_value()) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(*result, QList<QUrl>{localUrl(w.inside(QStringLiteral("hl")))});
    EXPECT_EQ(namesIn(w.destination), QStringList{QStringLiteral("hl")});
    EXPECT_EQ(contentOf(w.inside(QStringLiteral("hl"))), "the data");
}

// ---- Passwords -------------------------------------------------------------------------------

TEST(ArchiveExtractPasswords, EncryptedZipsNeedTheRightPassword)
{
    const TempTree tree;
    const QString source = makeSourceTree(tree);
    for (const QString &archive : encryptedZips(tree, source)) {
        SCOPED_TRACE(archive.toStdString());
        const QStringList chosen{QStringLiteral("docs/notes.txt")};
        const auto attempt = [&](const std::optional<QString> &password, const QString &folder) {
            return ArchiveReader::extract(localUrl(archive), localUrl(folder), chosen, password, false, {});
        };
        const QString none = tree(QStringLiteral("none"));
        const ArchiveReader::ExtractResult without = attempt(std::nullopt, none);
        ASSERT_FALSE(without.has_value());
        EXPECT_EQ(without.error().kind, Case::needsPassword);
        const QString wrong = tree(QStringLiteral("wrong"));
        const ArchiveReader::ExtractResult mistaken = attempt(QStringLiteral("nope"), wrong);
        ASSERT_FALSE(mistaken.has_value());
        EXPECT_EQ(mistaken.error().kind, Case::wrongPassword);
        EXPECT_EQ(namesIn(wrong), QStringList());
        const QString right = tree(QStringLiteral("right"));
        ASSERT_TRUE(attempt(QStringLiteral("secret"), right).has_value());
        EXPECT_EQ(contentOf(right + QStringLiteral("/notes.txt")), "notes");
        QDir(none).removeRecursively();
        QDir(wrong).removeRecursively();
        QDir(right).removeRecursively();
    }
}

TEST(ArchiveExtractPasswords, RarDataTheLibraryCannotDecryptIsNeverWritten)
{
    Workplace w;
    const QString rar = storedRarWithEncryptedEntry(w.archive(QStringLiteral("locked.rar")));
    const ArchiveReader::ExtractResult result = extractAll(rar, w.destination);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Case::unreadable);
    EXPECT_EQ(result.error().message, QStringLiteral("“locked.txt” is encrypted in a way Wrenfold can’t open."));
    EXPECT_EQ(namesIn(w.destination), QStringList{QStringLiteral("open.txt")});
    EXPECT_EQ(contentOf(w.inside(QStringLiteral("open.txt"))), "plain");
}

// ---- Other file systems, names as bytes, single streams --------------------------------------

TEST(ArchiveExtractVolumes, AHardLinkOnFatIsACopy)
{
    const FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << volume.skipReason().toStdString();
    const TempTree tree;
    const QString tar = pythonTar(tree(QStringLiteral("a.tar")),
                                  QStringLiteral("    data(t, 'file.txt', b'shared bytes')\n"
                                                 "    entry(t, 'second.txt', tarfile.LNKTYPE, linkname='file.txt')\n"));
    const QString destination = volume.path(QStringLiteral("out"));
    const ArchiveReader::ExtractResult result = extractAll(tar, destination);
    ASSERT_TRUE(result.has_value()) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(contentOf(destination + QStringLiteral("/file.txt")), "shared bytes");
    EXPECT_EQ(contentOf(destination + QStringLiteral("/second.txt")), "shared bytes");
}

TEST(ArchiveExtractNames, NamesThatAreNotUtf8KeepTheirBytes)
{
    Workplace w;
    const QString tar = w.archive(QStringLiteral("latin1.tar"));
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                          QStringLiteral("cd \"$0\" && printf c > \"$(printf 'caf\\351.txt')\" && tar -cf \"$1\" *"),
                                                          w.tree.dir(QStringLiteral("src")), tar});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const QString theirs = w.tree.dir(QStringLiteral("theirs"));
    const ProcessResult unpacked = run(QStringLiteral("env"), {QStringLiteral("LC_ALL=C"), QStringLiteral("bsdtar"), QStringLiteral("-xf"), tar,
                                                               QStringLiteral("-C"), theirs});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.constData();
    ASSERT_TRUE(extractAll(tar, w.destination).has_value());
    const QByteArray want = treeDump(theirs);
    EXPECT_TRUE(want.contains("caf\\xe9.txt")) << want.constData();
    EXPECT_EQ(treeDump(w.destination).toStdString(), want.toStdString());
    // Qt cannot name these files to remove them.
    run(QStringLiteral("find"), {w.tree.path(), QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-delete")});
}

TEST(ArchiveExtractStreams, ALoneCompressedFileIsWrittenUnderItsName)
{
    Workplace w;
    const QString gz = w.archive(QStringLiteral("notes.txt.gz"));
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf 'the notes' | gzip -c > \"$0\""), gz});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    ExtractHooks hooks;
    hooks.singleFileName = QStringLiteral("notes.txt");
    const ArchiveReader::ExtractResult result = extractAll(gz, w.destination, false, hooks);
    ASSERT_TRUE(result.has_value()) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(*result, QList<QUrl>{localUrl(w.inside(QStringLiteral("notes.txt")))});
    EXPECT_EQ(contentOf(w.inside(QStringLiteral("notes.txt"))), "the notes");

    // A damaged zip is no compressed stream: it never comes out as its own bytes.
    const Workplace other;
    const QString broken = other.archive(QStringLiteral("broken.zip"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 not really a zip at all");
    file.close();
    hooks.singleFileName = QStringLiteral("broken");
    const ArchiveReader::ExtractResult refused = extractAll(broken, other.destination, false, hooks);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Case::unreadable);
    EXPECT_EQ(namesIn(other.destination), QStringList());
}

TEST(ArchiveExtractErrors, ExtractionFailuresReachTheBrowserWithTheirTexts)
{
    using Failure = ArchiveBrowser::Failure;
    ArchiveReaderError create = ArchiveReaderError::of(Case::createFailed);
    create.path = QStringLiteral("docs/a.txt");
    create.errorCode = EACCES;
    EXPECT_EQ(create.localizedDescription(), QStringLiteral("Couldn’t create “docs/a.txt”: Permission denied"));
    ArchiveReaderError write = ArchiveReaderError::of(Case::writeFailed);
    write.path = QStringLiteral("big.bin");
    write.errorCode = ENOSPC;
    ArchiveReaderError space = ArchiveReaderError::of(Case::notEnoughSpace);
    space.needed = 3'000'000'000;
    space.available = 1'000'000'000;
    ArchiveReaderError large = ArchiveReaderError::of(Case::entryTooLarge);
    large.path = QStringLiteral("a/zeros.bin");
    const struct {
        ArchiveReaderError error;
        Failure failure;
    } rows[] = {
        {create, {Failure::Case::writeFailed, QStringLiteral("Couldn’t create “docs/a.txt”: Permission denied")}},
        {write, {Failure::Case::writeFailed, QStringLiteral("Couldn’t write “big.bin”: No space left on device")}},
        {space, {Failure::Case::writeFailed, space.localizedDescription()}},
        {large, {Failure::Case::unreadable, QStringLiteral("“zeros.bin” holds more data than the archive says it has. The archive may be damaged.")}},
        {ArchiveReaderError::of(Case::cancelled), {Failure::Case::cancelled, {}}},
    };
    for (const auto &row : rows) {
        const Failure failure = ArchiveBrowser::failureFor(row.error);
        EXPECT_EQ(failure, row.failure);
    }
    EXPECT_EQ(ArchiveBrowser::failureFor(write).localizedDescription(), QStringLiteral("Couldn’t write “big.bin”: No space left on device"));
    EXPECT_TRUE(space.localizedDescription().startsWith(QStringLiteral("There isn’t enough space to extract this. It needs 3")));
}

} // namespace
