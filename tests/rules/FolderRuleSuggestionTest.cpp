// The sample rules, and the island's suggestion for folders of files nobody has changed for
// months: which folders get it, its buttons, and what is remembered across runs. Files are real,
// in the sandbox home, dated on the service's clock.

#include "rules/FolderRulesService.h"

#include "model/FileItemReader.h"
#include "model/StoredRecord.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"

#include "model/ListingSupport.h"
#include "rules/RulePassesFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>

#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

using AT = FolderRule::Action::Type;
using Piece = FolderRuleRenamePattern::Piece;
using Scope = FolderRule::Scope;

constexpr qint64 kDay = 86'400;
constexpr qint64 kNinetyDays = 90 * kDay;

QStringList idsOf(const QList<FolderRulesService::Sample> &samples)
{
    QStringList ids;
    for (const FolderRulesService::Sample &sample : samples)
        ids.append(sample.id);
    return ids;
}

} // namespace

TEST(FolderRuleSamples, TheSamplesAndTheRulesTheyMake)
{
    EXPECT_EQ(idsOf(FolderRulesService::samples()),
              (QStringList{"photosByDate", "sortByKind", "cleanOld", "unzipDownloads"}))
        << "Linux has no photo library to take photos to";
    FolderRule::Action::setAvailabilityForTesting(AT::importToPhotos, true);
    const QList<FolderRulesService::Sample> samples = FolderRulesService::samples();
    FolderRule::Action::setAvailabilityForTesting(AT::importToPhotos, std::nullopt);
    ASSERT_EQ(idsOf(samples), (QStringList{"photosByDate", "sortByKind", "cleanOld", "unzipDownloads", "photosToPhotos"}));

    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("Camera")));
    struct Expected {
        const char *title;
        const char *symbol;
        QList<FolderRule::Condition> conditions;
        FolderRule::Action action;
    };
    const Expected expected[] = {
        {"Rename photos by date", "pencil", {FolderRule::Condition::ofKind(KindFilter::images)},
         FolderRule::Action::rename({{Piece::ofDate(FolderRuleRenamePattern::DateSource::added, FolderRuleRenamePattern::DateFormat::iso),
                                      Piece::ofText(QStringLiteral(" ")),
                                      Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::increment)}})},
        {"Sort by kind", "folder", {FolderRule::Condition::ofKind(KindFilter::documents)},
         FolderRule::Action::moveToSubfolder(QStringLiteral("Documents"))},
        {"Clean up the old", "trash", {FolderRule::Condition::olderThan(30, FolderRule::DateBasis::added)},
         FolderRule::Action::of(AT::trash)},
        {"Extract what you download", "archivebox", {FolderRule::Condition::ofKind(KindFilter::archives)},
         FolderRule::Action::of(AT::extract)},
        {"Take photos to Photos", "photo",
         {FolderRule::Condition::ofKind(KindFilter::images),
          FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral("IMG_"))},
         FolderRule::Action::of(AT::importToPhotos)},
    };
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const FolderRulesService::Sample &sample = samples.at(i);
        SCOPED_TRACE(sample.id.toStdString());
        EXPECT_EQ(sample.title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(sample.symbol, QString::fromUtf8(expected[i].symbol));
        const std::expected<FolderRule, FolderRule::BookmarkError> made = sample.make(platform::fileUrl(folder));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->conditions, expected[i].conditions);
        EXPECT_EQ(made->action, expected[i].action);
        EXPECT_EQ(made->folderPath, folder);
        EXPECT_FALSE(made->folderBookmark.isEmpty());
        EXPECT_EQ(FolderRule::resolvedURL(made->folderBookmark, QString()), platform::fileUrl(folder));
        EXPECT_EQ(made->scope, Scope::of(Scope::Type::folder));
        EXPECT_TRUE(made->enabled && made->askBeforeRunning);
        EXPECT_FALSE(made->hasRunWithPreview || made->continueMatching || made->notifyWhenDone || made->runAtLaunch);
        EXPECT_EQ(made->runCount, 0);
        EXPECT_EQ(made->nextCounter, 1);
        EXPECT_NE(sample.make(platform::fileUrl(folder))->id, made->id) << "every rule is new";

        const std::expected<FolderRule, FolderRule::BookmarkError> missing = sample.make(platform::fileUrl(folder + QStringLiteral("/gone")));
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().path, folder + QStringLiteral("/gone"));
    }
    // The renaming sample's pattern, piece by piece.
    const FolderRuleRenamePattern pattern = samples.first().make(platform::fileUrl(folder))->action.pattern;
    ASSERT_EQ(pattern.pieces.size(), 3);
    EXPECT_EQ(pattern.pieces.at(0).type, Piece::Type::date);
    EXPECT_EQ(pattern.pieces.at(0).source, FolderRuleRenamePattern::DateSource::added);
    EXPECT_EQ(pattern.pieces.at(0).format, FolderRuleRenamePattern::DateFormat::iso);
    EXPECT_EQ(pattern.pieces.at(1).type, Piece::Type::text);
    EXPECT_EQ(pattern.pieces.at(1).text, QStringLiteral(" "));
    EXPECT_EQ(pattern.pieces.at(2).type, Piece::Type::counter);
    EXPECT_EQ(pattern.pieces.at(2).digits, 3);
    EXPECT_EQ(pattern.pieces.at(2).mode, FolderRuleRenamePattern::CounterMode::increment);
}

