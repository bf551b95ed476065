// What the Free Up Space page offers to remove, detected over size trees made in memory and
// over real folders scanned from a temporary tree.

#include "diskspace/DiskNode.h"
#include "diskspace/DiskScanner.h"
#include "diskspace/SpaceSuggestions.h"
#include "platform/Paths.h"
#include "platform/SymbolNames.h"
#include "support/TestSupport.h"
#include "ui/SystemColorsExtra.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace wf;

namespace {

using Kind = SpaceSuggestion::Kind;

// Decimal megabytes, so that sizes in the cases meet the decimal limits in the context exactly:
// 250 * MB is 250000000.
constexpr qint64 MB = 1000000;
// The present moment for every tree built in memory. Ages come from here and not from the real
// clock, so cases at the limit to the second give the same result on any day.
const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

QDateTime daysAgo(int days)
{
    // Days of exactly 86400 seconds. The widening to qint64 comes before the multiplication, which
    // keeps a large count of days from overflowing int.
    return kNow.addSecs(-qint64(days) * 86400);
}

// A tree rooted at "/" built from absolute paths, with the answers its context gives.
class Fixture
{
public:
    // The root is entered in the folder map at once, because folder() climbs towards "/" by
    // calling itself and stops at the first path it knows. The two look-ups below capture this
    // fixture, so it has to stay where it was built.
    Fixture() : m_builder(QStringLiteral("/"))
    {
        m_folders.insert(QStringLiteral("/"), m_builder.root());
        context.home = platform::fileUrl(QStringLiteral("/home/ann"));
        context.now = kNow;
        context.lastUsed = [this](const QUrl &url) -> std::optional<QDateTime> {
            // The question is logged before it is answered, including when there is no answer.
            // Tests read this log to see which files were asked about and in what order.
            m_usedAsked.append(platform::localPathOrEmpty(url));
            const auto it = m_used.constFind(platform::localPathOrEmpty(url));
            return it == m_used.cend() ? std::nullopt : std::optional<QDateTime>(*it);
        };
        context.zipIsCopyOfFolder = [this](const QUrl &zip, const QUrl &folder) {
            m_zipsAsked.append(platform::localPathOrEmpty(zip));
            // A pair is confirmed when copy() was called with these same two paths, joined by a
            // bar. Without that call the answer is no, so a zip is never taken by accident.
            return m_copies.contains(platform::localPathOrEmpty(zip) + u'|' + platform::localPathOrEmpty(folder));
        };
        // The limits are set here so that cases can sit on either side of them. 15724800 seconds
        // is 182 days and 31536000 is 365 days.
        context.largeFileMinimum = 250000000;
        context.unopenedFor = 15724800;
        context.oldDownloadAge = 31536000;
        context.cardMinimum = 50000000;
        context.downloads = platform::fileUrl(QStringLiteral("/home/ann/Downloads"));
        context.desktop = platform::fileUrl(QStringLiteral("/home/ann/Desktop"));
        context.cacheHome = platform::fileUrl(QStringLiteral("/home/ann/.cache"));
    }

    DiskNode *folder(const QString &path, const QDateTime &modified = {})
    {
        // A folder already known is returned as it is and the date passed in is ignored. A case
        // that needs a dated folder must therefore create it before putting files in it, as the
        // file would otherwise create it without a date.
        if (DiskNode *known = m_folders.value(path))
            return known;
        // Missing parents are made on the way down, without dates. The recursion ends at the root
        // entered by the constructor.
        DiskNode *parent = folder(platform::deletingLastPathComponent(path));
        DiskNode *node = m_builder.folder(parent, platform::lastPathComponent(path), modified);
        m_folders.insert(path, node);
        return node;
    }
    void file(const QString &path, qint64 size, const QDateTime &modified = {})
    {
        m_builder.file(folder(platform::deletingLastPathComponent(path)), platform::lastPathComponent(path), size, modified);
    }
    // Gives the file a last-use date. A path without an entry here has none, which is different
    // from an old one.
    void used(const QString &path, const QDateTime &date) { m_used.insert(path, date); }
    void copy(const QString &zip, const QString &folder) { m_copies.insert(zip + u'|' + folder); }

    QList<SpaceSuggestion> run()
    {
        // Creates the home folder when no file did, because a tree that lacks it gives no cards at
        // all. The case for a missing home turns this off.
        if (withHome)
            folder(platform::localPathOrEmpty(context.home));
        // The finished tree is kept in the fixture, so the nodes live as long as it does and
        // runAgain() can use them without building anything.
        m_result = m_builder.finish();
        EXPECT_TRUE(m_result->root->checkInvariants());
        return SpaceSuggestions::suggestions(m_result->root, context);
    }

    /// Another run over the finished tree; the answers are read only, so any thread.
    QList<SpaceSuggestion> runAgain() const { return SpaceSuggestions::suggestions(m_result->root, context); }

    // Public so that a case can change the home, folders, installed apps or look-ups before run()
    // reads them.
    SpaceSuggestions::Context context;
    bool withHome = true;
    const QStringList &zipsAsked() const { return m_zipsAsked; }
    const QStringList &usedAsked() const { return m_usedAsked; }

private:
    DiskTreeBuilder m_builder;
    std::shared_ptr<DiskScanResult> m_result;
    // Plain pointers to nodes made by the builder, used while the tree is being put together to
    // find a parent by its path.
    QHash<QString, DiskNode *> m_folders;
    QHash<QString, QDateTime> m_used;
    QSet<QString> m_copies;
    QStringList m_zipsAsked;
    QStringList m_usedAsked;
};

// "kind[path,path] kind[path]": what a person would read off the page, in order.
QString summary(const QList<SpaceSuggestion> &cards)
{
    // Both cards and items stay in the order they were returned, so comparing this text checks the
    // order as well as the content. No cards give an empty string.
    QStringList out;
    for (const SpaceSuggestion &card : cards) {
        QStringList paths;
        for (const SpaceSuggestion::Item &item : card.items)
            paths.append(platform::localPathOrEmpty(item.url));
        out.append(rawValue(card.kind) + u'[' + paths.join(u',') + u']');
    }
    return out.join(u' ');
}

// The pointer leads into the list passed in and is good only as long as that list lives and is not
// changed. A path that no card holds gives nullptr.
const SpaceSuggestion::Item *itemAt(const QList<SpaceSuggestion> &cards, const QString &path)
{
    for (const SpaceSuggestion &card : cards) {
        for (const SpaceSuggestion::Item &item : card.items) {
            if (platform::localPathOrEmpty(item.url) == path)
                return &item;
        }
    }
    return nullptr;
}

// One tree and the cards it must give. The set-up may change the context as well as the files, and
// an empty expected text means no cards.
struct Case {
    const char *what;
    std::function<void(Fixture &)> setUp;
    const char *expected;
};

// Beyond the expected text, each result is held to rules that apply to any set of cards: no card
// is empty, no kind comes twice, no URL is offered twice even by different cards, and items run
// from largest to smallest. A new case gets these checks for free.
void runCases(const QList<Case> &cases)
{
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        // Built anew for each case, so files, dates and logged questions do not pass from one to
        // the next.
        Fixture fixture;
        item.setUp(fixture);
        const QList<SpaceSuggestion> cards = fixture.run();
        EXPECT_EQ(summary(cards), QString::fromUtf8(item.expected));
        // Declared outside the loop over cards, so it catches an item that two kinds both claim.
        // Such an item would have its space counted twice.
        QSet<QUrl> seen;
        QSet<Kind> kinds;
        for (const SpaceSuggestion &card : cards) {
            EXPECT_FALSE(card.items.isEmpty());
            EXPECT_FALSE(kinds.contains(card.kind));
            kinds.insert(card.kind);
            for (qsizetype i = 0; i < card.items.size(); ++i) {
                EXPECT_FALSE(seen.contains(card.items.at(i).url)) << qPrintable(card.items.at(i).url.toString());
                seen.insert(card.items.at(i).url);
                // Equal sizes are allowed, so the order between two items of the same size is left
                // open here.
                if (i > 0) {
                    EXPECT_GE(card.items.at(i - 1).size, card.items.at(i).size);
                }
            }
        }
    }
}

} // namespace

