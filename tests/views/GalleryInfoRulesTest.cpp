// The info panel's rules: what an item is called, where it comes from, the "Where" text, the
// colour tags and the notes kept in the settings store.

#include "model/FileItemReader.h"
#include "model/StoredRecord.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "views/GalleryInfoRules.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using namespace wf::GalleryInfoRules;

namespace {

// Each test gets its own in-memory settings store, installed as the shared one, so a test can
// write through GalleryNotes and check the raw value in `defaults`. The files are real ones in
// `tree`, since the rules are also asked about items read from disk, canonical paths and renames.
class GalleryInfo : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        // The cloud root is set for the whole process; without this reset, KindsAndProvenance
        // would leave its root to the tests after it.
        CloudProvidersService::setCloudStorageRootForTesting({});
        // Cleared here because `defaults` is destroyed with the fixture and the shared pointer
        // must not outlive it.
        platform::DefaultsStore::setShared(nullptr);
    }

    platform::MemoryDefaultsStore defaults;
    TempTree tree;
};

} // namespace

TEST_F(GalleryInfo, KindsAndProvenance)
{
    const FileItem folder = *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.dir(QStringLiteral("a folder"))));
    EXPECT_EQ(kindLabel(folder), QStringLiteral("Folder"));
    // Both fields are set by hand, so the fallback label is tested whatever the placeholder worked
    // out from the URL.
    FileItem untyped = FileItem::placeholderFor(QUrl::fromLocalFile(tree.file(QStringLiteral("noext"))));
    untyped.isDirectory = false;
    untyped.utType = std::nullopt;
    EXPECT_EQ(kindLabel(untyped), QStringLiteral("Unknown"));
    const FileItem text = *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.file(QStringLiteral("a.txt"), "x")));
    EXPECT_FALSE(kindLabel(text).isEmpty());
    EXPECT_NE(kindLabel(text), QStringLiteral("Unknown"));

    // A remote label is the host, a middle dot and the scheme in capitals. An IPv6 host keeps its
    // brackets.
    const struct {
        QUrl url;
        Provenance expected;
    } cases[] = {
        {QUrl(QStringLiteral("sftp://host.example/srv/a.txt")), {Provenance::Kind::remote, QStringLiteral("host.example · SFTP")}},
        {QUrl(QStringLiteral("sftp://[fe80::1]/srv/a.txt")), {Provenance::Kind::remote, QStringLiteral("[fe80::1] · SFTP")}},
        {QUrl::fromLocalFile(tree(QStringLiteral("a.txt"))), {Provenance::Kind::local, QStringLiteral("Local")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(provenance(FileItem::placeholderFor(c.url)), c.expected) << c.url.toString().toStdString();

    CloudProvidersService::setCloudStorageRootForTesting(tree.dir(QStringLiteral("CloudStorage")));
    const QString inDrive = tree.file(QStringLiteral("CloudStorage/GoogleDrive-me@example.com/doc.txt"), "x");
    const Provenance cloud = provenance(FileItem::placeholderFor(QUrl::fromLocalFile(inDrive)));
    EXPECT_EQ(cloud.kind, Provenance::Kind::cloud);
    EXPECT_EQ(cloud.label, QStringLiteral("Google Drive"));
}

TEST_F(GalleryInfo, WhereWritesTheHomeFolderAsTildeOnlyAtTheStart)
{
    // The home must match whole path components: "/home/alice/x" starts with the letters of
    // "/home/al" but stays as it is. A trailing slash on the home makes no difference, and a home
    // of "/" shortens nothing.
    const struct {
        const char *folder;
        const char *home;
        const char *expected;
    } cases[] = {
        {"/home/al/Documents", "/home/al", "~/Documents"},
        {"/home/al", "/home/al", "~"},
        {"/home/al/x", "/home/al/", "~/x"},
        {"/home/alice/x", "/home/al", "/home/alice/x"},
        {"/srv/home/al/x", "/home/al", "/srv/home/al/x"},
        {"/etc", "/", "/etc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(whereText(QString::fromLatin1(c.folder), QString::fromLatin1(c.home)), QString::fromLatin1(c.expected))
            << c.folder << " with the home " << c.home;
}

TEST_F(GalleryInfo, ColourTagsAreMatchedIgnoringCaseAndToggledInPlace)
{
    EXPECT_EQ(selectedColors({QStringLiteral("red"), QStringLiteral("Work")}), QSet<TagColor>{TagColor::red});
    // The whole tag has to be a colour name; a colour word within a longer tag does not count.
    EXPECT_EQ(selectedColors({QStringLiteral("Purple Work")}), QSet<TagColor>{});
    // Switching a colour off removes one matching entry, so {"Red", "red"} keeps "red". Switching
    // one on appends its capitalised name and leaves the order of the other tags alone.
    const struct {
        QStringList before;
        TagColor color;
        QStringList after;
    } cases[] = {
        {{QStringLiteral("red"), QStringLiteral("Work")}, TagColor::red, {QStringLiteral("Work")}},
        {{QStringLiteral("red"), QStringLiteral("Work")}, TagColor::blue, {QStringLiteral("red"), QStringLiteral("Work"), QStringLiteral("Blue")}},
        {{QStringLiteral("Red"), QStringLiteral("red")}, TagColor::red, {QStringLiteral("red")}},
        {{}, TagColor::green, {QStringLiteral("Green")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toggled(c.before, c.color), c.after) << c.before.join(u',').toStdString();
}

TEST_F(GalleryInfo, NotesAreKeptAsTypedUnderTheCanonicalPath)
{
    const QString key = QString::fromLatin1(GalleryNotes::kKey);
    const QString a = tree.file(QStringLiteral("one/notes.txt"), "x");
    const QString b = tree.file(QStringLiteral("two/notes.txt"), "x");
    // The detour through two/ and the double slash resolve to one/notes.txt, so this note must be
    // found under `a`.
    GalleryNotes::setNote(tree(QStringLiteral("two/../one//notes.txt")), QStringLiteral("  keep me \n"));
    EXPECT_EQ(defaults.value(key).toMap().value(platform::canonicalPath(a)).toString(), QStringLiteral("  keep me \n"))
        << "as typed, under the canonical path";
    EXPECT_EQ(GalleryNotes::note(a), QStringLiteral("  keep me \n"));
    EXPECT_EQ(GalleryNotes::note(b), QString()) << "another file of the same name";
    GalleryNotes::setNote(b, QStringLiteral("second"));
    EXPECT_EQ(GalleryNotes::note(a), QStringLiteral("  keep me \n"));

    // Notes follow the path: a rename shows none until the old name comes back.
    const QString renamed = tree(QStringLiteral("one/renamed.txt"));
    ASSERT_TRUE(QFile::rename(a, renamed));
    EXPECT_EQ(GalleryNotes::note(renamed), QString());
    ASSERT_TRUE(QFile::rename(renamed, a));
    EXPECT_EQ(GalleryNotes::note(a), QStringLiteral("  keep me \n"));

    // Text of nothing but white space counts as blank and deletes the entry instead of storing it.
    GalleryNotes::setNote(a, QStringLiteral(" \n\t "));
    EXPECT_FALSE(defaults.value(key).toMap().contains(platform::canonicalPath(a))) << "a blank note is removed";
    // The entry left is the one for `b`, so removing a note does not touch the others.
    EXPECT_EQ(defaults.value(key).toMap().size(), 1);
}

TEST_F(GalleryInfo, AValueThatIsNotNotesReadsEmptyAndIsKeptOnce)
{
    const QString key = QString::fromLatin1(GalleryNotes::kKey);
    const QString unreadable = storedRecord::unreadableKey(key);
    const QString file = tree.file(QStringLiteral("f.txt"), "x");
    // A string stands where a map from path to text is expected.
    defaults.set(key, QStringLiteral("not a dictionary"));
    EXPECT_EQ(GalleryNotes::note(file), QString());
    // The first write moves the string to the unreadable key before it stores a proper map.
    GalleryNotes::setNote(file, QStringLiteral("first"));
    EXPECT_EQ(defaults.value(unreadable).toString(), QStringLiteral("not a dictionary"));
    EXPECT_EQ(GalleryNotes::note(file), QStringLiteral("first"));
    // The second write finds a valid map, so it must leave the value set aside earlier untouched.
    GalleryNotes::setNote(file, QStringLiteral("second"));
    EXPECT_EQ(defaults.value(unreadable).toString(), QStringLiteral("not a dictionary")) << "still kept";
    EXPECT_EQ(GalleryNotes::note(file), QStringLiteral("second"));
}
