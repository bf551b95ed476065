// Listing, extracting and compressing where libarchive cannot be loaded: each fails with the
// text a library failure gives, nothing is written, and the loader's failure is logged once.

#include "archives/ArchiveFixtures.h"
#include "platform/PosixError.h"
#include "support/MissingLibraries.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

// Hides libarchive from a child process and judges it by what it printed, its error stream and the
// files left in the tree. The zip comes from a Python helper, so the fixture does not need the
// hidden library. The MissingLibraries object has to exist before the child is started, and it
// stays in scope until the checks are done.
TEST(ArchiveLibraryMissing, EveryPathFailsWithItsLibraryErrorAndLogsOnce)
{
    TempTree tree;
    const QString archive = pythonZip(tree(QStringLiteral("notes.zip")), {QStringLiteral("a.txt"), QStringLiteral("b/c.txt")});
    const QString item = tree.file(QStringLiteral("item.txt"), "contents");
    const QString into = tree(QStringLiteral("out"));
    const MissingLibraries missing({QStringLiteral("libarchive.so.13")});
    const ProcessResult ran = run(QStringLiteral(WF_BINARY_DIR "/bin/wf_archive_child"), {archive, into, item}, 60000);
    ASSERT_EQ(ran.exitCode, 0) << ran.out.constData() << ran.err.constData();
    const QString out = QString::fromUtf8(ran.out);
    const QString unreadable = QStringLiteral("Wrenfold can’t read this archive.");
    EXPECT_TRUE(out.startsWith(QStringLiteral("read: ") + unreadable)) << ran.out.constData();
    EXPECT_TRUE(out.contains(QStringLiteral("\nread again: ") + unreadable)) << ran.out.constData();
    EXPECT_TRUE(out.contains(QStringLiteral("\nextract: ") + unreadable)) << ran.out.constData();
    // The closing newline makes this match to the end of the line, where the checks above accept
    // further text after the sentence.
    EXPECT_TRUE(out.contains(QStringLiteral("\ncompress: ") + platform::PosixError::fromErrno(ELIBACC).description + u'\n'))
        << ran.out.constData();
    EXPECT_FALSE(QFileInfo::exists(into));
    EXPECT_FALSE(QFileInfo::exists(item + QStringLiteral(".zip")));
    // Just notes.zip and item.txt may remain. Hidden entries are counted too, so a stray temporary
    // file would fail here.
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_EQ(ran.err.count("cannot load libarchive.so.13"), 1) << ran.err.constData();
}
