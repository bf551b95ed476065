/*
 * Checks which application a document is opened with: that of the cloud provider whose folder
 * holds it, or the desktop's default. Each test makes a file in a temporary home, passes its URL
 * to openInWorkspace() and then looks in two places. The provider's application is a real script
 * that writes its arguments to a marker file, so its result arrives later and is waited for. The
 * default application is a hook that appends to a list in the fixture. The defaults store and the
 * hook are shared by the process, so they are set before each test and taken back after it.
 */
#include "operations/FileOperations.h"

#include "model/CloudProviderHome.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::CloudProviderHome;

namespace {

/// A provider home whose Dropbox application opens PDF documents by writing each path it is
/// given to a marker file, so that the test sees the real launch; the desktop's default
/// application is recorded instead.
class OpenInWorkspace : public ::testing::Test
{
protected:
    // The script and the desktop entry must be in place before the application list is read again
    // at the end, or the provider would have no application to find.
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&m_defaults);
        // Writes one argument per line to a file named after the script itself, which is why the
        // marker's path is the script's path plus ".opened".
        const QString recorder = m_home.file(QStringLiteral("bin/record-open"),
                                             "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.opened\"\n");
        // The launcher can start the script only with the execute permission.
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_marker = recorder + QStringLiteral(".opened");
        // arg() fills in %1 alone; %f is not a numbered place and stays in the line for the
        // launcher. The entry declares PDF and no other type, which the last test relies on.
        m_home.file(QStringLiteral(".local/share/applications/dropbox.desktop"),
                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Dropbox\nExec=\"%1\" %f\n"
                                   "MimeType=application/pdf;\n").arg(recorder).toUtf8());
        m_home.dir(QStringLiteral("CloudStorage/Dropbox-me/Work"));
        CloudProvidersService::resetIconCachesForTesting();
        platform::MimeApplications::shared().reload();
        FileOperations::setWorkspaceOpenerForTesting([this](const QUrl &url) { m_openedByDefault.append(url); });
    }

    void TearDown() override
    {
        // The hook captures the fixture and the store is one of its members, so both must be
        // withdrawn before the fixture is destroyed.
        FileOperations::setWorkspaceOpenerForTesting({});
        platform::DefaultsStore::setShared(nullptr);
    }

    /// The paths the provider's application was started on, once it has written them.
    QStringList openedByProvider(int waitMs)
    {
        // Reads the marker anew on each try and stops once it ends in a line break, so a
        // half-written path is not returned. When time runs out, the last content read is
        // returned, which is empty if the script never ran.
        QByteArray written;
        test::waitUntil([&] {
            QFile file(m_marker);
            written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return written.endsWith('\n');
        }, waitMs);
        return QString::fromUtf8(written).split(u'\n', Qt::SkipEmptyParts);
    }

    platform::MemoryDefaultsStore m_defaults;
    CloudProviderHome m_home;
    QString m_marker;
    QList<QUrl> m_openedByDefault;
};

TEST_F(OpenInWorkspace, AProviderDocumentOpensWithTheProvidersApplication)
{
    // The capital extension must still count as a PDF, and the blank must not split the path, or
    // the marker would hold two lines.
    const QString document = m_home.file(QStringLiteral("CloudStorage/Dropbox-me/Work/Q3 report.PDF"), "%PDF-1.4");

    FileOperations::openInWorkspace(platform::fileUrl(document));

    EXPECT_EQ(openedByProvider(10000), QStringList{document});
    EXPECT_TRUE(m_openedByDefault.isEmpty()) << "not also with the default application";
}

TEST_F(OpenInWorkspace, WithICloudDriveHiddenAProviderDocumentOpensWithTheDefaultApplication)
{
    const QString document = m_home.file(QStringLiteral("CloudStorage/Dropbox-me/Work/plan.pdf"), "%PDF-1.4");
    // This setting is the one difference that matters from the test before: the document is of the
    // same type and in the same provider folder.
    m_defaults.setBool(QStringLiteral("Wrenfold.settings.showICloudDrive"), false);

    FileOperations::openInWorkspace(platform::fileUrl(document));

    EXPECT_EQ(m_openedByDefault, QList<QUrl>{platform::fileUrl(document)});
    // Nothing is expected here, so the wait runs its full half second to give a wrongly started
    // script time to write.
    EXPECT_TRUE(openedByProvider(500).isEmpty());
}

TEST_F(OpenInWorkspace, EverythingElseOpensWithTheDefaultApplication)
{
    struct Case {
        const char *name;
        const char *path;
    };
    const Case cases[] = {
        {"a type the provider's application does not declare", "CloudStorage/Dropbox-me/notes.txt"},
        {"a PDF outside the provider folders", "Documents/paper.pdf"},
        {"a PDF of a provider without an application", "CloudStorage/OneDrive-me/paper.pdf"},
    };
    // The list of opened URLs is not cleared between cases, so the expectation grows with it:
    // after the second case both hold two URLs.
    QList<QUrl> expected;
    for (const Case &c : cases) {
        const QUrl url = platform::fileUrl(m_home.file(QString::fromUtf8(c.path), "x"));
        FileOperations::openInWorkspace(url);
        expected.append(url);
        EXPECT_EQ(m_openedByDefault, expected) << c.name;
    }
    EXPECT_TRUE(openedByProvider(500).isEmpty());
}

} // namespace
