#include "archives/ArchiveService.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

// The folder an archive is extracted into is named by this, beside the archive: it must never
// come out empty (the parent folder itself).
TEST(ArchiveName, WithoutArchiveExtension)
{
    struct Case {
        const char *file;
        const char *expected;
    };
    const Case cases[] = {
        {"photos.tar.gz", "photos"},
        {"Photos.TAR.GZ", "Photos"},
        {"mixed.Tar.Gz", "mixed"},
        {"src.tar.bz2", "src"},
        {"src.tar.xz", "src"},
        {"backup.tar.zst", "backup"},
        {"old.tar.z", "old"},
        {"old.tar.Z", "old"},
        {"x.zip", "x"},
        {"notes.gz", "notes"},
        {"bundle.tgz", "bundle"},
        {"backup.tar", "backup"},
        {"v1.2.zip", "v1.2"},
        {"a.tar.gz.zip", "a.tar.gz"},
        {"a.gz.tar", "a.gz"},
        {".gz", ".gz"},
        {".zip", ".zip"},
        {".tar.gz", ".tar"},
        {"README", "README"},
        {"name with spaces.tar.xz", "name with spaces"},
    };
    for (const Case &c : cases) {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/me/Downloads/") + QString::fromUtf8(c.file));
        EXPECT_EQ(ArchiveService::nameWithoutArchiveExtension(url), QString::fromUtf8(c.expected)) << c.file;
    }
}

} // namespace
