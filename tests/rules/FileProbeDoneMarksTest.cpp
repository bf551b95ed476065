// The rules-done mark where the file system keeps no user attributes: a real FAT volume, and
// two processes appending to the fallback list at once.

#include "rules/FileProbe.h"

#include "platform/Paths.h"

#include "model/XattrTestSupport.h"
#include "rules/RulesTestSupport.h"
#include "support/ChildTest.h"
#include "support/FatVolume.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Carries the marked file's path to the child, which has no other way to learn where the parent's
// temporary tree lies.
constexpr char kSharedFileVariable[] = "WF_DONE_MARKS_FILE";
constexpr int kTokensPerProcess = 500;

// The prefix keeps the two writers' tokens apart, rule.parent-0 beside rule.child-0, so a lost
// mark can be traced to its writer. A failed assertion leaves only this function.
void appendTokens(const QString &file, const QString &prefix)
{
    const QUrl url = platform::fileUrl(file);
    for (int i = 0; i < kTokensPerProcess; ++i)
        ASSERT_TRUE(FileProbe::markDone(url, QStringLiteral("rule.%1-%2").arg(prefix).arg(i))) << i;
}

} // namespace

TEST(FileProbeDoneMarks, OnAFatVolumeTheFallbackListKeepsTheMark)
{
    QFile::remove(FileProbe::fallbackListPath()); // other tests of this process wrote to it
    FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << volume.skipReason().toStdString();
    const QString file = volume.path(QStringLiteral("photo.jpg"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("x");
    }
    // If the volume took the attribute, the mark could be kept on the file itself and the fallback
    // list would not be what is tested.
    ASSERT_FALSE(setfattrValue(file, QStringLiteral("user.probe"), "1")) << "this FAT volume takes user attributes";
    const QUrl url = platform::fileUrl(file);
    EXPECT_TRUE(FileProbe::doneMarks(url).isEmpty());
    EXPECT_TRUE(FileProbe::markDone(url, QStringLiteral("rule.A")));
    EXPECT_TRUE(FileProbe::markDone(url, QStringLiteral("rule.A")));
    EXPECT_TRUE(FileProbe::markDone(url, QStringLiteral("rule.B")));
    EXPECT_EQ(FileProbe::doneMarks(url), (QStringList{QStringLiteral("rule.A"), QStringLiteral("rule.B")}));

    QFile list(FileProbe::fallbackListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll().count('\n'), 2) << "marking twice writes one line";
}

// The app and the agent may mark files at the same moment: every line arrives whole.
TEST(FileProbeDoneMarks, TwoProcessesAppendingAtOnceLoseNothing)
{
    QFile::remove(FileProbe::fallbackListPath()); // other tests of this process wrote to it
    TempTree tree;
    const QString file = tree.file(QStringLiteral("shared.pdf"), "x");
    // Both processes put these attributes in place, so the marks go to the shared list. The object
    // is declared first and so outlives the pointer to it.
    NoUserAttributes none;
    ScopedAttributes attributes(&none);
    shareFoldersWithChildren();
    // The child copies the environment when it starts, so this has to come before startChildTest.
    qputenv(kSharedFileVariable, QFile::encodeName(file));

    QProcess child;
    startChildTest(child, QStringLiteral("FileProbeDoneMarksChild.DISABLED_Append"));
    // The parent appends before it waits for the child. Waiting first would put the two runs one
    // after the other.
    appendTokens(file, QStringLiteral("parent"));
    ASSERT_TRUE(childTestPassed(child));

    const QStringList tokens = FileProbe::doneMarks(platform::fileUrl(file));
    EXPECT_EQ(tokens.size(), 2 * kTokensPerProcess);
    for (int i = 0; i < kTokensPerProcess; ++i) {
        EXPECT_TRUE(tokens.contains(QStringLiteral("rule.parent-%1").arg(i))) << i;
        EXPECT_TRUE(tokens.contains(QStringLiteral("rule.child-%1").arg(i))) << i;
    }
    QFile list(FileProbe::fallbackListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = list.readAll().split('\n');
    // The closing newline leaves an empty last piece: 1000 lines split into 1001, and the loop
    // below leaves that piece out.
    EXPECT_EQ(lines.size(), 2 * kTokensPerProcess + 1);
    for (const QByteArray &line : lines.first(lines.size() - 1))
        EXPECT_TRUE(line.startsWith("{\"dev\":") && line.endsWith("}")) << line.constData();
}

// The DISABLED_ prefix keeps this half out of an ordinary run; the test above starts it by name.
TEST(FileProbeDoneMarksChild, DISABLED_Append)
{
    useParentFolders();
    NoUserAttributes none;
    ScopedAttributes attributes(&none);
    appendTokens(QFile::decodeName(qgetenv(kSharedFileVariable)), QStringLiteral("child"));
}