TEST(SpaceSuggestions, DetectsEachKindAtItsLimits)
{
    const QList<Case> cases{
        {"a tree without the home folder gives no cards",
         [](Fixture &f) {
             // The file would be large and old enough for a card. It belongs to another home, and
             // the one in the context is not in the tree.
             f.withHome = false;
             f.file(QStringLiteral("/home/bob/Downloads/old.iso"), 400 * MB, daysAgo(900));
         },
         ""},
        {"items summing to one byte under the card minimum give no card",
         [](Fixture &f) {
             // 30000000 + 19999999 is 49999999, one short of the 50000000 a card needs. The limit
             // is on the sum, not on either file.
             f.file(QStringLiteral("/home/ann/Downloads/a.iso"), 30 * MB, daysAgo(400));
             f.file(QStringLiteral("/home/ann/Downloads/b.iso"), 20 * MB - 1, daysAgo(400));
         },
         ""},
        {"items summing to the card minimum give a card, largest first",
         [](Fixture &f) {
             // The smaller file goes in first, so the expected order can come only from sorting by
             // size.
             f.file(QStringLiteral("/home/ann/Downloads/b.iso"), 20 * MB, daysAgo(400));
             f.file(QStringLiteral("/home/ann/Downloads/a.iso"), 30 * MB, daysAgo(400));
         },
         "oldDownloads[/home/ann/Downloads/a.iso,/home/ann/Downloads/b.iso]"},
        {"a cache of 10,000,000 bytes is taken, one of 9,999,999 is not",
         [](Fixture &f) {
             // The 60 MB cache lifts the card over its own minimum. What is left to decide is the
             // limit for a single cache: 10000000 bytes are taken and 9999999 are not.
             f.file(QStringLiteral("/home/ann/.gradle/caches/modules.bin"), 60 * MB);
             f.file(QStringLiteral("/home/ann/.cache/go-build/a.bin"), 10 * MB);
             f.file(QStringLiteral("/home/ann/.cache/pip/b.bin"), 10 * MB - 1);
         },
         "devCaches[/home/ann/.gradle/caches,/home/ann/.cache/go-build]"},
        {"a large file used exactly the unopened time ago is taken",
         [](Fixture &f) {
             f.file(QStringLiteral("/home/ann/Videos/film.mkv"), 250 * MB);
             // Exactly 182 days ago still counts as unopened; the next case moves the use one
             // second later and gets no card.
             f.used(QStringLiteral("/home/ann/Videos/film.mkv"), kNow.addSecs(-15724800));
         },
         "largeUnopened[/home/ann/Videos/film.mkv]"},
        {"one used a second later is not",
         [](Fixture &f) {
             f.file(QStringLiteral("/home/ann/Videos/film.mkv"), 250 * MB);
             f.used(QStringLiteral("/home/ann/Videos/film.mkv"), kNow.addSecs(-15724799));
         },
         ""},
        {"a file one byte under the large minimum is not taken",
         [](Fixture &f) {
             // At 249999999 bytes its age of 900 days does not matter, since the size rules it
             // out.
             f.file(QStringLiteral("/home/ann/Videos/film.mkv"), 250 * MB - 1, daysAgo(900));
         },
         ""},
        {"a download with no last use but an old modification date is old",
         [](Fixture &f) {
             // No use is recorded, so the modification date stands in for it: 400 days is past the
             // 365 allowed.
             f.file(QStringLiteral("/home/ann/Downloads/dump.tar"), 60 * MB, daysAgo(400));
         },
         "oldDownloads[/home/ann/Downloads/dump.tar]"},
        {"a download with no date at all is not",
         [](Fixture &f) {
             // Without any date there is no age to compare, and the file is left alone rather than
             // taken for old.
             f.file(QStringLiteral("/home/ann/Downloads/dump.tar"), 60 * MB);
         },
         ""},
        {"an installer of an installed app, its version dropped",
         [](Fixture &f) {
             f.context.installedApps = {QStringLiteral("Acme Editor")};
             // Dated three days ago, as are most installers here, so that it cannot appear as an
             // old download. A card can then come only from the match with the installed app.
             f.file(QStringLiteral("/home/ann/Downloads/Acme Editor 12.4.deb"), 60 * MB, daysAgo(3));
         },
         "installers[/home/ann/Downloads/Acme Editor 12.4.deb]"},
        {"an installer on the Desktop and in a plain folder of Downloads",
         [](Fixture &f) {
             f.context.installedApps = {QStringLiteral("Acme Editor")};
             // Neither file reaches the card minimum by itself, but 30 MB and 40 MB do together.
             // The card therefore shows that both places were searched and that both spellings of
             // the name match one app.
             f.file(QStringLiteral("/home/ann/Desktop/acme-editor_2.0_amd64.deb"), 30 * MB, daysAgo(3));
             f.file(QStringLiteral("/home/ann/Downloads/apps/AcmeEditor.rpm"), 40 * MB, daysAgo(3));
         },
         "installers[/home/ann/Downloads/apps/AcmeEditor.rpm,/home/ann/Desktop/acme-editor_2.0_amd64.deb]"},
        {"a three-letter key matches its app exactly",
         [](Fixture &f) {
             // The app with the longer name is listed first. The shorter one still has to be
             // found, because a key of three letters matches by equality.
             f.context.installedApps = {QStringLiteral("Vex Player"), QStringLiteral("Vex")};
             f.file(QStringLiteral("/home/ann/Downloads/Vex-3.0.20-universal.deb"), 60 * MB, daysAgo(3));
         },
         "installers[/home/ann/Downloads/Vex-3.0.20-universal.deb]"},
        {"a three-letter key never matches by prefix",
         [](Fixture &f) {
             // "vex" does begin "vexplayer", but so short a key would match too many apps by its
             // beginning, so equality is required and there is none.
             f.context.installedApps = {QStringLiteral("Vex Player")};
             f.file(QStringLiteral("/home/ann/Downloads/Vex-3.0.20-universal.deb"), 60 * MB, daysAgo(3));
         },
         ""},
        {"folders named like installers are neither entered nor suggested",
         [](Fixture &f) {
             // Apps matching the folders and the files inside them are all installed. No card
             // therefore means that the folders were neither offered for their names nor searched
             // for what they hold.
             f.context.installedApps = {QStringLiteral("Foo"), QStringLiteral("Inner"), QStringLiteral("Bar")};
             f.folder(QStringLiteral("/home/ann/Downloads/Foo.deb"), daysAgo(3));
             f.folder(QStringLiteral("/home/ann/Downloads/Bar.flatpak"), daysAgo(3));
             f.file(QStringLiteral("/home/ann/Downloads/Foo.deb/inner.deb"), 60 * MB, daysAgo(3));
             f.file(QStringLiteral("/home/ann/Downloads/Bar.flatpak/inner.rpm"), 60 * MB, daysAgo(3));
         },
         ""},
        {"an installer whose key is empty never matches",
         [](Fixture &f) {
             // Taking the common word out of "Setup.deb" leaves no key. An empty text begins every
             // name, so without a rule of its own it would match any app.
             f.context.installedApps = {QStringLiteral("Setup"), QStringLiteral("Setup Assistant")};
             f.file(QStringLiteral("/home/ann/Downloads/Setup.deb"), 60 * MB, daysAgo(3));
         },
         ""},
        {"an AppImage is the application, never an installer",
         [](Fixture &f) {
             // The name matches an installed app, so it is the file type that keeps it out:
             // removing it would remove the application.
             f.context.installedApps = {QStringLiteral("MyApp")};
             f.file(QStringLiteral("/home/ann/Downloads/MyApp-x86_64.AppImage"), 60 * MB, daysAgo(3));
         },
         ""},
        {"no installed apps, no installers",
         [](Fixture &f) {
             f.file(QStringLiteral("/home/ann/Downloads/Acme Editor 12.4.deb"), 60 * MB, daysAgo(3));
         },
         ""},
        {"a zip beside a folder of exactly its name",
         [](Fixture &f) {
             f.file(QStringLiteral("/home/ann/Pictures/Photos.zip"), 60 * MB);
             f.file(QStringLiteral("/home/ann/Pictures/Photos/a.jpg"), 60 * MB);
             // The look-up must confirm the pair as well. A zip with a folder of the same name
             // beside it is merely a candidate, as a later case without this line shows.
             f.copy(QStringLiteral("/home/ann/Pictures/Photos.zip"), QStringLiteral("/home/ann/Pictures/Photos"));
         },
         "zipCopies[/home/ann/Pictures/Photos.zip]"},
        {"a zip beside a folder that differs in case is not examined",
         [](Fixture &f) {
             f.file(QStringLiteral("/home/ann/Pictures/Photos.zip"), 60 * MB);
             f.file(QStringLiteral("/home/ann/Pictures/photos/a.jpg"), 60 * MB);
             // The look-up would say yes to this pair. No card therefore means that the names were
             // compared with regard to case and the question was not put.
             f.copy(QStringLiteral("/home/ann/Pictures/Photos.zip"), QStringLiteral("/home/ann/Pictures/photos"));
         },
         ""},
        {"a zip the look-up does not confirm is not taken",
         [](Fixture &f) {
             f.file(QStringLiteral("/home/ann/Pictures/Photos.zip"), 60 * MB);
             f.file(QStringLiteral("/home/ann/Pictures/Photos/a.jpg"), 60 * MB);
         },
         ""},
        {"zips in hidden folders and in document folders are never examined",
         [](Fixture &f) {
             // Both pairs would be confirmed if asked about. The first sits in a hidden folder,
             // the second inside a folder that counts as one document, where removing a part would
             // damage the whole.
             f.file(QStringLiteral("/home/ann/.stash/Photos.zip"), 60 * MB);
             f.file(QStringLiteral("/home/ann/.stash/Photos/a.jpg"), 2 * MB);
             f.copy(QStringLiteral("/home/ann/.stash/Photos.zip"), QStringLiteral("/home/ann/.stash/Photos"));
             f.file(QStringLiteral("/home/ann/Talk.key/Photos.zip"), 60 * MB);
             f.file(QStringLiteral("/home/ann/Talk.key/Photos/a.jpg"), 2 * MB);
             f.copy(QStringLiteral("/home/ann/Talk.key/Photos.zip"), QStringLiteral("/home/ann/Talk.key/Photos"));
         },
         ""},
        {"an installer taken is not repeated as an old download",
         [](Fixture &f) {
             f.context.installedApps = {QStringLiteral("Acme Editor")};
             // At 800 days it also qualifies as an old download. It goes to the installer card
             // alone, which keeps its 60 MB from being counted twice.
             f.file(QStringLiteral("/home/ann/Downloads/Acme Editor 12.4.deb"), 60 * MB, daysAgo(800));
         },
         "installers[/home/ann/Downloads/Acme Editor 12.4.deb]"},
        {"a Downloads folder holding a taken zip is not an old download",
         [](Fixture &f) {
             // Created before its files so that it keeps its date. By age and size the folder
             // would be an old download, but offering it would include the zip already taken
             // inside it.
             f.folder(QStringLiteral("/home/ann/Downloads/Trip"), daysAgo(800));
             f.file(QStringLiteral("/home/ann/Downloads/Trip/Photos.zip"), 60 * MB, daysAgo(800));
             f.file(QStringLiteral("/home/ann/Downloads/Trip/Photos/a.jpg"), 60 * MB, daysAgo(800));
             f.copy(QStringLiteral("/home/ann/Downloads/Trip/Photos.zip"), QStringLiteral("/home/ann/Downloads/Trip/Photos"));
         },
         "zipCopies[/home/ann/Downloads/Trip/Photos.zip]"},
        {"a document folder counts whole as a large file, a plain folder does not",
         [](Fixture &f) {
             // The image inside was changed 10 days ago, so the document folder is judged by its
             // own date of 400 days and its total of 300 MB. The plain folder also holds 300 MB,
             // but its files are weighed one by one and both are under the 250 MB minimum.
             f.folder(QStringLiteral("/home/ann/VMs/Old.utm"), daysAgo(400));
             f.file(QStringLiteral("/home/ann/VMs/Old.utm/disk.img"), 300 * MB, daysAgo(10));
             f.folder(QStringLiteral("/home/ann/VMs/Plain"), daysAgo(400));
             f.file(QStringLiteral("/home/ann/VMs/Plain/a.bin"), 100 * MB, daysAgo(10));
             f.file(QStringLiteral("/home/ann/VMs/Plain/b.bin"), 200 * MB, daysAgo(10));
         },
         "largeUnopened[/home/ann/VMs/Old.utm]"},
        {"the npm and Gradle caches are found although hidden",
         [](Fixture &f) {
             // These places are looked up by path, so the rule that hidden folders are not walked
             // does not hide them. 30 MB and 25 MB make 55 MB, enough for a card.
             f.file(QStringLiteral("/home/ann/.npm/_cacache/index.bin"), 30 * MB);
             f.file(QStringLiteral("/home/ann/.gradle/caches/jars.bin"), 25 * MB);
         },
         "devCaches[/home/ann/.npm/_cacache,/home/ann/.gradle/caches]"},
    };
    runCases(cases);
}

