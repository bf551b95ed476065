#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "platform/StandInCalls.h"
#include "rules/FileProbe.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <limits>

namespace wf {

namespace {
struct PassSummaryText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};
} // namespace

FolderRulesService &FolderRulesService::shared()
{
    static FolderRulesService service;
    return service;
}

void FolderRulesService::schedulePass(BrowserState *pane)
{
    ++m_requests;
    // The new pass replaces the one waiting for the pane; passes of panes gone are dropped.
    m_scheduled.removeIf([pane](const QPointer<QObject> &waiting) { return !waiting || waiting == pane; });
    m_scheduled.append(QPointer<QObject>(pane));
}

void FolderRulesService::setPendingPass(const std::optional<Pass> &pass)
{
    if (m_pendingPass == pass)
        return;
    m_pendingPass = pass;
    Q_EMIT pendingPassChanged();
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
    if (m_pendingPass && m_pendingPass->id == pass.id)
        setPendingPass(std::nullopt);
}

void FolderRulesService::reloadRules()
{
    platform::StandInCalls::record(QStringLiteral("FolderRulesService::reloadRules()"));
}

void FolderRulesService::runLaunchPasses(BrowserState *activeBrowser)
{
    const QString pane = activeBrowser ? activeBrowser->currentURL().toString() : QStringLiteral("none");
    platform::StandInCalls::record(QStringLiteral("FolderRulesService::runLaunchPasses(%1)").arg(pane));
}

void FolderRulesService::setRulesForTesting(const QUrl &folder, const QList<QUuid> &rules)
{
    if (rules.isEmpty())
        m_rules.remove(folder);
    else
        m_rules.insert(folder, rules);
}

QString FolderRulesService::summary(qint64 count, const FolderRule::Action &action)
{
    using Type = FolderRule::Action::Type;
    const int n = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    const QString folder = platform::displayText(platform::lastPathComponent(action.path));
    switch (action.type) {
    //: Rules pass summary; plural-aware count and the folder name
    case Type::moveToSubfolder: return PassSummaryText::tr("%n moved to %1", nullptr, n).arg(action.text);
    //: Rules pass summary; plural-aware count and the folder name
    case Type::moveToFolder: return PassSummaryText::tr("%n moved to %1", nullptr, n).arg(folder);
    //: Rules pass summary; plural-aware count and the folder name
    case Type::copyToFolder: return PassSummaryText::tr("%n copied to %1", nullptr, n).arg(folder);
    //: Rules pass summary; plural-aware count and the folder name
    case Type::makeAlias: return PassSummaryText::tr("%n aliases in %1", nullptr, n).arg(folder);
    //: Rules pass summary; plural-aware count
    case Type::rename: return PassSummaryText::tr("%n renamed", nullptr, n);
    //: Rules pass summary; plural-aware count and the tag
    case Type::addTag: return PassSummaryText::tr("%n tagged %1", nullptr, n).arg(FileProbe::tagDisplayName(action.text));
    //: Rules pass summary; plural-aware count and the server
    case Type::upload: return PassSummaryText::tr("%n uploaded to %1", nullptr, n).arg(serverDisplayName(action.serverID));
    //: Rules pass summary; plural-aware count and the app
    case Type::openWith: return PassSummaryText::tr("%n opened with %1", nullptr, n).arg(action.appName);
    //: Rules pass summary; plural-aware count
    case Type::hideExtension: return PassSummaryText::tr("%n extensions hidden", nullptr, n);
    //: Rules pass summary; plural-aware count
    case Type::lock: return PassSummaryText::tr("%n locked", nullptr, n);
    //: Rules pass summary; plural-aware count
    case Type::compress: return PassSummaryText::tr("%n compressed", nullptr, n);
    //: Rules pass summary; plural-aware count
    case Type::extract: return PassSummaryText::tr("%n extracted", nullptr, n);
    //: Rules pass summary; plural-aware count
    case Type::importToPhotos: return PassSummaryText::tr("%n imported to Photos", nullptr, n);
    //: Rules pass summary; plural-aware count
    case Type::importToMusic: return PassSummaryText::tr("%n imported to Music", nullptr, n);
    //: Rules pass summary; plural-aware count
    case Type::trash: return PassSummaryText::tr("%n moved to the Trash", nullptr, n);
    }
    return {};
}

} // namespace wf
