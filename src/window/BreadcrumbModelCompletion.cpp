// Completing folder names in the address field and the notice of a place that is not there.
#include "window/BreadcrumbModel.h"

#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QFuture>

namespace wf {

void BreadcrumbModel::forgetTypedState()
{
    ++m_typedGeneration;
    m_completionWork->stop();
    setLookingUp(false);
}

bool BreadcrumbModel::acceptCompletion()
{
    if (m_completion.isEmpty() || !m_editing)
        return false;
    const QString draft = m_draftPath + m_completion;
    forgetTypedState();
    setCompletion(QString());
    setDraftPath(draft);
    // Inside the folder just completed, the next name may be completed too.
    m_completionWork->start(kCompletionPause, [this] { lookForCompletion(); });
    return true;
}

void BreadcrumbModel::lookForCompletion()
{
    if (!m_editing || m_chippedCommand)
        return;
    const QString base = m_state ? TypedPathLookup::baseFolder(m_state->currentURL()) : QString();
    const std::optional<TypedPathLookup::Query> query = TypedPathLookup::completionQuery(m_draftPath, base);
    // A share's folders are never listed for a keystroke: a dead server would hold the pool.
    if (!query || MountTable::shared().networkMountPointOfPath(query->folder))
        return;
    const quint64 generation = m_typedGeneration;
    const QString draft = m_draftPath;
    QFuture<QStringList> names = platform::ThreadPools::run(platform::ThreadPools::utility(), [query = *query] {
        return TypedPathLookup::folderNames(query.folder, query.prefix);
    });
    platform::whenFinished(names, this, [this, generation, draft, prefix = query->prefix](const QStringList &found) {
        // Typed on, submitted or left meanwhile: this answer is for another draft.
        if (generation != m_typedGeneration || draft != m_draftPath || !m_editing || m_chippedCommand)
            return;
        setCompletion(TypedPathLookup::completionSuffix(prefix, found));
    });
}

void BreadcrumbModel::openNearestFolder()
{
    if (!m_missingPlace || m_missingPlace->nearestFolder.isEmpty())
        return;
    const QUrl folder = platform::fileUrl(m_missingPlace->nearestFolder);
    setEditing(false);
    navigate(folder);
}

void BreadcrumbModel::setOfferFocused(bool focused)
{
    if (m_offerFocused == focused)
        return;
    m_offerFocused = focused;
    // Leaving the offer for anything but the field ends editing as leaving the field does.
    followFieldFocus();
}

} // namespace wf