TEST(SpaceSuggestions, FollowsTheLinuxFoldersAndTools)
{
    const QList<Case> cases{
        {"Downloads is wherever the user folders put it, not the child named so",
         [](Fixture &f) {
             // Both folders hold a file of the same size and age. Only the one the context names
             // as Downloads gives a card; at 60 MB the other file is too small to count as a large
             // one.
             f.context.downloads = platform::fileUrl(QStringLiteral("/home/ann/Téléchargements"));
             f.file(QStringLiteral("/home/ann/Téléchargements/vieux.iso"), 60 * MB, daysAgo(400));
             f.file(QStringLiteral("/home/ann/Downloads/old.iso"), 60 * MB, daysAgo(400));
         },
         "oldDownloads[/home/ann/Téléchargements/vieux.iso]"},
        {"a Downloads folder outside the home folder",
         [](Fixture &f) {
             // The folder is looked up in the whole tree and not beneath the home folder, so a
             // Downloads folder on another path still works.
             f.context.downloads = platform::fileUrl(QStringLiteral("/data/ann/dl"));
             f.file(QStringLiteral("/data/ann/dl/old.iso"), 60 * MB, daysAgo(400));
         },
         "oldDownloads[/data/ann/dl/old.iso]"},
        {"a Downloads that is a file gives nothing",
         [](Fixture &f) {
             // The path exists but has nothing to list. Its size and age would suit an old
             // download, yet the file itself is not offered as one.
             f.file(QStringLiteral("/home/ann/Downloads"), 60 * MB, daysAgo(400));
         },
         ""},
        {"a folder named Library is an ordinary folder",
         [](Fixture &f) {
             // At 200 days it is past the 182 allowed, so it is found like a file in any other
             // folder.
             f.file(QStringLiteral("/home/ann/Library/big.iso"), 300 * MB, daysAgo(200));
         },
         "largeUnopened[/home/ann/Library/big.iso]"},
        {"hidden folders, the Trash among them, are never walked",
         [](Fixture &f) {
             // Both are large and old enough to be taken anywhere else. What is in the Trash has
             // been removed already, so offering it again would make no sense.
             f.file(QStringLiteral("/home/ann/.local/share/Trash/files/big.iso"), 300 * MB, daysAgo(900));
             f.file(QStringLiteral("/home/ann/.Trash/big.iso"), 300 * MB, daysAgo(900));
         },
         ""},
        {"a file written since it was last opened is in use",
         [](Fixture &f) {
             // The later of the two dates counts. The last opening, 200 days ago, is past the
             // limit, but the write 10 days ago shows that the file is still being worked on.
             f.file(QStringLiteral("/home/ann/Videos/edit.mkv"), 300 * MB, daysAgo(10));
             f.used(QStringLiteral("/home/ann/Videos/edit.mkv"), daysAgo(200));
         },
         ""},
        {"a file opened after it was written is weighed by that opening",
         [](Fixture &f) {
             // The same rule the other way round: written 400 days ago, opened 20 days ago, so the
             // opening decides.
             f.file(QStringLiteral("/home/ann/Videos/edit.mkv"), 300 * MB, daysAgo(400));
             f.used(QStringLiteral("/home/ann/Videos/edit.mkv"), daysAgo(20));
         },
         ""},
        {"pip's cache is a developer cache, never an app cache too",
         [](Fixture &f) {
             // The folder is also an entry of the cache folder and would suit that card too. The
             // developer card has the first claim.
             f.file(QStringLiteral("/home/ann/.cache/pip/http/wheels.bin"), 60 * MB);
         },
         "devCaches[/home/ann/.cache/pip]"},
        {"entries of the cache folder, files and folders, are app caches; small ones are not",
         [](Fixture &f) {
             // 45 MB and 12 MB make 57 MB and pass the card minimum. The folder is measured by all
             // it holds, however deep, and the 9 MB entry is too small to be listed.
             f.file(QStringLiteral("/home/ann/.cache/thumbnails/large/a.png"), 45 * MB);
             f.file(QStringLiteral("/home/ann/.cache/x.db"), 12 * MB);
             f.file(QStringLiteral("/home/ann/.cache/small/y.bin"), 9 * MB);
         },
         "appCaches[/home/ann/.cache/thumbnails,/home/ann/.cache/x.db]"},
        {"an app cache holding a developer cache is not taken",
         [](Fixture &f) {
             // With the home folder as cache folder, .npm becomes one of its entries, with 120 MB
             // in all. Half of that is already on the developer card, so offering the whole entry
             // would count it twice. The rest is given up.
             f.context.cacheHome = platform::fileUrl(QStringLiteral("/home/ann"));
             f.file(QStringLiteral("/home/ann/.npm/_cacache/index.bin"), 60 * MB);
             f.file(QStringLiteral("/home/ann/.npm/logs.bin"), 60 * MB);
         },
         "devCaches[/home/ann/.npm/_cacache]"},
        {"apt's package cache in a tree of the whole disk",
         [](Fixture &f) {
             // The archive is outside the home folder and is reached by its fixed path. Although
             // it is 300 MB, it does not appear as a large file.
             f.file(QStringLiteral("/var/cache/apt/archives/big.deb"), 300 * MB);
         },
         "packageCache[/var/cache/apt]"},
        {"no apt cache in the tree, no card",
         [](Fixture &f) {
             f.file(QStringLiteral("/var/cache/other/big.bin"), 300 * MB);
         },
         ""},
        {"a runtime in the tree counts its record's size; one outside gives nothing",
         [](Fixture &f) {
             // The tree holds 5 MB here and the record says 400 MB. As 5 MB would be under the
             // card minimum, the card itself shows that the record's size is used. The second
             // runtime has a record but no node in the tree, so it is dropped.
             f.file(QStringLiteral("/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/45/active/files.bin"), 5 * MB);
             f.context.unusedRuntimes = {
                 {QStringLiteral("/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/45"), QStringLiteral("org.gnome.Platform"),
                  QStringLiteral("x86_64"), QStringLiteral("45"), SpaceSuggestions::UnusedRuntime::Installation::system,
                  400 * MB},
                 {QStringLiteral("/opt/flatpak/runtime/org.kde.Platform/x86_64/5.15"), QStringLiteral("org.kde.Platform"),
                  QStringLiteral("x86_64"), QStringLiteral("5.15"), SpaceSuggestions::UnusedRuntime::Installation::system,
                  300 * MB},
             };
         },
         "unusedRuntimes[/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/45]"},
    };
    runCases(cases);
}

