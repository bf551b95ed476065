#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "rules/FileProbe.h"
#include "rules/RuleStore.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <limits>
#include <memory>

namespace wf {

namespace {
struct PassSummaryText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};
} // namespace

FolderRulesService::FolderRulesService(platform::DefaultsStore &defaults, FolderRulesHistory &history, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_history(history)
    , m_backgroundHome(platform::homeFolderPath())
    , m_time(platform::TimeSource::system())
{
    load(true);
    recoverInterruptedPasses();
}

FolderRulesService::~FolderRulesService() = default;

namespace {
struct SharedService {
    std::unique_ptr<FolderRulesService> service;
    platform::DefaultsStore *over = nullptr;
    FolderRulesHistory *with = nullptr;
};
SharedService &sharedService()
{
    static SharedService shared;
    return shared;
}
} // namespace

FolderRulesService &FolderRulesService::shared()
{
    // Follows the process's store, so that a test's store gets a service of its own.
    SharedService &state = sharedService();
    platform::DefaultsStore &store = platform::DefaultsStore::shared();
    FolderRulesHistory &history = FolderRulesHistory::shared();
    if (!state.service || state.over != &store || state.with != &history) {
        state.service.reset();
        state.service = std::make_unique<FolderRulesService>(store, history);
        state.over = &store;
        state.with = &history;
    }
    return *state.service;
}

void FolderRulesService::resetSharedForTesting()
{
    sharedService() = SharedService{};
    FolderRulesHistory::resetSharedForTesting();
}

QSet<QUrl> FolderRulesService::Pass::signature() const
{
    QSet<QUrl> urls;
    for (const Match &match : matches) {
        for (const FileItem &item : match.items)
            urls.insert(item.url);
    }
    return urls;
}

qsizetype FolderRulesService::Pass::itemCount() const
{
    qsizetype count = 0;
    for (const Match &match : matches)
        count += match.items.size();
    return count;
}

void FolderRulesService::setPendingPass(const std::optional<Pass> &pass)
{
    if (m_pendingPass != pass) {
        m_pendingPass = pass;
        Q_EMIT pendingPassChanged();
    }
    promoteQueuedPass();
}

void FolderRulesService::queuePass(const Pass &pass)
{
    m_queuedPasses.append(pass);
    promoteQueuedPass();
}

void FolderRulesService::promoteQueuedPass()
{
    if (m_pendingPass)
        return;
    while (!m_queuedPasses.isEmpty()) {
        Pass next = m_queuedPasses.takeFirst();
        // A pass whose pane has left every window would never be shown, and would hold up every
        // later pass: it is set aside instead.
        if (next.state && !isShownInAWindow(next.state)) {
            m_declined.append(next.id);
            m_lastSignatures.insert(ruleStore::folderPath(next.folder), next.signature());
            continue;
        }
        m_pendingPass = std::move(next);
        Q_EMIT pendingPassChanged();
        return;
    }
}

void FolderRulesService::setPendingEditor(const std::optional<EditorRequest> &request)
{
    if (m_pendingEditor == request)
        return;
    m_pendingEditor = request;
    Q_EMIT pendingEditorChanged();
}

void FolderRulesService::declinePass(const Pass &pass)
{
    m_declined.append(pass.id);
    m_lastSignatures.insert(ruleStore::folderPath(pass.folder), pass.signature());
    if (m_pendingPass && m_pendingPass->id == pass.id)
        setPendingPass(std::nullopt);
}

QString FolderRulesService::summary(qint64 count, const FolderRule::Action &action)
{
    // The count as the locale writes it ("1,000 moved to PDFs"), as every other count; the
    // name goes in after, its digits its own.
    const auto [text, argument] = summaryText(count, action);
    const QString counted = platform::withLocalCount(text, std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    return argument ? counted.arg(*argument) : counted;
}

std::pair<QString, std::optional<QString>> FolderRulesService::summaryText(qint64 count, const FolderRule::Action &action)
{
    using Type = FolderRule::Action::Type;
    const int n = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    const QString folder = platform::displayText(platform::lastPathComponent(action.path));
    switch (action.type) {
    //: Rules pass summary; plural-aware count and the folder name
    case Type::moveToSubfolder: return {PassSummaryText::tr("%n moved to %1", nullptr, n), action.text};
    //: Rules pass summary; plural-aware count and the folder name
    case Type::moveToFolder: return {PassSummaryText::tr("%n moved to %1", nullptr, n), folder};
    //: Rules pass summary; plural-aware count and the folder name
    case Type::copyToFolder: return {PassSummaryText::tr("%n copied to %1", nullptr, n), folder};
    //: Rules pass summary; plural-aware count and the folder name
    case Type::makeAlias: return {PassSummaryText::tr("%n aliases in %1", nullptr, n), folder};
    //: Rules pass summary; plural-aware count
    case Type::rename: return {PassSummaryText::tr("%n renamed", nullptr, n), std::nullopt};
    //: Rules pass summary; plural-aware count and the tag
    case Type::addTag: return {PassSummaryText::tr("%n tagged %1", nullptr, n), FileProbe::tagDisplayName(action.text)};
    //: Rules pass summary; plural-aware count and the server
    case Type::upload: return {PassSummaryText::tr("%n uploaded to %1", nullptr, n), serverDisplayName(action.serverID)};
    //: Rules pass summary; plural-aware count and the app
    case Type::openWith: return {PassSummaryText::tr("%n opened with %1", nullptr, n), action.appName};
    //: Rules pass summary; plural-aware count
    case Type::hideExtension: return {PassSummaryText::tr("%n extensions hidden", nullptr, n), std::nullopt};
    //: Rules pass summary; plural-aware count
    case Type::lock: return {PassSummaryText::tr("%n locked", nullptr, n), std::nullopt};
    //: Rules pass summary; plural-aware count
    case Type::compress: return {PassSummaryText::tr("%n compressed", nullptr, n), std::nullopt};
    //: Rules pass summary; plural-aware count
    case Type::extract: return {PassSummaryText::tr("%n extracted", nullptr, n), std::nullopt};
    //: Rules pass summary; plural-aware count
    case Type::importToPhotos: return {PassSummaryText::tr("%n imported to Photos", nullptr, n), std::nullopt};
    //: Rules pass summary; plural-aware count
    case Type::importToMusic: return {PassSummaryText::tr("%n imported to Music", nullptr, n), std::nullopt};
    //: Rules pass summary; plural-aware count
    case Type::trash: return {PassSummaryText::tr("%n moved to the Trash", nullptr, n), std::nullopt};
    }
    return {};
}

} // namespace wf
