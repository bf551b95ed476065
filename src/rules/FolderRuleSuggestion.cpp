// Ways to a first rule: the sample rules, and the island's suggestion for a folder of files
// nobody has touched for months.

#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "model/StoredRecord.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "rules/RuleStore.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

#include <limits>

namespace wf {

using Action = FolderRule::Action;
using Condition = FolderRule::Condition;
using Piece = FolderRuleRenamePattern::Piece;

namespace {

struct SuggestionText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};

/// A new rule for `folder`, asking first, with a new rule's options; fails without a bookmark.
std::expected<FolderRule, FolderRule::BookmarkError> ruleFor(const QUrl &folder, const QList<Condition> &conditions,
                                                             const Action &action)
{
    FolderRule model;
    model.conditions = conditions;
    model.action = action;
    return model.copied(folder);
}

/// A sample whose rule is `conditions` and `action`.
struct SampleRule {
    QString id;
    QString title;
    QString symbol;
    QList<Condition> conditions;
    Action action;
};

QList<SampleRule> sampleRules()
{
    const FolderRuleRenamePattern byDate{{Piece::ofDate(FolderRuleRenamePattern::DateSource::added, FolderRuleRenamePattern::DateFormat::iso),
                                          Piece::ofText(QStringLiteral(" ")),
                                          Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::increment)}};
    return {
        //: Sample rule title
        {QStringLiteral("photosByDate"), SuggestionText::tr("Rename photos by date"), QStringLiteral("pencil"),
         {Condition::ofKind(KindFilter::images)}, Action::rename(byDate)},
        //: Sample rule title
        {QStringLiteral("sortByKind"), SuggestionText::tr("Sort by kind"), QStringLiteral("folder"),
         {Condition::ofKind(KindFilter::documents)},
         //: Sample rule subfolder name
         Action::moveToSubfolder(SuggestionText::tr("Documents"))},
        //: Sample rule title
        {QStringLiteral("cleanOld"), SuggestionText::tr("Clean up the old"), QStringLiteral("trash"),
         {Condition::olderThan(30, FolderRule::DateBasis::added)}, Action::of(Action::Type::trash)},
        //: Sample rule title
        {QStringLiteral("unzipDownloads"), SuggestionText::tr("Extract what you download"), QStringLiteral("archivebox"),
         {Condition::ofKind(KindFilter::archives)}, Action::of(Action::Type::extract)},
        //: Sample rule title
        {QStringLiteral("photosToPhotos"), SuggestionText::tr("Take photos to Photos"), QStringLiteral("photo"),
         {Condition::ofKind(KindFilter::images), Condition::ofText(Condition::Type::nameContains, QStringLiteral("IMG_"))},
         Action::of(Action::Type::importToPhotos)},
    };
}

bool isStringArray(const QVariant &value)
{
    return storedRecord::stringArray(value).has_value();
}

} // namespace

// ---- Samples ----------------------------------------------------------------------------------

QList<FolderRulesService::Sample> FolderRulesService::samples()
{
    QList<Sample> offered;
    for (SampleRule &sample : sampleRules()) {
        if (!sample.action.isAvailableHere())
            continue;
        offered.append({sample.id, sample.title, sample.symbol,
                        [conditions = sample.conditions, action = sample.action](const QUrl &folder) {
                            return ruleFor(folder, conditions, action);
                        }});
    }
    return offered;
}

// ---- The island suggestion --------------------------------------------------------------------

QDateTime FolderRulesService::currentDate() const
{
    if (!m_dateAnchor || !m_time)
        return QDateTime::currentDateTimeUtc();
    const auto moved = std::chrono::duration_cast<std::chrono::milliseconds>(m_time->now() - m_dateAnchor->second);
    return m_dateAnchor->first.addMSecs(moved.count());
}

qsizetype FolderRulesService::staleCount(const QList<FileItem> &items, const QDateTime &now)
{
    const QDateTime before = now.addSecs(-kStaleAge.count());
    qsizetype stale = 0;
    for (const FileItem &item : items) {
        // No date counts as changed now.
        if (item.isDirectory || item.isHidden || item.isCloudEvicted.value_or(false) || !item.modifiedDate)
            continue;
        stale += *item.modifiedDate < before ? 1 : 0;
    }
    return stale;
}

