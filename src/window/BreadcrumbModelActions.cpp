/*
 * Turns pointer, click and focus events on the bar into state changes, and carries out the copy,
 * reveal and clear actions. Hovering, focus loss and the copied state each have a timer on m_time,
 * made at first use and kept in a member, so a new event restarts the pending one. Clicks on the
 * capsule pass from barTapped() through the event queue to handleBarClick(), which may start
 * editing. The actions read the pane's current location when they are called.
 */
#include "window/BreadcrumbModel.h"

#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "browser/LocationTrail.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"
#include "window/TypedPathHistory.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace wf {

void BreadcrumbModel::barHoverChanged(bool hovering)
{
    if (!m_hoverHideWork)
        m_hoverHideWork = m_time->makeTimer();
    // Stopped on both paths: a hide left pending from an earlier exit would otherwise clear
    // barHovered under a pointer that has returned.
    m_hoverHideWork->stop();
    if (hovering) {
        setBarHovered(true);
        return;
    }
    m_hoverHideWork->start(kHoverHideDelay, [this] { setBarHovered(false); });
}

void BreadcrumbModel::barTapped()
{
    QMetaObject::invokeMethod(this, &BreadcrumbModel::handleBarClick, Qt::QueuedConnection);
}

void BreadcrumbModel::handleBarClick()
{
    // Tested before isSecondClick(), which records the click: a button's click must not become the
    // first half of a double click.
    if (m_chevronJustClicked)
        return;
    if (isSecondClick())
        beginEditing();
}

void BreadcrumbModel::followFieldFocus()
{
    // The field and the notice's offer count as one focus area, so moving between them within the
    // grace time keeps editing alive.
    if (m_fieldFocused || m_offerFocused || !m_editing)
        return;
    if (!m_focusCheckWork)
        m_focusCheckWork = m_time->makeTimer();
    // The check reads the focus when it runs, so a later loss only moves it.
    m_focusCheckWork->start(kFocusLossGrace, [this] { endEditingIfUnfocused(); });
}

void BreadcrumbModel::endEditingIfUnfocused()
{
    if (!m_fieldFocused && !m_offerFocused)
        setEditing(false);
}

bool BreadcrumbModel::copyPillShown() const
{
    return AddressBarActions::pillShown(m_editing, m_barHovered, isSpecialLocation());
}

void BreadcrumbModel::copyPath(bool abbreviatingTilde)
{
    if (!m_state)
        return;
    QGuiApplication::clipboard()->setText(AddressBarActions::copyText(m_state->currentURL(), abbreviatingTilde),
                                          QClipboard::Clipboard);
}

void BreadcrumbModel::copyFromPill()
{
    copyPath(false);
    setJustCopied(true);
    if (!m_copiedWork)
        m_copiedWork = m_time->makeTimer();
    // A second click 1000 ms after the first restarts the wait, so the state clears at 2400 ms,
    // not 1400.
    m_copiedWork->start(kCopiedShownFor, [this] { setJustCopied(false); });
}

void BreadcrumbModel::showInFileManager()
{
    if (!m_state)
        return;
    const QUrl url = m_state->currentURL();
    if (!ArchiveBrowser::isEntryURL(url)) {
        FileManagerReveal::showItems({url});
        return;
    }
    // The trail the pane's load found starts with the archive's root entry after the folders
    // holding it; without it, finding where the archive ends reads the disk, off this thread.
    if (const std::optional<QList<QUrl>> trail = ArchiveTrails::shared().trail(*m_state)) {
        for (const QUrl &entry : *trail) {
            // The first entry inside the archive is its root, so its path is the archive file
            // itself; the plain folders before it are passed over.
            if (ArchiveBrowser::isEntryURL(entry)) {
                FileManagerReveal::showItems({ArchiveBrowser::pathURL(entry)});
                return;
            }
        }
    }
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return ArchiveBrowser::split(url); }),
        this, [url](const std::optional<ArchiveBrowser::Split> &split) {
            // With no split found, the location itself is revealed.
            FileManagerReveal::showItems({split ? split->archive : url});
        });
}

void BreadcrumbModel::clearTypedHistory()
{
    TypedPathHistory::clear();
    setTypedPaths({});
}

QList<AddressBarActions::MenuItem> BreadcrumbModel::contextMenuItems() const
{
    const bool special = isSpecialLocation();
    // The bus is asked only when the item could show.
    const bool offersFileManager = !special && FolderMenuRules::fileManagerActionsOn();
    return AddressBarActions::menuItems(special, offersFileManager, !m_typedPaths.isEmpty());
}

} // namespace wf