namespace {

class FolderRuleSuggestion : public FolderRulePasses
{
public:
    void SetUp() override
    {
        FolderRulePasses::SetUp();
        QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &recorder, [this] {
            if (const std::optional<IslandNoticeService::Notice> &shown = IslandNoticeService::shared().notice())
                offered.append(*shown);
        });
    }

    /// A file of `folder` last changed `age` seconds before the service's now.
    QString fileAged(const QString &folder, const QString &name, qint64 age)
    {
        const bool isFolder = name.endsWith(u'/');
        const QString path = folder + u'/' + (isFolder ? name.chopped(1) : name);
        if (isFolder) {
            EXPECT_TRUE(QDir().mkpath(path));
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        }
        const QDateTime when = rules->currentDate().addSecs(-age);
        const struct timespec times[2] = {{when.toSecsSinceEpoch(), (when.toMSecsSinceEpoch() % 1000) * 1'000'000},
                                          {when.toSecsSinceEpoch(), (when.toMSecsSinceEpoch() % 1000) * 1'000'000}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        return path;
    }
    /// The items of files aged as given, read from the disk; a name ending in "/" is a folder.
    QList<FileItem> itemsAged(const QString &folder, const QList<std::pair<QString, qint64>> &files)
    {
        QList<FileItem> items;
        for (const auto &[name, age] : files) {
            std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(fileAged(folder, name, age)));
            EXPECT_TRUE(item);
            if (item)
                items.append(*item);
        }
        return items;
    }
    /// Three files of `folder` unchanged for 91 days.
    QList<FileItem> staleItems(const QString &folder)
    {
        return itemsAged(folder, {{"a.txt", 91 * kDay}, {"b.txt", 91 * kDay}, {"c.txt", 91 * kDay}});
    }
    /// The suggestions shown since the last call.
    QList<IslandNoticeService::Notice> takeOffered() { return std::exchange(offered, {}); }
    /// How many suggestions an offer showed.
    qsizetype offer(BrowserState *pane, const QUrl &folder, const QList<FileItem> &items)
    {
        takeOffered();
        rules->offerSuggestion(pane, folder, items);
        return takeOffered().size();
    }
    void answer(bool seeHow)
    {
        const std::optional<IslandNoticeService::Notice> &shown = notice();
        ASSERT_TRUE(shown);
        (seeHow ? shown->primary : shown->secondary)->handler();
    }
    /// Another run of the app over the same store.
    void restart()
    {
        FolderRulesService::resetSharedForTesting();
        rules = &FolderRulesService::shared();
        history = &rules->history();
        rules->setTimeSourceForTesting(time);
    }

    QObject recorder;
    QList<IslandNoticeService::Notice> offered;
};

} // namespace