QStringList FolderRulesService::dismissedSuggestions() const
{
    return storedRecord::stringArray(m_defaults.value(QLatin1StringView(kSuggestionsDismissedKey))).value_or(QStringList());
}

bool FolderRulesService::maySuggest(const QUrl &folder) const
{
    if (!isLocalRulesFolder(folder))
        return false;
    // Any rule that reaches the folder, paused or from an enclosing folder, says it is looked after.
    if (!rulesApplyingTo(folder).isEmpty())
        return false;
    const QString path = ruleStore::folderPath(folder);
    if (path == m_backgroundHome || platform::isInAppDataArea(path, m_backgroundHome) || isInsideSystemFolder(path))
        return false;
    return !m_suggestedThisSession.contains(path) && !dismissedSuggestions().contains(path);
}

std::expected<FolderRule, FolderRule::BookmarkError> FolderRulesService::suggestedRule(const QUrl &folder)
{
    return ruleFor(folder, {Condition::olderThan(90, FolderRule::DateBasis::modified)},
                   //: Suggested subfolder name for old files
                   Action::moveToSubfolder(SuggestionText::tr("Archive")));
}

QCoro::Task<> FolderRulesService::suggestAfterPass(QPointer<BrowserState> pane, QUrl folder, QList<FileItem> items)
{
    if (!pane || !maySuggest(folder))
        co_return;
    const QPointer<FolderRulesService> self(this);
    QFuture<qsizetype> counting = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                             [items = std::move(items), now = currentDate()] { return staleCount(items, now); });
    const qsizetype stale = co_await counting;
    // Whatever changed meanwhile (the person moved on, a rule came) is weighed again there.
    if (self && pane)
        offerSuggestion(pane.data(), folder, stale);
}

void FolderRulesService::offerSuggestion(BrowserState *pane, const QUrl &folder, const QList<FileItem> &items)
{
    offerSuggestion(pane, folder, staleCount(items, currentDate()));
}

void FolderRulesService::offerSuggestion(BrowserState *pane, const QUrl &folder, qsizetype stale)
{
    // The person has moved on.
    if (!pane || ruleStore::folderPath(pane->currentURL()) != ruleStore::folderPath(folder))
        return;
    if (stale < 3 || !maySuggest(folder))
        return;
    m_suggestedThisSession.insert(ruleStore::folderPath(folder));
    std::optional<FolderRule> suggested;
    if (std::expected<FolderRule, FolderRule::BookmarkError> made = suggestedRule(folder))
        suggested = std::move(*made);

    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::accent;
    notice.symbol = QStringLiteral("folder.badge.gearshape");
    //: Island suggestion title
    notice.title = SuggestionText::tr("This folder can tidy itself");
    //: Island suggestion detail; plural-aware count
    notice.subtitle = SuggestionText::tr("%Ln files have gone months without a change", nullptr, int(std::min<qsizetype>(stale, std::numeric_limits<int>::max())));
    notice.state = pane;
    notice.folder = folder;
    const QUuid id = notice.id;
    const QPointer<FolderRulesService> self(this);
    const QPointer<BrowserState> weakPane(pane);
    //: Island suggestion button
    notice.primary = IslandNoticeService::Action{SuggestionText::tr("See how"), [self, weakPane, folder, suggested, id] {
        // A button of a pane that is gone would show in every window doing nothing: it goes.
        IslandNoticeService::shared().dismissNotice(id);
        if (!self || !weakPane)
            return;
        self->setPendingEditor(EditorRequest{QUuid::createUuid(), folder, weakPane, suggested, std::nullopt});
    }};
    //: Island suggestion button
    notice.secondary = IslandNoticeService::Action{SuggestionText::tr("No, thanks"), [self, folder, id] {
        if (self)
            self->dismissSuggestion(folder);
        IslandNoticeService::shared().dismissNotice(id);
    }};
    IslandNoticeService::shared().show(notice);
}

void FolderRulesService::dismissSuggestion(const QUrl &folder)
{
    QStringList dismissed = dismissedSuggestions();
    dismissed.append(ruleStore::folderPath(folder));
    // A stored value that is not a list of folders is kept aside once before this replaces it.
    storedRecord::writeValue(m_defaults, QLatin1StringView(kSuggestionsDismissedKey), QVariant(dismissed), isStringArray);
}

} // namespace wf