TEST(SpaceSuggestions, ItemsCarryTheirDatesAndReasons)
{
    // One tree that fills seven of the eight kinds at once. It also fixes the order of the cards,
    // which the cases with a single card cannot show.
    Fixture f;
    f.context.installedApps = {QStringLiteral("Acme Editor")};
    f.file(QStringLiteral("/home/ann/Downloads/Acme Editor 12.4.deb"), 60 * MB, daysAgo(3));
    f.file(QStringLiteral("/home/ann/Downloads/dump.tar"), 60 * MB, daysAgo(400));
    f.file(QStringLiteral("/home/ann/Videos/film.mkv"), 300 * MB, daysAgo(500));
    // Written 500 days ago and opened 300 days ago, so the item must carry the later date.
    f.used(QStringLiteral("/home/ann/Videos/film.mkv"), daysAgo(300));
    f.file(QStringLiteral("/home/ann/Pictures/Photos.zip"), 60 * MB);
    f.file(QStringLiteral("/home/ann/Pictures/Photos/a.jpg"), 60 * MB);
    f.copy(QStringLiteral("/home/ann/Pictures/Photos.zip"), QStringLiteral("/home/ann/Pictures/Photos"));
    f.file(QStringLiteral("/home/ann/.cargo/registry/cache/crates.bin"), 60 * MB);
    f.file(QStringLiteral("/var/cache/apt/archives/big.deb"), 300 * MB);
    f.file(QStringLiteral("/home/ann/.cache/fontconfig.bin"), 60 * MB);
    const QList<SpaceSuggestion> cards = f.run();
    EXPECT_EQ(summary(cards), QStringLiteral("installers[/home/ann/Downloads/Acme Editor 12.4.deb] "
                                             "zipCopies[/home/ann/Pictures/Photos.zip] "
                                             "devCaches[/home/ann/.cargo/registry/cache] "
                                             "appCaches[/home/ann/.cache/fontconfig.bin] "
                                             "largeUnopened[/home/ann/Videos/film.mkv] "
                                             "oldDownloads[/home/ann/Downloads/dump.tar] "
                                             "packageCache[/var/cache/apt]"));

    struct Expect {
        const char *path;
        std::optional<QDateTime> lastUsed;
        std::optional<QString> detail;
    };
    // dump.tar shows 400 days although no use was recorded, as its modification date stands in.
    // The installer carries no date even though its file has one, because age played no part in
    // choosing it. The detail gives the reason where the path alone does not tell it.
    const QList<Expect> expected{
        {"/home/ann/Downloads/Acme Editor 12.4.deb", std::nullopt, QStringLiteral("Acme Editor is installed")},
        {"/home/ann/Pictures/Photos.zip", std::nullopt, QStringLiteral("Same files as \u201cPhotos\u201d")},
        {"/home/ann/.cargo/registry/cache", std::nullopt, QStringLiteral("Cargo")},
        {"/home/ann/.cache/fontconfig.bin", std::nullopt, std::nullopt},
        {"/home/ann/Videos/film.mkv", daysAgo(300), std::nullopt},
        {"/home/ann/Downloads/dump.tar", daysAgo(400), std::nullopt},
        {"/var/cache/apt", std::nullopt, QStringLiteral("apt")},
    };
    for (const Expect &row : expected) {
        SCOPED_TRACE(row.path);
        const SpaceSuggestion::Item *item = itemAt(cards, QString::fromUtf8(row.path));
        // Fatal because the item is read next. It ends the test at the first path that is missing,
        // so later rows are then not looked at.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->lastUsed, row.lastUsed);
        EXPECT_EQ(item->detail, row.detail);
    }
    const SpaceSuggestion::Item *folder = itemAt(cards, QStringLiteral("/var/cache/apt"));
    // The item is a folder, and its size is that of the archive two levels below. The pointer
    // needs no check of its own, since the loop above has already required this path to be there.
    EXPECT_EQ(folder->size, 300 * MB);
}