TEST_F(FolderRuleSuggestion, WhichFoldersGetIt)
{
    const QString home = platform::homeFolderPath();
    FakeCloudProbe probe;
    struct Case {
        const char *name;
        /// Makes what the case needs; answers the folder and fills the items listed there.
        std::function<QString(const QString &root, QList<FileItem> &items)> arrange;
        bool suggested;
        /// The pane shows another folder than the one offered.
        bool movedOn = false;
    };
    const Case cases[] = {
        {"two stale files", [&](const QString &root, QList<FileItem> &items) {
             items = itemsAged(root, {{"a.txt", 91 * kDay}, {"b.txt", 91 * kDay}, {"new.txt", kDay}});
             return root;
         }, false},
        {"three stale files", [&](const QString &root, QList<FileItem> &items) { items = staleItems(root); return root; }, true},
        {"exactly 90 days is not stale", [&](const QString &root, QList<FileItem> &items) {
             items = itemsAged(root, {{"a.txt", 91 * kDay}, {"b.txt", 91 * kDay}, {"c.txt", kNinetyDays}});
             return root;
         }, false},
        {"one second more is", [&](const QString &root, QList<FileItem> &items) {
             items = itemsAged(root, {{"a.txt", 91 * kDay}, {"b.txt", 91 * kDay}, {"c.txt", kNinetyDays + 1}});
             return root;
         }, true},
        {"hidden files, folders and files in the cloud do not count", [&](const QString &root, QList<FileItem> &items) {
             probe.setValues(root + QStringLiteral("/evicted.txt"), {.isUbiquitous = true, .downloadingStatus = platform::CloudDownloadingStatus::notDownloaded});
             items = itemsAged(root, {{"a.txt", 91 * kDay}, {"b.txt", 91 * kDay}, {".hidden", 400 * kDay},
                                      {"Folder/", 400 * kDay}, {"evicted.txt", 400 * kDay}});
             EXPECT_EQ(items.last().isCloudEvicted, true);
             return root;
         }, false},
        {"a paused rule", [&](const QString &root, QList<FileItem> &items) {
             items = staleItems(root);
             addRule(root, {Condition::ofText(Condition::Type::nameContains, QStringLiteral("x"))}, Action::of(AT::trash),
                     [](FolderRule &rule) { rule.enabled = false; });
             return root;
         }, false},
        {"an enclosing folder's rule reaching in", [&](const QString &root, QList<FileItem> &items) {
             const QString inner = root + QStringLiteral("/Inner");
             QDir().mkpath(inner);
             items = staleItems(inner);
             addRule(root, {Condition::ofText(Condition::Type::nameContains, QStringLiteral("x"))}, Action::of(AT::trash),
                     [](FolderRule &rule) { rule.scope = Scope::of(Scope::Type::includingSubfolders); });
             return inner;
         }, false},
        {"the home folder", [&](const QString &root, QList<FileItem> &items) { items = staleItems(root); return home; }, false},
        {"a folder of programs' settings", [&](const QString &root, QList<FileItem> &items) {
             items = staleItems(root);
             QDir().mkpath(home + QStringLiteral("/.config/x"));
             return home + QStringLiteral("/.config/x");
         }, false},
        {"/usr/share", [&](const QString &root, QList<FileItem> &items) { items = staleItems(root); return QStringLiteral("/usr/share"); }, false},
        {"/var/tmp", [&](const QString &root, QList<FileItem> &items) { items = staleItems(root); return QStringLiteral("/var/tmp"); }, false},
        {"the pane moved on", [&](const QString &root, QList<FileItem> &items) { items = staleItems(root); return root; }, false, true},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IslandNoticeService::shared().dismissNotice();
        takeOffered();
        const QString root = platform::canonicalPath(tree.dir(QStringLiteral("case%1").arg(index++)));
        QList<FileItem> items;
        const QString folder = c.arrange(root, items);
        BrowserState pane(platform::fileUrl(c.movedOn ? home : folder));
        rules->offerSuggestion(&pane, platform::fileUrl(folder), items);
        const QList<IslandNoticeService::Notice> shown = takeOffered();
        EXPECT_EQ(shown.size(), c.suggested ? 1 : 0);
        EXPECT_EQ(rules->suggestedThisSession().contains(folder), c.suggested);
        if (shown.size() != 1)
            continue;
        const IslandNoticeService::Notice &suggestion = shown.first();
        EXPECT_EQ(suggestion.tone, IslandNoticeService::Tone::accent);
        EXPECT_EQ(suggestion.symbol, QStringLiteral("folder.badge.gearshape"));
        EXPECT_EQ(suggestion.title, QStringLiteral("This folder can tidy itself"));
        EXPECT_EQ(suggestion.subtitle, QStringLiteral("3 files have gone months without a change"));
        ASSERT_TRUE(suggestion.primary && suggestion.secondary);
        EXPECT_EQ(suggestion.primary->title, QStringLiteral("See how"));
        EXPECT_EQ(suggestion.secondary->title, QStringLiteral("No, thanks"));
        EXPECT_FALSE(suggestion.close);
        EXPECT_FALSE(suggestion.autoDismiss) << "it stays until it is answered";
        EXPECT_EQ(suggestion.state, &pane);
        EXPECT_EQ(suggestion.folder, platform::fileUrl(folder));
        IslandNoticeService::shared().dismissNotice();
    }
}

