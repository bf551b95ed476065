#include "platform/MimeApplications.h"

#include "support/DesktopSandbox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using platform::MimeApplications;
using test::DesktopSandbox;

namespace {

QString defaultId(MimeApplications &apps, const QString &type)
{
    const std::optional<platform::DesktopApplication> app = apps.defaultApplication(type);
    return app ? app->desktopId : QStringLiteral("(none)");
}

QByteArray defaults(const QString &type, const QString &ids)
{
    return QStringLiteral("[Default Applications]\n%1=%2\n").arg(type, ids).toUtf8();
}

} // namespace

// Each case builds its own session; `expected` is the desktop id that must open the type.
TEST(MimeApplications, LookupOrder)
{
    struct Case {
        const char *name;
        std::function<void(DesktopSandbox &)> setUp;
        const char *type;
        const char *expected;
    };
    const QString plain = QStringLiteral("text/plain");
    const Case cases[] = {
        {"no application at all", [](DesktopSandbox &) {}, "text/plain", "(none)"},
        {"an entry listing the type",
         [&](DesktopSandbox &s) { s.application(s.systemApplications(), "viewer.desktop", {plain}); },
         "text/plain", "viewer.desktop"},
        {"the user's default beats the system's",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "a.desktop", {plain});
             s.application(s.systemApplications(), "b.desktop", {plain});
             DesktopSandbox::write(s.systemApplications() + "/mimeapps.list", defaults(plain, "a.desktop;"));
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", defaults(plain, "b.desktop;"));
         },
         "text/plain", "b.desktop"},
        {"the system configuration beats the data folders",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "a.desktop", {plain});
             s.application(s.systemApplications(), "b.desktop", {plain});
             DesktopSandbox::write(s.dataHome() + "/applications/mimeapps.list", defaults(plain, "a.desktop"));
             DesktopSandbox::write(s.configDir() + "/mimeapps.list", defaults(plain, "b.desktop"));
         },
         "text/plain", "b.desktop"},
        {"the current desktop's file comes first",
         [&](DesktopSandbox &s) {
             s.environment().set("XDG_CURRENT_DESKTOP", "Other:Test");
             s.application(s.systemApplications(), "a.desktop", {plain});
             s.application(s.systemApplications(), "b.desktop", {plain});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", defaults(plain, "a.desktop"));
             DesktopSandbox::write(s.configHome() + "/test-mimeapps.list", defaults(plain, "b.desktop"));
         },
         "text/plain", "b.desktop"},
        {"a default that is not installed falls to the next one listed",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "b.desktop", {});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", defaults(plain, "missing.desktop;b.desktop;"));
         },
         "text/plain", "b.desktop"},
        {"a hidden user entry hides the system's entry of that id",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "a.desktop", {plain});
             s.application(s.userApplications(), "a.desktop", {plain}, {}, "Hidden=true\n");
             s.application(s.systemApplications(), "z.desktop", {plain});
         },
         "text/plain", "z.desktop"},
        {"an entry whose TryExec program is missing is not used",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "a.desktop", {plain}, {}, "TryExec=/nonexistent/program\n");
             s.application(s.systemApplications(), "b.desktop", {plain}, {}, "TryExec=sh\n");
         },
         "text/plain", "b.desktop"},
        {"an added association comes before the entries' own lists; a removed one is left out",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "a.desktop", {plain});
             s.application(s.systemApplications(), "b.desktop", {});
             s.application(s.systemApplications(), "c.desktop", {plain});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list",
                                   "[Added Associations]\ntext/plain=b.desktop;\n"
                                   "[Removed Associations]\ntext/plain=a.desktop;\n");
         },
         "text/plain", "b.desktop"},
        {"removing an association leaves the next entry",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "a.desktop", {plain});
             s.application(s.systemApplications(), "c.desktop", {plain});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", "[Removed Associations]\ntext/plain=a.desktop;\n");
         },
         "text/plain", "c.desktop"},
        {"a parent type's default opens a type without one",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "editor.desktop", {plain});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", defaults(plain, "editor.desktop"));
         },
         "text/x-csrc", "editor.desktop"},
        {"an entry for the type itself beats a parent type's default",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "editor.desktop", {plain});
             s.application(s.systemApplications(), "ide.desktop", {QStringLiteral("text/x-csrc")});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", defaults(plain, "editor.desktop"));
         },
         "text/x-csrc", "ide.desktop"},
        {"the application for any data does not open every type",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "hex.desktop", {QStringLiteral("application/octet-stream")});
         },
         "image/png", "(none)"},
        {"an alias in the configuration counts as its type",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "gz.desktop", {});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", defaults("application/x-gzip", "gz.desktop"));
         },
         "application/gzip", "gz.desktop"},
        {"an entry in a subfolder has the folder in its id",
         [&](DesktopSandbox &s) {
             s.application(s.systemApplications(), "kde/viewer.desktop", {});
             DesktopSandbox::write(s.configHome() + "/mimeapps.list", defaults(plain, "kde-viewer.desktop"));
         },
         "text/plain", "kde-viewer.desktop"},
    };
    for (const Case &c : cases) {
        DesktopSandbox sandbox;
        c.setUp(sandbox);
        MimeApplications apps;
        EXPECT_EQ(defaultId(apps, QString::fromUtf8(c.type)), QString::fromUtf8(c.expected)) << c.name;
    }
}

