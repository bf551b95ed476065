// Copy Path of the mini bars' More menu on a real X server: what another program reads from
// the clipboard is the location's plain path, never a file URL or an escaped form.

#include "support/XDisplay.h"

#include <QtCore/QUrl>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(CopyPathX11Test, AnotherProgramReadsThePlainPath)
{
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xclip")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    ScopedEnvironment env;
    XDisplay display;
    display.start(env);
    if (HasFatalFailure())
        return;
    LineChild child;
    child.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_copypath_child"));
    if (HasFatalFailure())
        return;
    TempTree tree;

    const struct {
        const char *name;
        QUrl url;
        QString expected;
    } cases[] = {
        {"a folder", QUrl::fromLocalFile(tree.dir(QStringLiteral("plain"))), tree.dir(QStringLiteral("plain"))},
        {"spaces, a percent sign and accents", QUrl::fromLocalFile(tree.dir(QStringLiteral("Été 100% done"))),
         tree.dir(QStringLiteral("Été 100% done"))},
        {"a server folder", QUrl(QStringLiteral("sftp://user@host:2222/srv/a b")), QStringLiteral("/srv/a b")},
        {"the root", QUrl::fromLocalFile(QStringLiteral("/")), QStringLiteral("/")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(child.send(QStringLiteral("copy ") + QString::fromLatin1(c.url.toEncoded())), QStringLiteral("ok"));
        const ProcessResult out = run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, 10000);
        EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(out.out), c.expected);
    }
}

} // namespace
} // namespace wf::test