TEST_F(FolderRuleSuggestion, ItsAnswersAndWhatIsRemembered)
{
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("Papers")));
    const QUrl url = platform::fileUrl(folder);
    const QList<FileItem> items = staleItems(folder);
    auto pane = std::make_unique<BrowserState>(url);

    ASSERT_EQ(offer(pane.get(), url, items), 1);
    IslandNoticeService::shared().dismissNotice();
    EXPECT_EQ(offer(pane.get(), url, items), 0) << "once a run";

    // "See how": the editor for the folder, starting from the rule that moves old files away.
    restart();
    ASSERT_EQ(offer(pane.get(), url, items), 1) << "a new run offers again";
    answer(true);
    EXPECT_FALSE(notice());
    ASSERT_TRUE(rules->pendingEditor());
    const FolderRulesService::EditorRequest request = *rules->pendingEditor();
    EXPECT_EQ(request.folder, url);
    EXPECT_EQ(request.state, pane.get());
    ASSERT_TRUE(request.prefill);
    EXPECT_EQ(request.prefill->conditions, QList<FolderRule::Condition>{FolderRule::Condition::olderThan(90, FolderRule::DateBasis::modified)});
    EXPECT_EQ(request.prefill->action, FolderRule::Action::moveToSubfolder(QStringLiteral("Archive")));
    EXPECT_EQ(request.prefill->folderPath, folder);
    EXPECT_TRUE(request.prefill->askBeforeRunning);
    EXPECT_TRUE(rules->rules().isEmpty()) << "nothing is stored until the editor saves";
    rules->setPendingEditor(std::nullopt);

    // "No, thanks": never again, in this run or the next.
    restart();
    ASSERT_EQ(offer(pane.get(), url, items), 1) << "See how remembered nothing";
    answer(false);
    EXPECT_FALSE(notice());
    EXPECT_FALSE(rules->pendingEditor());
    EXPECT_EQ(storedRecord::stringArray(store.value(QLatin1StringView(FolderRulesService::kSuggestionsDismissedKey))), QStringList{folder});
    restart();
    EXPECT_EQ(offer(pane.get(), url, items), 0) << "declined before the restart";

    // A folder no bookmark can be made for still gets the suggestion; the editor starts empty.
    const QString gone = folder + QStringLiteral("/gone");
    BrowserState onGone(platform::fileUrl(gone));
    ASSERT_EQ(offer(&onGone, platform::fileUrl(gone), items), 1);
    answer(true);
    ASSERT_TRUE(rules->pendingEditor());
    EXPECT_FALSE(rules->pendingEditor()->prefill);
    rules->setPendingEditor(std::nullopt);

    // The buttons once their pane, or the service, is gone: the notice only goes.
    const QString other = platform::canonicalPath(tree.dir(QStringLiteral("Letters")));
    EXPECT_EQ(offer(pane.get(), platform::fileUrl(other), items), 0) << "the pane shows another folder";
    auto onOther = std::make_unique<BrowserState>(platform::fileUrl(other));
    ASSERT_EQ(offer(onOther.get(), platform::fileUrl(other), items), 1);
    onOther.reset();
    answer(true);
    EXPECT_FALSE(notice());
    EXPECT_FALSE(rules->pendingEditor());
    const QString third = platform::canonicalPath(tree.dir(QStringLiteral("Bills")));
    BrowserState onThird(platform::fileUrl(third));
    ASSERT_EQ(offer(&onThird, platform::fileUrl(third), items), 1);
    FolderRulesService::resetSharedForTesting();
    answer(false);
    EXPECT_FALSE(notice());
    restart();
    EXPECT_EQ(storedRecord::stringArray(store.value(QLatin1StringView(FolderRulesService::kSuggestionsDismissedKey))), QStringList{folder});
}