// The system's own tools, run in the same session, choose the same default application. (xdg-mime
// only tries the first id of a default list, so the lists here hold one each.)
TEST(MimeApplications, AgreesWithGioAndXdgMime)
{
    if (!test::hasProgram(QStringLiteral("gio")) || !test::hasProgram(QStringLiteral("xdg-mime")))
        GTEST_SKIP() << "gio (libglib2.0-bin) or xdg-mime (xdg-utils) is not installed";
    DesktopSandbox sandbox;
    const QString plain = QStringLiteral("text/plain");
    sandbox.application(sandbox.systemApplications(), "wf-first.desktop", {plain});
    sandbox.application(sandbox.userApplications(), "wf-editor.desktop", {plain}, "/icons/editor.png");
    sandbox.application(sandbox.systemApplications(), "wf-other.desktop", {plain});
    DesktopSandbox::write(sandbox.configHome() + "/mimeapps.list", defaults(plain, "wf-editor.desktop;"));
    DesktopSandbox::write(sandbox.systemApplications() + "/mimeapps.list", defaults(plain, "wf-other.desktop"));

    MimeApplications apps;
    const std::optional<platform::DesktopApplication> ours = apps.defaultApplication(plain);
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(ours->desktopId, QStringLiteral("wf-editor.desktop"));
    EXPECT_EQ(ours->icon, QStringLiteral("/icons/editor.png"));
    EXPECT_EQ(ours->filePath, sandbox.userApplications() + QStringLiteral("/wf-editor.desktop"));

    const test::ProcessResult gio = test::run(QStringLiteral("gio"), {QStringLiteral("mime"), plain});
    ASSERT_EQ(gio.exitCode, 0) << gio.err.constData();
    // "Default application for “text/plain”: wf-editor.desktop"
    const QString gioFirstLine = QString::fromUtf8(gio.out).section(u'\n', 0, 0);
    EXPECT_TRUE(gioFirstLine.endsWith(QStringLiteral(": wf-editor.desktop"))) << qPrintable(gioFirstLine);

    const test::ProcessResult xdg = test::run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), plain});
    ASSERT_EQ(xdg.exitCode, 0) << xdg.err.constData();
    EXPECT_EQ(QString::fromUtf8(xdg.out).trimmed(), QStringLiteral("wf-editor.desktop"));
}

TEST(MimeApplications, ChangesAreSeenAfterReload)
{
    DesktopSandbox sandbox;
    const QString plain = QStringLiteral("text/plain");
    sandbox.application(sandbox.systemApplications(), "a.desktop", {plain});
    sandbox.application(sandbox.systemApplications(), "b.desktop", {plain});
    MimeApplications apps;
    EXPECT_EQ(defaultId(apps, plain), QStringLiteral("a.desktop"));

    DesktopSandbox::write(sandbox.configHome() + "/mimeapps.list", defaults(plain, "b.desktop"));
    apps.reload();
    EXPECT_EQ(defaultId(apps, plain), QStringLiteral("b.desktop")) << "after reload()";

    // Another session (other XDG folders) reads other files.
    DesktopSandbox other;
    apps.reload();
    EXPECT_EQ(defaultId(apps, plain), QStringLiteral("(none)"));
}

TEST(MimeApplications, OwnDesktopId)
{
    EXPECT_EQ(MimeApplications::ownDesktopId(), QStringLiteral("com.fenwickery.wrenfold.desktop"));
}
