#include "rules/FileProbe.h"
#include "rules/FolderRule.h"
#include "rules/FolderRulesService.h"

#include "model/locations/ServerStore.h"

#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include "rules/RulesTestSupport.h"

using namespace wf;
using test::ruleWith;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using Basis = FolderRule::DateBasis;
using CT = FolderRule::Condition::Type;
using AT = FolderRule::Action::Type;
using Pattern = FolderRuleRenamePattern;

namespace {

// A saved server with a name, and one saved without.
struct SavedServers {
    SavedServers()
    {
        RemoteConnection named;
        named.name = QStringLiteral("Studio NAS");
        named.host = QStringLiteral("nas.local");
        named.path = QStringLiteral("/media");
        RemoteConnection unnamed;
        unnamed.host = QStringLiteral("backup.example.org");
        ServerStore::shared().setConnections({named, unnamed});
        namedID = named.id();
        unnamedID = unnamed.id();
    }
    ~SavedServers() { ServerStore::shared().setConnections({}); }
    QString namedID;
    QString unnamedID;
};


const QByteArray kBookmark("\x01\x02", 2);

} // namespace

TEST(FolderRuleTexts, HeadlinesAndConditions)
{
    const FolderRule example = ruleWith({Condition::ofText(CT::fileExtension, QStringLiteral(" .PNG")), Condition::olderThan(14, Basis::added)},
                                        Action::moveToSubfolder(QStringLiteral("Old")));
    EXPECT_EQ(example.headline(), QStringLiteral("If extension png and added more than 2 weeks ago, then move to Old"));
    EXPECT_EQ(example.symbol(), QStringLiteral("clock.fill"));
    EXPECT_EQ(ruleWith({}, Action::of(AT::trash)).headline(), QStringLiteral("If , then move to Trash"));
    EXPECT_EQ(ruleWith({}, Action::of(AT::trash)).conditionsSummary(), QString());

    struct Case {
        Condition condition;
        const char *summary;
    };
    const Case cases[] = {
        {Condition::ofKind(KindFilter::images), "Images"},
        {Condition::ofText(CT::fileExtension, QStringLiteral("..Tar.GZ ")), "extension tar.gz"},
        {Condition::ofText(CT::nameContains, QStringLiteral(" invoice")), "name contains “ invoice”"},
        {Condition::newerThan(1, Basis::opened), "last opened less than 1 day ago"},
        {Condition::olderThan(30, Basis::modified), "modified more than 30 days ago"},
        {Condition::olderThan(60, Basis::created), "created more than 2 months ago"},
        {Condition::largerThan(500), "larger than 500 MB"},
        {Condition::ofText(CT::hasTag, QStringLiteral("green")), "has the tag Green"},
        {Condition::ofText(CT::hasTag, QStringLiteral("Receipts")), "has the tag Receipts"},
        {Condition::ofText(CT::downloadedFrom, QStringLiteral("example.org")), "downloaded from “example.org”"},
        {Condition::ofText(CT::contentContains, QStringLiteral("total")), "contains the text “total”"},
        {Condition::ofText(CT::commentContains, QStringLiteral("keep")), "comment contains “keep”"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.condition.summary(), QString::fromUtf8(c.summary));
}

TEST(FolderRuleTexts, ActionsDestinationsAndSymbols)
{
    SavedServers servers;
    const Pattern pattern{{Pattern::Piece::ofText(QStringLiteral("Scan ")), Pattern::Piece::ofCounter(3, Pattern::CounterMode::increment)}};
    struct Case {
        Action action;
        const char *summary;
        const char *destination;
        const char *symbol;
    };
    const Case cases[] = {
        {Action::moveToSubfolder(QStringLiteral("Old")), "move to Old", "Old", "folder.fill"},
        {Action::toFolder(AT::moveToFolder, kBookmark, QStringLiteral("/media/Backup/Inbox")), "move to Inbox", "Inbox", "folder.fill"},
        {Action::toFolder(AT::copyToFolder, kBookmark, QStringLiteral("/srv/Copies")), "copy to Copies", "Copies", "doc.on.doc.fill"},
        {Action::toFolder(AT::makeAlias, kBookmark, QStringLiteral("/srv/Links")), "make an alias in Links", "Links", "arrow.up.forward.app.fill"},
        {Action::rename(pattern), "rename to “Scan 001”", "Scan 001", "pencil"},
        {Action::addTag(QStringLiteral("green")), "add the tag Green", "Green", "tag.fill"},
        {Action::addTag(QStringLiteral("Receipts")), "add the tag Receipts", "Receipts", "tag.fill"},
        {Action::upload(servers.namedID, QStringLiteral("/in")), "upload to Studio NAS", "Studio NAS", "icloud.and.arrow.up.fill"},
        {Action::upload(servers.unnamedID, QStringLiteral("/in")), "upload to backup.example.org", "backup.example.org", "icloud.and.arrow.up.fill"},
        {Action::upload(QStringLiteral("sftp://me@[2001:db8::5]:22/photos"), QStringLiteral("/in")), "upload to [2001:db8::5]", "[2001:db8::5]",
         "icloud.and.arrow.up.fill"},
        {Action::upload(QStringLiteral("my old server"), QStringLiteral("/in")), "upload to my old server", "my old server", "icloud.and.arrow.up.fill"},
        {Action::openWith(kBookmark, QStringLiteral("Image Viewer")), "open with Image Viewer", "Image Viewer", "app.fill"},
        {Action::of(AT::hideExtension), "hide the extension", "hidden extension", "eye.slash.fill"},
        {Action::of(AT::lock), "lock", "locked", "lock.fill"},
        {Action::of(AT::compress), "compress to .zip", ".zip", "archivebox.fill"},
        {Action::of(AT::extract), "extract here", "extracted", "archivebox.fill"},
        {Action::of(AT::importToPhotos), "import to Photos", "Photos", "photo.fill"},
        {Action::of(AT::importToMusic), "import to Music", "Music", "music.note"},
        {Action::of(AT::trash), "move to Trash", "Trash", "trash.fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary);
        const FolderRule rule = ruleWith({}, c.action);
        EXPECT_EQ(c.action.summary(), QString::fromUtf8(c.summary));
        EXPECT_EQ(rule.destinationName(), QString::fromUtf8(c.destination));
        EXPECT_EQ(rule.symbol(), QString::fromUtf8(c.symbol));
    }

    // Moves take their symbol from the conditions: an age first, then a size; newer-than is no age.
    const Action move = Action::moveToSubfolder(QStringLiteral("Old"));
    EXPECT_EQ(ruleWith({Condition::largerThan(5), Condition::olderThan(3, Basis::added)}, move).symbol(), QStringLiteral("clock.fill"));
    EXPECT_EQ(ruleWith({Condition::largerThan(5), Condition::newerThan(3, Basis::added)}, move).symbol(), QStringLiteral("externaldrive.fill"));
    EXPECT_EQ(ruleWith({Condition::newerThan(3, Basis::added)}, Action::toFolder(AT::moveToFolder, {}, QStringLiteral("/a"))).symbol(),
              QStringLiteral("folder.fill"));
    EXPECT_EQ(ruleWith({Condition::olderThan(3, Basis::added)}, Action::of(AT::trash)).symbol(), QStringLiteral("trash.fill"));
}

TEST(FolderRuleTexts, AmountsBasesUnitsAndTags)
{
    const std::pair<qint64, const char *> amounts[] = {
        {7, "7 days"}, {14, "2 weeks"}, {56, "8 weeks"}, {63, "63 days"}, {59, "59 days"}, {120, "4 months"}, {60, "2 months"}, {90, "3 months"},
        {45, "45 days"}, {365, "365 days"}, {1, "1 day"}, {0, "0 days"}, {-3, "-3 days"}, {30, "30 days"},
    };
    for (const auto &[days, text] : amounts)
        EXPECT_EQ(FolderRule::dateAmount(days), QString::fromUtf8(text)) << days;

    const std::tuple<Basis, const char *, const char *> bases[] = {
        {Basis::added, "Date added", "added"},
        {Basis::modified, "Date modified", "modified"},
        {Basis::created, "Date created", "created"},
        {Basis::opened, "Last opened", "last opened"},
    };
    for (const auto &[basis, title, phrase] : bases) {
        EXPECT_EQ(FolderRule::title(basis), QString::fromUtf8(title));
        EXPECT_EQ(FolderRule::phrase(basis), QString::fromUtf8(phrase));
    }
    using Unit = FolderRule::DateUnit;
    EXPECT_EQ(FolderRule::title(Unit::days), QStringLiteral("days"));
    EXPECT_EQ(FolderRule::title(Unit::weeks), QStringLiteral("weeks"));
    EXPECT_EQ(FolderRule::title(Unit::months), QStringLiteral("months"));
    EXPECT_EQ(FolderRule::daysPer(Unit::days), 1);
    EXPECT_EQ(FolderRule::daysPer(Unit::weeks), 7);
    EXPECT_EQ(FolderRule::daysPer(Unit::months), 30);

    const std::pair<const char *, const char *> tags[] = {
        {"yellow", "Yellow"}, {"GRAY", "Gray"}, {"Red", "Red"}, {"Work", "Work"}, {"Redish", "Redish"}, {"grey", "grey"},
    };
    for (const auto &[tag, shown] : tags)
        EXPECT_EQ(FileProbe::tagDisplayName(QString::fromUtf8(tag)), QString::fromUtf8(shown)) << tag;
}

TEST(FolderRuleTexts, ServerNames)
{
    SavedServers servers;
    EXPECT_EQ(ServerStore::shared().namesByID(), (QHash<QString, QString>{{servers.namedID, QStringLiteral("Studio NAS")}}))
        << "servers saved without a name are left out";
    EXPECT_EQ(serverDisplayName(servers.namedID), QStringLiteral("Studio NAS"));
    EXPECT_EQ(serverDisplayName(servers.unnamedID), QStringLiteral("backup.example.org"));
    EXPECT_EQ(serverDisplayName(QStringLiteral("ftp://[fe80::1]:21/")), QStringLiteral("[fe80::1]"));
    EXPECT_EQ(serverDisplayName(QStringLiteral("not a url")), QStringLiteral("not a url"));
}

TEST(FolderRuleTexts, PassSummaries)
{
    SavedServers servers;
    const QByteArray bookmark("x");
    struct Case {
        Action action;
        const char *one;
        const char *two;
    };
    const Case cases[] = {
        {Action::moveToSubfolder(QStringLiteral("Photos")), "1 moved to Photos", "2 moved to Photos"},
        {Action::toFolder(AT::moveToFolder, bookmark, QStringLiteral("/srv/Inbox")), "1 moved to Inbox", "2 moved to Inbox"},
        {Action::toFolder(AT::copyToFolder, bookmark, QStringLiteral("/srv/Copies")), "1 copied to Copies", "2 copied to Copies"},
        {Action::toFolder(AT::makeAlias, bookmark, QStringLiteral("/srv/Links")), "1 alias in Links", "2 aliases in Links"},
        {Action::rename(Pattern{{Pattern::Piece::ofText(QStringLiteral("Never shown"))}}), "1 renamed", "2 renamed"},
        {Action::addTag(QStringLiteral("green")), "1 tagged Green", "2 tagged Green"},
        {Action::upload(servers.namedID, QStringLiteral("/")), "1 uploaded to Studio NAS", "2 uploaded to Studio NAS"},
        {Action::upload(QStringLiteral("sftp://gone.example.org:22/"), QStringLiteral("/")), "1 uploaded to gone.example.org",
         "2 uploaded to gone.example.org"},
        {Action::openWith(bookmark, QStringLiteral("Viewer")), "1 opened with Viewer", "2 opened with Viewer"},
        {Action::of(AT::hideExtension), "1 extension hidden", "2 extensions hidden"},
        {Action::of(AT::lock), "1 locked", "2 locked"},
        {Action::of(AT::compress), "1 compressed", "2 compressed"},
        {Action::of(AT::extract), "1 extracted", "2 extracted"},
        {Action::of(AT::importToPhotos), "1 imported to Photos", "2 imported to Photos"},
        {Action::of(AT::importToMusic), "1 imported to Music", "2 imported to Music"},
        {Action::of(AT::trash), "1 moved to the Trash", "2 moved to the Trash"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FolderRulesService::summary(1, c.action), QString::fromUtf8(c.one));
        EXPECT_EQ(FolderRulesService::summary(2, c.action), QString::fromUtf8(c.two));
    }
}

namespace wf::test {

// Every count through the locale, as the header writes "5,000 items": the history's summaries
// and the rename sheet's title alike.
TEST(FolderRuleTexts, CountsAreWrittenAsTheLocaleWritesNumbers)
{
    const QLocale before;
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        qint64 count;
        const char *summary;
    };
    const Case cases[] = {
        {QLocale::English, QLocale::UnitedStates, 1000, "1,000 moved to PDFs"},
        {QLocale::English, QLocale::UnitedStates, 1, "1 moved to PDFs"},
        {QLocale::English, QLocale::UnitedStates, 999, "999 moved to PDFs"},
        {QLocale::German, QLocale::Germany, 5000, "5.000 moved to PDFs"},
        {QLocale::Arabic, QLocale::Egypt, 12, "١٢ moved to PDFs"},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(c.language, c.territory));
        EXPECT_EQ(FolderRulesService::summary(c.count, Action::moveToSubfolder(QStringLiteral("PDFs"))), QString::fromUtf8(c.summary))
            << c.summary;
    }
    // A folder name holding the count's digits keeps them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FolderRulesService::summary(2024, Action::moveToSubfolder(QStringLiteral("2024"))), QStringLiteral("2,024 moved to 2024"));
}

} // namespace wf::test
