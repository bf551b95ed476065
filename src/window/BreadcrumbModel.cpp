#include "window/BreadcrumbModel.h"

#include "window/WindowActions.h"
#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "browser/LocationTrail.h"
#include "devices/DeviceAddressText.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "network/NetworkPageLocation.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/UserFolders.h"
#include "model/locations/RemoteUrl.h"
#include "window/TypedPathHistory.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>

namespace wf {

namespace {

class BreadcrumbText
{
    Q_DECLARE_TR_FUNCTIONS(Breadcrumb)
};

// How many of the most used paths the history panel lists after the recent ones, which they
// leave out.
constexpr int kFrequentShown = 4;
// How long a tip stays up once editing began.
constexpr std::chrono::seconds kTipShownFor{6};

// The label of an application container's Documents folder, from the container's name
// ("iCloud~com~apple~Pages" reads "Pages"); none when the name has no part to show.
std::optional<QString> containerLabel(const QString &containerName)
{
    QString identifier = containerName;
    if (identifier.startsWith(QLatin1String("iCloud~")))
        identifier.remove(0, int(qstrlen("iCloud~")));
    identifier.replace(QLatin1Char('~'), QLatin1Char('.'));
    if (identifier == u"is.workflow.my.workflows") {
        //: Address bar: the documents folder of the Shortcuts app
        return BreadcrumbText::tr("Shortcuts");
    }
    const QStringList parts = identifier.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    return platform::displayText(parts.last());
}

} // namespace

BreadcrumbModel::BreadcrumbModel(BrowserState *state, WindowActions *app, std::shared_ptr<platform::TimeSource> time,
                                 QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_app(app)
    , m_time(time ? std::move(time) : platform::TimeSource::system())
    , m_typedPaths(TypedPathHistory::recentPaths())
    , m_completionWork(m_time->makeTimer())
{
    connect(this, &BreadcrumbModel::editingChanged, this, &BreadcrumbModel::followEditing);
    connect(this, &BreadcrumbModel::fieldFocusedChanged, this, &BreadcrumbModel::followFieldFocus);
    followDropdown();
    if (!state)
        return;
    connect(state, &BrowserState::currentURLChanged, this, &BreadcrumbModel::locationChanged);
    connect(state, &BrowserState::addressEditTokenChanged, this, &BreadcrumbModel::addressEditRequested);
    connect(&ArchiveTrails::shared(), &ArchiveTrails::trailFound, this, [this](BrowserState *pane) {
        if (pane == m_state)
            refreshSegments();
    });
}

BreadcrumbModel::~BreadcrumbModel() = default;

BrowserState *BreadcrumbModel::state() const { return m_state.data(); }
WindowActions *BreadcrumbModel::app() const { return m_app.data(); }

template<typename T>
void BreadcrumbModel::assign(T &field, const T &value, void (BreadcrumbModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

void BreadcrumbModel::setEditing(bool value) { assign(m_editing, value, &BreadcrumbModel::editingChanged); }
void BreadcrumbModel::setDraftPath(const QString &value) { assign(m_draftPath, value, &BreadcrumbModel::draftPathChanged); }
void BreadcrumbModel::setHoveredSegment(const std::optional<QUrl> &value)
{
    assign(m_hoveredSegment, value, &BreadcrumbModel::hoveredSegmentChanged);
}
void BreadcrumbModel::setBarHovered(bool value) { assign(m_barHovered, value, &BreadcrumbModel::barHoveredChanged); }
void BreadcrumbModel::setJustCopied(bool value) { assign(m_justCopied, value, &BreadcrumbModel::justCopiedChanged); }
void BreadcrumbModel::setActiveTip(const std::optional<NavbarCommand> &value)
{
    assign(m_activeTip, value, &BreadcrumbModel::activeTipChanged);
}
void BreadcrumbModel::setChippedCommand(const std::optional<NavbarCommand> &value)
{
    assign(m_chippedCommand, value, &BreadcrumbModel::chippedCommandChanged);
}
void BreadcrumbModel::setEditStartDraft(const QString &value)
{
    assign(m_editStartDraft, value, &BreadcrumbModel::editStartDraftChanged);
}
void BreadcrumbModel::setTypedPaths(const QStringList &value) { assign(m_typedPaths, value, &BreadcrumbModel::typedPathsChanged); }
void BreadcrumbModel::setShowingHistory(bool value) { assign(m_showingHistory, value, &BreadcrumbModel::showingHistoryChanged); }
void BreadcrumbModel::setHistoryFilter(const QString &value)
{
    assign(m_historyFilter, value, &BreadcrumbModel::historyFilterChanged);
}
void BreadcrumbModel::setHistoryFilterFocused(bool value)
{
    assign(m_historyFilterFocused, value, &BreadcrumbModel::historyFilterFocusedChanged);
}
void BreadcrumbModel::setFrequentPaths(const QStringList &value)
{
    assign(m_frequentPaths, value, &BreadcrumbModel::frequentPathsChanged);
}
void BreadcrumbModel::setFieldFocused(bool value) { assign(m_fieldFocused, value, &BreadcrumbModel::fieldFocusedChanged); }
void BreadcrumbModel::setHighlightedIndex(std::optional<int> value)
{
    assign(m_highlightedIndex, value, &BreadcrumbModel::highlightedIndexChanged);
}
void BreadcrumbModel::setReloadHovered(bool value) { assign(m_reloadHovered, value, &BreadcrumbModel::reloadHoveredChanged); }
void BreadcrumbModel::setCompletion(const QString &value) { assign(m_completion, value, &BreadcrumbModel::completionChanged); }
void BreadcrumbModel::setLookingUp(bool value) { assign(m_lookingUp, value, &BreadcrumbModel::lookingUpChanged); }
void BreadcrumbModel::setMissingPlace(const std::optional<MissingPlace> &value)
{
    assign(m_missingPlace, value, &BreadcrumbModel::missingPlaceChanged);
}

// ---- Trail and labels ---------------------------------------------------------------------

QString BreadcrumbModel::segmentLabel(const QUrl &entry, qsizetype index)
{
    const std::optional<QString> local = platform::localPath(entry);
    if (local && ICloudStatusService::isAppContainerDocuments(entry)) {
        const QString container = platform::lastPathComponent(platform::deletingLastPathComponent(*local));
        if (const std::optional<QString> label = containerLabel(container))
            return *label;
    }
    if (local && CloudProvidersService::isDomainRoot(entry))
        return CloudProvidersService::displayName(platform::lastPathComponent(*local), false);
    // The Trash's trail starts at the Trash itself.
    if (isHomeTrash(entry))
        return homeTrashTitle();
    // A local trail that starts at "/" names the computer's own volume there; one that starts
    // elsewhere (a share's computer, the drive of synced documents) names its start.
    if (local && index == 0 && *local == u"/")
        return rootVolumeTitle();
    const QString name = localizedName(entry);
    // The trail is read as one line ("Home, Documents, …"): no name may turn the others.
    return platform::sentenceSafeText(name.isEmpty() ? platform::displayText(platform::lastPathComponent(platform::urlPath(entry))) : name);
}

void BreadcrumbModel::refreshSegments()
{
    QList<QUrl> segments = m_state ? locationTrail(*m_state) : QList<QUrl>();
    // A GVfs share's trail starts at the share: its computer's page comes first.
    if (const std::optional<QString> first = segments.isEmpty() ? std::nullopt : platform::localPath(segments.first())) {
        for (const MountEntry &entry : MountTable::shared().entries()) {
            if (entry.gvfsType.isEmpty() || MountTable::normalizedPath(entry.mountPoint) != *first)
                continue;
            if (const std::optional<QString> host = hostFromMountSource(entry.source))
                segments.prepend(networkComputerURL(*host));
            break;
        }
    }
    QStringList labels;
    labels.reserve(segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i)
        labels.append(segmentLabel(segments[i], i));
    if (segments == m_cachedSegments && labels == m_cachedLabels)
        return;
    m_cachedSegments = segments;
    m_cachedLabels = labels;
    Q_EMIT segmentsChanged();
}

// ---- History ----------------------------------------------------------------------------

void BreadcrumbModel::refreshHistory()
{
    setTypedPaths(TypedPathHistory::recentPaths());
    setFrequentPaths(TypedPathHistory::frequentPaths(m_typedPaths.first(std::min(kRecentRows, m_typedPaths.size())),
                                                     kFrequentShown));
}

// ---- Location and editing ---------------------------------------------------------------

void BreadcrumbModel::locationChanged()
{
    setEditing(false);
    setShowingHistory(false);
    setHighlightedIndex(std::nullopt);
    refreshHistory();
    refreshSegments();
}

void BreadcrumbModel::addressEditRequested()
{
    // Asked again while editing (Ctrl+L twice), the field selects its text again.
    if (m_editing)
        Q_EMIT fieldFocusRequested();
    else
        beginEditing();
}

void BreadcrumbModel::beginEditing()
{
    const QString draft = initialDraft();
    setDraftPath(draft);
    setEditStartDraft(draft);
    setEditing(true);
    // The field exists only once the view has drawn the editing capsule.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_editing)
            return;
        setFieldFocused(true);
        Q_EMIT fieldFocusRequested();
    }, Qt::QueuedConnection);
}

QString BreadcrumbModel::initialDraft() const
{
    if (!m_state)
        return {};
    const QUrl url = m_state->currentURL();
    if (const std::optional<QString> device = deviceAddressText(url))
        return *device;
    // A password in the address would be on screen and in the field's undo history.
    if (isInAppRemote(url))
        return url.toString(QUrl::RemovePassword);
    if (!m_state->isSearching()) {
        if (const std::optional<QString> title = virtualPageTitle(url))
            return *title;
    }
    if (isSpecialLocation())
        return platform::displayText(platform::homeFolderPath());
    if (hasCloudDisplayPath(url))
        return folderDisplayName(url);
    if (const std::optional<QString> local = platform::localPath(url))
        return platform::displayText(*local);
    return platform::displayText(platform::urlPath(url));
}

bool BreadcrumbModel::isSpecialLocation() const
{
    if (!m_state)
        return false;
    const QUrl &url = m_state->currentURL();
    if (m_state->isSearching() || isInAppRemote(url))
        return true;
    const std::optional<QString> local = platform::localPath(url);
    return local && local->startsWith(QLatin1String(kVirtualPagePrefix));
}

void BreadcrumbModel::navigate(const QUrl &url)
{
    if (m_state)
        m_state->navigate(url, true, false);
}

void BreadcrumbModel::openInNewTab(const QUrl &url)
{
    if (m_state && m_state->host())
        m_state->host()->addTab(url);
}

// ---- Keyword commands and tips ----------------------------------------------------------

void BreadcrumbModel::draftChanged(const QString &text, bool cursorAtEnd)
{
    const QString before = m_draftPath;
    const QString offered = m_completion;
    setMissingPlace(std::nullopt);
    forgetTypedState();
    // Typing on along the completion keeps the rest of it without waiting for the disk. The
    // completion is written before the draft, so the field never shows a stale pair.
    const qsizetype typed = text.size() - before.size();
    const bool alongCompletion = cursorAtEnd && !m_chippedCommand && typed > 0 && typed < offered.size()
        && text.startsWith(before) && offered.startsWith(QStringView(text).mid(before.size()));
    m_completion = alongCompletion ? offered.mid(typed) : QString();
    setDraftPath(text);
    if (m_completion != offered)
        Q_EMIT completionChanged();
    // A deletion that took only the completion away leaves it gone.
    if (m_completion.isEmpty() && cursorAtEnd && text != before && !m_chippedCommand)
        m_completionWork->start(kCompletionPause, [this] { lookForCompletion(); });
    if (!m_suppressedKeyword.isEmpty()) {
        if (text.trimmed().toLower().startsWith(m_suppressedKeyword))
            return;
        m_suppressedKeyword.clear();
    }
    if (m_chippedCommand)
        return;
    if (std::optional<NavbarCommand> command = NavbarCommand::match(text)) {
        forgetTypedState();
        setCompletion(QString());
        setChippedCommand(std::move(command));
        setDraftPath(QString());
    }
}

void BreadcrumbModel::removeChip()
{
    if (!m_chippedCommand)
        return;
    const QString keyword = m_chippedCommand->keyword;
    m_suppressedKeyword = keyword;
    setChippedCommand(std::nullopt);
    setDraftPath(keyword);
}

void BreadcrumbModel::hideTip()
{
    if (m_tipHideWork)
        m_tipHideWork->stop();
    setActiveTip(std::nullopt);
}

void BreadcrumbModel::turnTipsOff()
{
    NavbarCommand::setTipsEnabled(false);
    hideTip();
}

void BreadcrumbModel::dismissTip()
{
    hideTip();
}

void BreadcrumbModel::followEditing()
{
    setHighlightedIndex(std::nullopt);
    forgetTypedState();
    setMissingPlace(std::nullopt);
    if (!m_editing) {
        m_offerFocused = false;
        hideTip();
        setChippedCommand(std::nullopt);
        m_suppressedKeyword.clear();
        return;
    }
    const std::optional<NavbarCommand> tip = NavbarCommand::nextTip();
    if (!tip)
        return;
    setActiveTip(tip);
    NavbarCommand::markShown(tip->keyword);
    if (!m_tipHideWork)
        m_tipHideWork = m_time->makeTimer();
    m_tipHideWork->stop();
    m_tipHideWork->start(kTipShownFor, [this] { setActiveTip(std::nullopt); });
}

bool BreadcrumbModel::isSecondClick()
{
    const Clock now = m_time->now();
    const Clock interval = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (m_lastClickAt && now - *m_lastClickAt < interval) {
        m_lastClickAt.reset();
        return true;
    }
    m_lastClickAt = now;
    return false;
}

} // namespace wf