TEST_F(FolderRuleSuggestion, ADismissedListThatDoesNotReadIsKeptAside)
{
    const QString key = QLatin1StringView(FolderRulesService::kSuggestionsDismissedKey);
    const QVariantList damaged{QStringLiteral("/a"), 7};
    store.set(key, damaged);
    restart();
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("Old")));
    BrowserState pane(platform::fileUrl(folder));
    ASSERT_EQ(offer(&pane, platform::fileUrl(folder), staleItems(folder)), 1) << "it reads as empty";
    answer(false);
    EXPECT_EQ(storedRecord::stringArray(store.value(key)), QStringList{folder});
    EXPECT_EQ(store.value(storedRecord::unreadableKey(key)), QVariant(damaged));
}

TEST_F(FolderRuleSuggestion, AnAutomaticPassThatFindsNothingOffersIt)
{
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("Attic")));
    staleItems(folder);
    itemsAged(folder, {{"d.txt", 200 * kDay}, {"fresh.txt", kDay}, {".old", 200 * kDay}});
    BrowserState *pane = paneOn(folder);
    runPassNow(pane, true);
    EXPECT_TRUE(takeOffered().isEmpty()) << "not after a pass run by hand";
    runPassNow(pane);
    const QList<IslandNoticeService::Notice> shown = takeOffered();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, QStringLiteral("This folder can tidy itself"));
    EXPECT_EQ(shown.first().subtitle, QStringLiteral("4 files have gone months without a change"));
    EXPECT_EQ(shown.first().state, pane);

    // A big count is written as the locale writes numbers, as the header beside it is.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString big = platform::canonicalPath(tree.dir(QStringLiteral("Big")));
    BrowserState bigPane(platform::fileUrl(big));
    rules->offerSuggestion(&bigPane, platform::fileUrl(big), qsizetype(287350));
    const QList<IslandNoticeService::Notice> counted = takeOffered();
    QLocale::setDefault(before);
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted.first().subtitle, QStringLiteral("287,350 files have gone months without a change"));
}

TEST_F(FolderRuleSuggestion, WhatChangesWhileThePassCountsIsWeighedAgain)
{
    // The pass counts on the pool; the pool is held busy so that the person acts meanwhile.
    struct Case {
        const char *name;
        std::function<void(BrowserState *pane, const QString &folder)> meanwhile;
    };
    const Case cases[] = {
        {"the pane moved on", [&](BrowserState *pane, const QString &) { pane->setCurrentURL(platform::fileUrl(platform::homeFolderPath())); }},
        {"a rule came for the folder", [&](BrowserState *, const QString &folder) {
             addRule(folder, {Condition::ofText(Condition::Type::nameContains, QStringLiteral("zzz"))}, Action::of(AT::trash));
         }},
        {"the folder was declined", [&](BrowserState *, const QString &folder) { rules->dismissSuggestion(platform::fileUrl(folder)); }},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("held%1").arg(index++)));
        staleItems(folder);
        BrowserState *pane = paneOn(folder);
        takeOffered();

        QThreadPool *pool = platform::ThreadPools::userInitiated();
        QSemaphore release;
        QSemaphore started;
        const int threads = pool->maxThreadCount();
        for (int at = 0; at < threads; ++at) {
            pool->start([&] {
                started.release();
                release.acquire();
            });
        }
        ASSERT_TRUE(waitUntil([&] { return started.available() == threads; }, 20000));
        bool done = false;
        auto running = [](FolderRulesService *service, QPointer<BrowserState> p, bool *finished) -> QCoro::Task<> {
            co_await service->runPass(p, false);
            *finished = true;
        }(rules, pane, &done);
        EXPECT_FALSE(done) << "the count waits for the pool";
        c.meanwhile(pane, folder);
        release.release(threads);
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
        drainPools();
        EXPECT_TRUE(takeOffered().isEmpty());
        EXPECT_FALSE(rules->suggestedThisSession().contains(folder));
    }
}

} // namespace wf::test
