// Names that are not UTF-8, in a real pane: two such files and one whose name holds a real
// U+FFFD all show as "x-\uFFFD", and each is selected, opened and trashed on its own.

#include "SelectionTestSupport.h"

#include "model/FileItemReader.h"

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

using PaneNames = SelectionTest;

TEST_F(PaneNames, NamesThatShowAlikeAreSelectedAndActedOnOneByOne)
{
    TempTree tree;
    const QByteArray dir = platform::canonicalPath(tree.path()).toUtf8();
    const QByteArray names[] = {"x-\xe9", "x-\xe8", "x-\xef\xbf\xbd"};
    for (const QByteArray &name : names) {
        const int fd = ::open((dir + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct Cleanup {
        QByteArray dir;
        ~Cleanup()
        {
            for (const char *name : {"x-\xe9", "x-\xe8", "x-\xef\xbf\xbd"})
                ::unlink((dir + '/' + name).constData());
        }
    } cleanup{dir};

    const QUrl folder = platform::fileUrl(platform::pathFromNative(dir));
    const FileItemReader::Listing listing = FileItemReader::listFolderNow(folder, false, false);
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->size(), 3);
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QUrl url = platform::fileUrl(platform::pathFromNative(dir + '/' + name));
        RecordingHost host;
        auto pane = paneAt(folder, *listing, {url}, &host);
        const QList<FileItem> selected = pane->selectedItems();
        ASSERT_EQ(selected.size(), 1) << "one item selected, not every item that shows alike";
        EXPECT_EQ(selected.first().url, url);
        EXPECT_EQ(selected.first().name, QStringLiteral("x-\uFFFD"));

        calls.clear();
        pane->openSelection();
        pane->moveSelectionToTrash();
        finishTasks();
        ASSERT_NE(find(QStringLiteral("open")), nullptr);
        EXPECT_EQ(find(QStringLiteral("open"))->urls, QList<QUrl>{url});
        ASSERT_NE(find(QStringLiteral("moveToTrash")), nullptr);
        EXPECT_EQ(find(QStringLiteral("moveToTrash"))->urls, QList<QUrl>{url});
        // The URL the operation gets leads back to exactly that file.
        EXPECT_EQ(platform::nativePath(platform::localPathOrEmpty(url)), dir + '/' + name);
    }
}