TEST(SpaceSuggestions, AsksAboutAZipOnlyWithAFolderBesideItAndOnce)
{
    Fixture f;
    // The look-up may have to read the whole zip, so it should be asked sparingly. Lone.zip has no
    // folder beside it, and Tar has a folder but is no zip. This pair is not confirmed by the
    // fixture, and the question is still put just once.
    f.file(QStringLiteral("/home/ann/Pictures/Photos.zip"), 60 * MB);
    f.file(QStringLiteral("/home/ann/Pictures/Photos/a.jpg"), 60 * MB);
    f.file(QStringLiteral("/home/ann/Pictures/Lone.zip"), 60 * MB);
    f.file(QStringLiteral("/home/ann/Pictures/Tar.tar"), 60 * MB);
    f.folder(QStringLiteral("/home/ann/Pictures/Tar"));
    f.run();
    // Comparing the whole list also catches a question put twice.
    EXPECT_EQ(f.zipsAsked(), QStringList{QStringLiteral("/home/ann/Pictures/Photos.zip")});
}

TEST(SpaceSuggestions, AsksForTheLastUseOnlyOfWhatCouldBeTaken)
{
    Fixture f;
    f.context.installedApps = {QStringLiteral("Acme Editor")};
    // The film is the one file large enough to need a date. The clip and the report fall short by
    // size, and the installer is claimed by its own card before downloads are weighed, so its last
    // use does not matter.
    f.file(QStringLiteral("/home/ann/Videos/film.mkv"), 300 * MB, daysAgo(500));
    f.file(QStringLiteral("/home/ann/Videos/clip.mkv"), 200 * MB, daysAgo(500));
    f.file(QStringLiteral("/home/ann/Documents/report.pdf"), 2 * MB, daysAgo(500));
    f.file(QStringLiteral("/home/ann/Downloads/Acme Editor 12.4.deb"), 60 * MB, daysAgo(800));
    f.file(QStringLiteral("/home/ann/Downloads/dump.tar"), 60 * MB, daysAgo(800));
    f.run();
    // The order is part of the check: large files are weighed before downloads.
    EXPECT_EQ(f.usedAsked(), (QStringList{QStringLiteral("/home/ann/Videos/film.mkv"), QStringLiteral("/home/ann/Downloads/dump.tar")}));
}

TEST(SpaceSuggestions, NeverOffersItsOwnCacheFolder)
{
    // The real cache folder of the running program is used, since that is the one to be left out.
    // The home and cache folders of the context are then derived from it, so the tree fits
    // whatever the environment says.
    const QString own = platform::canonicalPath(platform::cacheDir());
    const QString cacheHome = platform::deletingLastPathComponent(own);
    Fixture f;
    f.context.home = platform::fileUrl(platform::deletingLastPathComponent(cacheHome));
    f.context.cacheHome = platform::fileUrl(cacheHome);
    // At 2000 MB it would lead the card if it were not left out. The 60 MB of thumbnails are
    // enough for a card by themselves, so its absence cannot be due to a missing card.
    f.file(own + QStringLiteral("/FreeUpSpace.json.big"), 2000 * MB);
    f.file(cacheHome + QStringLiteral("/thumbnails/a.png"), 60 * MB);
    EXPECT_EQ(summary(f.run()), QStringLiteral("appCaches[%1/thumbnails]").arg(cacheHome));
}

TEST(SpaceSuggestions, MatchesInstallerNamesToInstalledApps)
{
    struct Row {
        const char *file;
        QStringList apps;
        bool matches;
    };
    // A match can go either way round by its beginning: the key "googlechromestablecurrent" starts
    // with that of the installed "google-chrome-stable". With three letters "vlc" must be equal,
    // so "vlc-plugins" does not count.
    const QList<Row> rows{
        {"code_1.85.1-1702462158_amd64.deb", {QStringLiteral("code")}, true},
        {"google-chrome-stable_current_amd64.deb", {QStringLiteral("google-chrome-stable")}, true},
        {"steam_latest.deb", {QStringLiteral("steam")}, true},
        {"vlc_3.0.18-2_amd64.deb", {QStringLiteral("vlc")}, true},
        {"vlc_3.0.18-2_amd64.deb", {QStringLiteral("vlc-plugins")}, false},
        {"zoom_amd64.deb", {QStringLiteral("Zoom")}, true},
        {"MyApp-x86_64.AppImage", {QStringLiteral("MyApp")}, false},
        {"Tool.rpm", {QStringLiteral("tool.io")}, true},
        {"firefox-120.0.flatpakref", {QStringLiteral("Firefox")}, true},
        {"spotify_1.2.snap", {QStringLiteral("Spotify")}, true},
        {"Other-2.0.deb", {QStringLiteral("Acme")}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        Fixture f;
        f.context.installedApps = row.apps;
        // 60 MB passes the card minimum alone, and three days is too recent for an old download.
        // Any card at all therefore means that the name matched.
        f.file(QStringLiteral("/home/ann/Downloads/") + QString::fromUtf8(row.file), 60 * MB, daysAgo(3));
        EXPECT_EQ(!f.run().isEmpty(), row.matches);
    }

    struct Key {
        const char *name;
        const char *key;
    };
    // A key is the name in small letters without extension, version, architecture, spaces and
    // marks. "current" is not a word that gets dropped, and this is why that package has to match
    // by its beginning. Names made up entirely of dropped words leave an empty key.
    const QList<Key> keys{
        {"code_1.85.1-1702462158_amd64.deb", "code"},
        {"google-chrome-stable_current_amd64.deb", "googlechromestablecurrent"},
        {"Acme Editor 12.4.deb", "acmeeditor"},
        {"Vex-3.0.20-universal.deb", "vex"},
        {"Setup.deb", ""},
        {"Archiv.ZIP", "archiv"},
        {"Über Tool v2.AppImage", "übertool"},
        {"linux-installer-x86_64.rpm", ""},
    };
    for (const Key &row : keys)
        EXPECT_EQ(SpaceSuggestions::matchKey(QString::fromUtf8(row.name)), QString::fromUtf8(row.key)) << row.name;
}

// Works on cards already shown, after something was removed, without another scan. Matching is by
// path, and the minimum for a card is not applied again, so a card does not vanish while items are
// still on it.
TEST(SpaceSuggestions, RemovingDropsItemsAndEmptyCards)
{
    const auto item = [](const char *path, qint64 size) {
        return SpaceSuggestion::Item{platform::fileUrl(QString::fromUtf8(path)), size, std::nullopt, std::nullopt};
    };
    // Put together by hand, so no limit was applied to them; the minimum matters here just for
    // what is left after a removal.
    const QList<SpaceSuggestion> cards{
        {Kind::installers, {item("/h/a/x.deb", 70 * MB), item("/h/a/y.deb", 10 * MB)}},
        {Kind::devCaches, {item("/h/.npm/_cacache", 60 * MB)}},
        {Kind::oldDownloads, {item("/h/Downloads/a", 90 * MB), item("/h/Downloads/b", 80 * MB)}},
    };
    struct Row {
        const char *what;
        QList<QUrl> urls;
        const char *expected;
    };
    // The dot component and the trailing slash show that URLs are compared after being brought to
    // one form. Taking x.deb away leaves 10 MB, under the usual 50 MB, and the card stays. A
    // parent folder is no item, so naming it changes nothing.
    const QList<Row> rows{
        {"nothing removed", {}, "installers[/h/a/x.deb,/h/a/y.deb] devCaches[/h/.npm/_cacache] "
                                "oldDownloads[/h/Downloads/a,/h/Downloads/b]"},
        {"a whole card", {platform::fileUrl(QStringLiteral("/h/.npm/_cacache"))},
         "installers[/h/a/x.deb,/h/a/y.deb] oldDownloads[/h/Downloads/a,/h/Downloads/b]"},
        {"a path with a dot component, leaving a card under the minimum",
         {QUrl(QStringLiteral("file:///h/a/./x.deb"))},
         "installers[/h/a/y.deb] devCaches[/h/.npm/_cacache] oldDownloads[/h/Downloads/a,/h/Downloads/b]"},
        {"a folder's URL with a trailing slash, and a URL of no item",
         {QUrl(QStringLiteral("file:///h/Downloads/b/")), platform::fileUrl(QStringLiteral("/h/nothing"))},
         "installers[/h/a/x.deb,/h/a/y.deb] devCaches[/h/.npm/_cacache] oldDownloads[/h/Downloads/a]"},
        {"a parent folder does not remove what it holds", {platform::fileUrl(QStringLiteral("/h/a"))},
         "installers[/h/a/x.deb,/h/a/y.deb] devCaches[/h/.npm/_cacache] "
         "oldDownloads[/h/Downloads/a,/h/Downloads/b]"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The original list is not altered, so each row starts from the same three cards.
        EXPECT_EQ(summary(SpaceSuggestions::removing(row.urls, cards)), QString::fromUtf8(row.expected));
    }
}

TEST(SpaceSuggestions, CardsRoundTripThroughJson)
{
    // Between them the items have a date without a detail, a detail without a date, and neither.
    // The space in one path and the curved quotes in a detail have to survive the trip as well.
    const QList<SpaceSuggestion> cards{
        {Kind::largeUnopened,
         {{platform::fileUrl(QStringLiteral("/home/ann/Videos/a b.mkv")), 300 * MB, daysAgo(300), std::nullopt}}},
        {Kind::zipCopies,
         {{platform::fileUrl(QStringLiteral("/home/ann/P.zip")), 60 * MB, std::nullopt, QStringLiteral("Same files as \u201cP\u201d")}}},
        {Kind::unusedRuntimes, {{platform::fileUrl(QStringLiteral("/var/lib/flatpak/runtime/a/x86_64/1")), 1, std::nullopt, std::nullopt}}},
    };
    const QByteArray text = encodeJson(cards);
    const Decoded<QList<SpaceSuggestion>> back = JsonDecoder::standard().decode<QList<SpaceSuggestion>>(text);
    // Fatal because the value is read on the next line; on failure the decoder's own description
    // is printed.
    ASSERT_TRUE(back.has_value()) << qPrintable(back.error().description);
    EXPECT_EQ(*back, cards);

    const QJsonObject item = cards.at(2).items.at(0).toJson();
    // A missing value is left out of the object altogether and not written as null.
    EXPECT_FALSE(item.contains(QStringLiteral("lastUsed")));
    EXPECT_FALSE(item.contains(QStringLiteral("detail")));
    EXPECT_EQ(item.value(QStringLiteral("url")).toString(), QStringLiteral("file:///var/lib/flatpak/runtime/a/x86_64/1"));

    struct Row {
        const char *what;
        const char *json;
        bool reads;
    };
    // The kind, the list of items, and each item's URL and size are required, while date and
    // detail are not. An unknown kind makes the whole card unreadable; it is not replaced by
    // another.
    const QList<Row> rows{
        {"a kind that is not one of ours", R"({"kind":"screenshots","items":[]})", false},
        {"no kind", R"({"items":[]})", false},
        {"no items", R"({"kind":"devCaches"})", false},
        {"an item without a size", R"({"kind":"devCaches","items":[{"url":"file:///h/x"}]})", false},
        {"an item without a URL", R"({"kind":"devCaches","items":[{"size":5}]})", false},
        {"an item with only a URL and a size", R"({"kind":"devCaches","items":[{"url":"file:///h/x","size":5}]})", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const Decoded<SpaceSuggestion> card = JsonDecoder::standard().decode<SpaceSuggestion>(QByteArray(row.json));
        EXPECT_EQ(card.has_value(), row.reads);
        // Reached by the last row alone, where the absent fields must read as empty values and not
        // as an error.
        if (card && !card->items.isEmpty()) {
            EXPECT_FALSE(card->items.at(0).lastUsed.has_value());
            EXPECT_FALSE(card->items.at(0).detail.has_value());
        }
    }

    // The slash is dropped on reading. The URL then equals one built from the path, which matters
    // wherever items are compared by URL.
    const Decoded<SpaceSuggestion> slash = JsonDecoder::standard().decode<SpaceSuggestion>(
        QByteArray(R"({"kind":"oldDownloads","items":[{"url":"file:///h/Downloads/dir/","size":5}]})"));
    ASSERT_TRUE(slash.has_value());
    EXPECT_EQ(slash->items.at(0).url, platform::fileUrl(QStringLiteral("/h/Downloads/dir")));
}

TEST(SpaceSuggestionKind, ReadsTheSameOnEveryView)
{
    struct Row {
        Kind kind;
        const char *symbol;
        SystemColor tint;
        const char *title;
        const char *explanation;
        bool movesToTrash;
    };
    // The rows follow the order of the enumeration, as the loop compares them by index. Texts are
    // written out in full, so any change of wording has to be made here too.
    const QList<Row> rows{
        {Kind::installers, "shippingbox", SystemColors::purple, "Installers for apps you have",
         "The apps are installed, so these copies are no longer needed.", true},
        {Kind::zipCopies, "doc.on.doc", SystemColors::orange, "Zip copies of folders",
         "Each .zip holds the same files as the folder beside it. Only the .zip goes to the Trash.", true},
        {Kind::devCaches, "hammer", SystemColors::gray, "Developer caches",
         "Tools like npm and Gradle rebuild these the next time a project needs them.", true},
        {Kind::appCaches, "archivebox", SystemColors::indigo, "App caches",
         "Apps rebuild these files the next time they need them.", true},
        {Kind::largeUnopened, "doc", SystemColors::blue, "Large files you haven't opened",
         "Not opened in the last 6 months. The biggest is film.mkv.", true},
        {Kind::oldDownloads, "clock", SystemColors::teal, "Old downloads",
         "Downloaded more than a year ago and not opened since.", true},
        {Kind::packageCache, "tray.full", SystemColors::pink, "Package cache",
         "Copies of installed packages that apt keeps. Only an administrator can remove them.", false},
        {Kind::unusedRuntimes, "cube", SystemColors::yellow, "Unused Flatpak runtimes",
         "No installed app needs these any more. Flatpak can remove them.", false},
    };
    // A kind added without a row here fails at once. Being fatal, it also keeps the index into the
    // enumeration within range below.
    ASSERT_EQ(rows.size(), qsizetype(allCases<Kind>().size()));
    // Used for the explanation of large files, which names the biggest item; the other kinds have
    // a fixed sentence and ignore the list.
    const QList<SpaceSuggestion::Item> items{
        {platform::fileUrl(QStringLiteral("/home/ann/Videos/film.mkv")), 400 * MB, daysAgo(300), std::nullopt},
        {platform::fileUrl(QStringLiteral("/home/ann/Videos/small.mkv")), 300 * MB, daysAgo(300), std::nullopt},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        SCOPED_TRACE(qPrintable(rawValue(row.kind)));
        EXPECT_EQ(row.kind, allCases<Kind>()[std::size_t(i)]);
        EXPECT_EQ(symbolName(row.kind), QLatin1StringView(row.symbol));
        // The symbol must have a theme icon to stand for it, or the card would have no picture to
        // show.
        EXPECT_FALSE(platform::SymbolNames::themeIconName(symbolName(row.kind)).isEmpty());
        // Light and dark are compared separately, so a tint that agrees in one appearance alone is
        // still noticed.
        EXPECT_EQ(tint(row.kind).light, row.tint.light);
        EXPECT_EQ(tint(row.kind).dark, row.tint.dark);
        EXPECT_EQ(title(row.kind), QString::fromUtf8(row.title));
        EXPECT_EQ(explanation(row.kind, items), QString::fromUtf8(row.explanation));
        EXPECT_EQ(movesToTrash(row.kind), row.movesToTrash);
        // A kind that goes to the Trash has no command to show. The other two kinds have theirs
        // checked in the next test.
        if (row.movesToTrash) {
            EXPECT_TRUE(command(row.kind, items).isEmpty());
        }
    }
    // An empty list is allowed: the name is left blank and nothing is read from the missing first
    // item.
    EXPECT_EQ(explanation(Kind::largeUnopened, {}), QStringLiteral("Not opened in the last 6 months. The biggest is ."));
}

// The path of a runtime decides which installation it belongs to, and its last components become
// the reference given to flatpak. A component that holds a space, a semicolon or a quote has its
// whole reference put in single quotes, so the shell reads it as one word.
TEST(SpaceSuggestionKind, NamesTheCommandsThatRemoveWhatWeDoNot)
{
    // Asked for at run time because it depends on the user's environment; the system installation
    // has a fixed path.
    const QString user = flatpakUserInstallation();
    const auto runtime = [](const QString &path) {
        return SpaceSuggestion::Item{platform::fileUrl(path), 100 * MB, std::nullopt, std::nullopt};
    };
    // The two installations are mixed on purpose: system, user, user, system. The command has to
    // sort them into two groups while keeping the order within each.
    const QList<SpaceSuggestion::Item> items{
        runtime(QStringLiteral("/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/45")),
        runtime(user + QStringLiteral("/runtime/org.kde.Platform/x86_64/5.15-23.08")),
        runtime(user + QStringLiteral("/runtime/org.freedesktop.Sdk/x86_64/23.08")),
        runtime(QStringLiteral("/var/lib/flatpak/runtime/org.gtk.Gtk3theme.Adwaita-dark/x86_64/3.22")),
    };
    // The user's part comes first, and because of && the system part runs only if it succeeded.
    EXPECT_EQ(command(Kind::unusedRuntimes, items),
              QStringLiteral("flatpak uninstall --user runtime/org.kde.Platform/x86_64/5.15-23.08 "
                             "runtime/org.freedesktop.Sdk/x86_64/23.08 && flatpak uninstall --system "
                             "runtime/org.gnome.Platform/x86_64/45 runtime/org.gtk.Gtk3theme.Adwaita-dark/x86_64/3.22"));
    // With one group empty, its command and the && disappear, so flatpak is never called without a
    // reference.
    EXPECT_EQ(command(Kind::unusedRuntimes, {items.at(0)}),
              QStringLiteral("flatpak uninstall --system runtime/org.gnome.Platform/x86_64/45"));
    // Nothing to remove gives no command, while the one for apt does not depend on the items and
    // is given even for an empty list.
    EXPECT_EQ(command(Kind::unusedRuntimes, {}), QString());
    EXPECT_EQ(command(Kind::packageCache, {}), QStringLiteral("sudo apt-get clean"));

    // A folder name on the disk never becomes another word or command on the line.
    EXPECT_EQ(command(Kind::unusedRuntimes, {runtime(user + QStringLiteral("/runtime/a;rm -rf ~/x86_64/1")),
                                             runtime(user + QStringLiteral("/runtime/it's/x86_64/1"))}),
              QStringLiteral("flatpak uninstall --user 'runtime/a;rm -rf ~/x86_64/1' 'runtime/it'\\''s/x86_64/1'"));
}

namespace {

// A file with `size` bytes really allocated, last read and written `days` ago.
void allocate(const QString &path, qint64 size, int days = 0)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << qPrintable(path);
    // Reserves real blocks. Merely setting the length would leave a file that takes up almost
    // nothing, and the scan counts space allocated on disk. This call returns the error number
    // itself, so zero is the value to compare with.
    ASSERT_EQ(::posix_fallocate(fd, 0, off_t(size)), 0) << qPrintable(path);
    ::close(fd);
    // Zero leaves the present time on the file. The date is set after the file is closed, when
    // nothing more is written that could change it.
    if (days > 0) {
        const timespec when{::time(nullptr) - time_t(days) * 86400, 0};
        // The first entry is the last read and the second the last write. Both need to be old,
        // because the later of them would decide.
        const timespec times[2]{when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    }
}

std::shared_ptr<DiskScanResult> scanned(const QString &root)
{
    // Declared before the scan, so it is destroyed after it. The handler writes through a
    // reference to it and is disconnected when the scan goes away.
    std::shared_ptr<DiskScanResult> result;
    const std::unique_ptr<DiskScan> scan = DiskScanner::scan(platform::fileUrl(root), {}, 4);
    QObject::connect(scan.get(), &DiskScan::finished, scan.get(),
                     [&result](const std::shared_ptr<DiskScanResult> &finished) { result = finished; });
    // Waits up to two minutes for the scan to finish. On a timeout the check is recorded and null
    // is returned, which the caller has to test before using the result.
    EXPECT_TRUE(test::waitUntil([&] { return result != nullptr; }, 120000));
    return result;
}

} // namespace

TEST(SpaceSuggestions, FindsWhatCouldGoInAScannedFolderTree)
{
    const test::TempTree home;
    // Folders are made first because allocate() creates a file but not the folder it goes in.
    for (const char *folder : {"Downloads", "Desktop", "Pictures/Photos", "Videos", ".cache/pip", ".cache/thumbs", ".local/share/Trash/files"})
        home.dir(QString::fromUtf8(folder));
    allocate(home(QStringLiteral("Downloads/code_1.85.1-1702462158_amd64.deb")), 12 * MB);
    // 400 days is past the 365 allowed, while new.iso at 30 days is not. At 12 MB both stay under
    // the 20 MB that counts as large in this test.
    allocate(home(QStringLiteral("Downloads/old.iso")), 12 * MB, 400);
    allocate(home(QStringLiteral("Downloads/new.iso")), 12 * MB, 30);
    allocate(home(QStringLiteral("Pictures/Photos.zip")), 12 * MB);
    allocate(home(QStringLiteral("Pictures/Photos/a.jpg")), 12 * MB);
    allocate(home(QStringLiteral(".cache/pip/wheel.bin")), 11 * MB);
    allocate(home(QStringLiteral(".cache/thumbs/a.png")), 11 * MB);
    allocate(home(QStringLiteral("Videos/film.mkv")), 30 * MB, 300);
    // Large and old enough for a card, so leaving it out shows that the real Trash folder is not
    // searched.
    allocate(home(QStringLiteral(".local/share/Trash/files/gone.mkv")), 30 * MB, 900);
    // Kept apart from the dates above: the folders' own times change as files go in.
    const timespec old{::time(nullptr) - 30 * 86400, 0};
    const timespec times[2]{old, old};
    for (const char *folder : {"Downloads", "Desktop", "Pictures", "Videos"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(home(QString::fromUtf8(folder))).constData(), times, 0), 0);

    const std::shared_ptr<DiskScanResult> result = scanned(home.path());
    // Stops here if the scan did not finish, since its root is read further down.
    ASSERT_NE(result, nullptr);

    SpaceSuggestions::Context context;
    context.home = platform::fileUrl(home.path());
    context.now = QDateTime::currentDateTimeUtc();
    context.installedApps = {QStringLiteral("code")};
    // The look-ups read the disk: the last read time, and the folder beside the zip.
    context.lastUsed = [](const QUrl &url) -> std::optional<QDateTime> {
        // The last read set by allocate() is what comes back here, so the film shows 300 days.
        const QDateTime read = QFileInfo(platform::localPathOrEmpty(url)).lastRead();
        return read.isValid() ? std::optional<QDateTime>(read) : std::nullopt;
    };
    context.zipIsCopyOfFolder = [](const QUrl &zip, const QUrl &folder) {
        // Looks just at whether there is a file and a folder, not at what they hold. The contents
        // here differ, and comparing them is no part of this test.
        return QFileInfo(platform::localPathOrEmpty(zip)).isFile() && QFileInfo(platform::localPathOrEmpty(folder)).isDir();
    };
    // Lower limits than in the trees made in memory, because these bytes are really reserved on
    // disk. Each card here holds a single item of 11 to 30 MB, enough for the card minimum of 5
    // MB.
    context.largeFileMinimum = 20 * MB;
    context.unopenedFor = 15724800;
    context.oldDownloadAge = 31536000;
    context.cardMinimum = 5 * MB;
    context.downloads = platform::fileUrl(home(QStringLiteral("Downloads")));
    context.desktop = platform::fileUrl(home(QStringLiteral("Desktop")));
    context.cacheHome = platform::fileUrl(home(QStringLiteral(".cache")));

    const QList<SpaceSuggestion> cards = SpaceSuggestions::suggestions(result->root, context);
    const QString at = home.path();
    // The path of the temporary tree takes the place of every %1, as it differs from run to run.
    EXPECT_EQ(summary(cards), QStringLiteral("installers[%1/Downloads/code_1.85.1-1702462158_amd64.deb] "
                                             "zipCopies[%1/Pictures/Photos.zip] devCaches[%1/.cache/pip] "
                                             "appCaches[%1/.cache/thumbs] largeUnopened[%1/Videos/film.mkv] "
                                             "oldDownloads[%1/Downloads/old.iso]")
                                  .arg(at));
    for (const SpaceSuggestion &card : cards) {
        for (const SpaceSuggestion::Item &item : card.items) {
            SCOPED_TRACE(qPrintable(item.url.toString()));
            // Space allocated on disk, as the scan counts it: a file's blocks, a folder's total.
            struct stat info {};
            ASSERT_EQ(::lstat(QFile::encodeName(platform::localPathOrEmpty(item.url)).constData(), &info), 0);
            // st_blocks counts units of 512 bytes whatever the block size of the file system. For
            // a folder, lstat tells the size of the directory alone, so the total has to come from
            // the scanned tree.
            EXPECT_EQ(item.size, S_ISDIR(info.st_mode) ? result->root->node(item.url)->size : qint64(info.st_blocks) * 512);
        }
    }
    const SpaceSuggestion::Item *film = itemAt(cards, at + QStringLiteral("/Videos/film.mkv"));
    ASSERT_NE(film, nullptr);
    ASSERT_TRUE(film->lastUsed.has_value());
    // The date was computed when the file was written and the present time was taken after the
    // scan, so two minutes are allowed between them.
    EXPECT_NEAR(double(film->lastUsed->secsTo(context.now)), 300.0 * 86400, 120.0);
}

TEST(SpaceSuggestions, RunsOnSeveralThreadsAtOnceOverOneTree)
{
    Fixture f;
    f.context.installedApps = {QStringLiteral("Acme Editor")};
    f.file(QStringLiteral("/home/ann/Downloads/Acme Editor 12.4.deb"), 60 * MB, daysAgo(3));
    f.file(QStringLiteral("/home/ann/Downloads/dump.tar"), 60 * MB, daysAgo(400));
    f.file(QStringLiteral("/home/ann/.cache/thumbnails/a.png"), 60 * MB);
    f.file(QStringLiteral("/home/ann/Videos/film.mkv"), 300 * MB, daysAgo(500));
    // The result of one run on this thread is the measure for all the others. It must have four
    // cards, or the threads would be comparing too little.
    const QList<SpaceSuggestion> expected = f.run();
    ASSERT_EQ(expected.size(), 4);
    // The fixture's answers keep a log; these keep nothing, as the real look-ups.
    f.context.lastUsed = [](const QUrl &) { return std::optional<QDateTime>(); };
    // The fixture's own look-ups append to lists, which several threads may not do at once. The
    // replacements give the same answers for this tree: no use was recorded, so modification dates
    // decide, and there is no zip.
    f.context.zipIsCopyOfFolder = [](const QUrl &, const QUrl &) { return false; };
    std::vector<std::thread> threads;
    // Differences are counted and judged after the join. It is atomic because all four threads may
    // add to it, over 200 runs in all.
    std::atomic<int> differing = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (f.runAgain() != expected)
                    ++differing;
            }
        });
    }
    // Every thread is joined before the locals it refers to go away; destroying one that is still
    // joinable would end the program.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(differing.load(), 0);
}
