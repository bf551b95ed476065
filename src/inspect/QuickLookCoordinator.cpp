#include "inspect/QuickLookCoordinator.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "inspect/PreviewContent.h"
#include "inspect/PreviewReader.h"
#include "model/locations/RemoteUrl.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace wf {

namespace {

bool anyArchiveEntry(const QList<QUrl> &urls)
{
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return ArchiveBrowser::isEntryURL(url); });
}

bool anyPhoneItem(const QList<QUrl> &urls)
{
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return isDeviceLocation(url); });
}

/// A text entry keeps its arrows (a rename field in the pane, say).
bool isTextEntry(const QObject *object)
{
    if (!object)
        return false;
    if (object->inherits("QLineEdit") || object->inherits("QTextEdit") || object->inherits("QPlainTextEdit")
        || object->inherits("QAbstractSpinBox"))
        return true;
    return object->inherits("QComboBox") && object->property("editable").toBool();
}

} // namespace

QuickLookCoordinator &QuickLookCoordinator::shared()
{
    static auto *coordinator = new QuickLookCoordinator;
    return *coordinator;
}

void QuickLookCoordinator::resetForTesting()
{
    stopFollowing();
    m_presenter = {};
    m_urls.clear();
    m_shownSelection.clear();
    m_sourceWindow = nullptr;
}

void QuickLookCoordinator::stopFollowing()
{
    QObject::disconnect(m_watch);
    m_watch = {};
    m_followed = {};
}

void QuickLookCoordinator::show(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    m_shownSelection = urls;
    if (anyArchiveEntry(urls)) {
        showArchiveEntries(urls);
        return;
    }
    if (anyPhoneItem(urls)) {
        showPhoneItems(urls);
        return;
    }
    stopFollowing();
    present(urls);
}

void QuickLookCoordinator::present(const QList<QUrl> &urls)
{
    m_urls = urls;
    if (!m_presenter.show)
        return;
    QScreen *screen = nullptr;
    if (!m_presenter.isVisible || !m_presenter.isVisible()) {
        // A hidden window opens on the screen of the window the person works in.
        if (QWindow *active = QGuiApplication::focusWindow())
            screen = active->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
    }
    m_presenter.show(m_urls, screen);
}

void QuickLookCoordinator::show(const QList<QUrl> &urls, const FollowedPane &pane)
{
    QWindow *active = QGuiApplication::focusWindow();
    if (urls.isEmpty())
        return;
    show(urls);
    if (anyPhoneItem(urls) || !pane.pane)
        return;
    stopFollowing();
    m_followed = pane;
    m_sourceWindow = active;
    if (pane.watchSelection)
        m_watch = pane.watchSelection(this, [this] { followSelection(); });
}

void QuickLookCoordinator::followSelection()
{
    if (!m_followed.pane) {
        stopFollowing();
        return;
    }
    if (!m_presenter.isVisible || !m_presenter.isVisible()) {
        // Closed by the person: following ends until Quick Look is opened from a pane again.
        stopFollowing();
        return;
    }
    const QList<QUrl> selected = m_followed.selectedURLs ? m_followed.selectedURLs() : QList<QUrl>();
    if (selected.isEmpty() || selected == m_shownSelection)
        return;
    m_shownSelection = selected;
    if (anyArchiveEntry(selected)) {
        followArchiveEntries(selected);
        return;
    }
    m_urls = selected;
    if (m_presenter.show)
        m_presenter.show(m_urls, nullptr);
}

bool QuickLookCoordinator::forwardKey(const QKeyEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress || !m_followed.pane || !m_sourceWindow)
        return false;
    QObject *focus = m_sourceWindow->focusObject();
    if (!focus || focus == m_sourceWindow.data() || isTextEntry(focus))
        return false;
    const int key = event->key();
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    if (!vertical && !(horizontal && m_urls.size() < 2))
        return false;
    QKeyEvent press(QEvent::KeyPress, key, event->modifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
    QCoreApplication::sendEvent(focus, &press);
    QPointer<QObject> still(focus);
    if (still) {
        QKeyEvent release(QEvent::KeyRelease, key, event->modifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
        QCoreApplication::sendEvent(focus, &release);
    }
    return true;
}

namespace {

PreviewRenderer rendererOf(const QString &name, const QByteArray &head)
{
    const QString type = PreviewReader::typeOf(name, head);
    const bool media = type.startsWith(QLatin1String("audio/")) || type.startsWith(QLatin1String("video/"));
    return PreviewContent::rendererFor(type, media, false);
}

} // namespace

bool QuickLookCoordinator::hasPreview(const QString &name, const QByteArray &head)
{
    return rendererOf(name, head) != PreviewRenderer::fallback;
}

QCoro::Task<QList<QUrl>> QuickLookCoordinator::localCopiesOfArchiveEntries(QList<QUrl> urls)
{
    // A large entry that nothing here draws is shown as its card, from the archive's index,
    // with the entry URL itself: it is never extracted only to say "No preview available".
    // Its name and first bytes decide, read in a pass that stops there. A large text entry
    // is shown from a copy of the head the text view reads, and nothing more of it is taken
    // out; the head read for the decision is that head.
    QSet<QUrl> cards;
    QHash<QUrl, QUrl> heads;
    for (const QUrl &url : std::as_const(urls)) {
        if (!ArchiveBrowser::isEntryURL(url))
            continue;
        const std::optional<FileItem> known = ArchiveBrowser::shared().knownItem(url);
        if (known && (known->isDirectory || (known->size && *known->size < kLookedAtFirst)))
            continue;
        QCoro::Task<std::optional<ArchiveBrowser::EntryHead>> looking =
            ArchiveBrowser::shared().entryHead(url, std::max(kLookedAtFirst, PreviewContent::kTextHeadBytes));
        const std::optional<ArchiveBrowser::EntryHead> head = co_await std::move(looking);
        if (!head || !head->item.size || *head->item.size < kLookedAtFirst)
            continue;
        const PreviewRenderer renderer = rendererOf(head->item.name, head->bytes.left(kLookedAtFirst));
        if (renderer == PreviewRenderer::fallback) {
            cards.insert(url);
        } else if (renderer == PreviewRenderer::text && *head->item.size > head->bytes.size()) {
            QCoro::Task<std::optional<QUrl>> copying = ArchiveBrowser::headCopy(*head);
            if (const std::optional<QUrl> copy = co_await std::move(copying))
                heads.insert(url, *copy);
        }
    }
    QList<QUrl> entries;
    for (const QUrl &url : std::as_const(urls)) {
        if (ArchiveBrowser::isEntryURL(url) && !cards.contains(url) && !heads.contains(url))
            entries.append(url);
    }
    std::expected<QList<QUrl>, ArchiveBrowser::Failure> copies = QList<QUrl>();
    if (!entries.isEmpty())
        copies = co_await ArchiveBrowser::shared().localCopies(entries);
    if (!copies) {
        if (!urls.isEmpty())
            ArchiveExtraction::presentOpenError(copies.error(), platform::lastPathComponent(urls.first().path()));
        co_return QList<QUrl>();
    }
    // The entries in the order asked for, where each extracted one has its one copy (a folder
    // has none), then the rest.
    const bool oneCopyEach = copies->size() == entries.size();
    QList<QUrl> shown;
    qsizetype next = 0;
    for (const QUrl &url : std::as_const(urls)) {
        if (cards.contains(url))
            shown.append(url);
        else if (heads.contains(url))
            shown.append(heads.value(url));
        else if (ArchiveBrowser::isEntryURL(url) && oneCopyEach)
            shown.append(copies->at(next++));
    }
    if (!oneCopyEach)
        shown += *copies;
    for (const QUrl &url : std::as_const(urls)) {
        if (!ArchiveBrowser::isEntryURL(url))
            shown.append(url);
    }
    co_return shown;
}

QCoro::Task<> QuickLookCoordinator::showArchiveEntries(QList<QUrl> urls)
{
    const QList<QUrl> result = co_await localCopiesOfArchiveEntries(urls);
    // A newer request won meanwhile: this one's copies are never shown.
    if (m_shownSelection != urls || result.isEmpty())
        co_return;
    // A pane that began following while the copies were made stays followed, and its
    // unchanged selection (still the entries) is not a new one.
    present(result);
    m_shownSelection = urls;
}

QCoro::Task<> QuickLookCoordinator::followArchiveEntries(QList<QUrl> urls)
{
    const QList<QUrl> result = co_await localCopiesOfArchiveEntries(urls);
    if (m_shownSelection != urls || result.isEmpty())
        co_return;
    m_urls = result;
    if (m_presenter.show)
        m_presenter.show(m_urls, nullptr);
}

QCoro::Task<> QuickLookCoordinator::showPhoneItems(QList<QUrl> urls)
{
    QList<QUrl> result;
    for (const QUrl &url : std::as_const(urls)) {
        if (!isDeviceLocation(url)) {
            result.append(url);
            continue;
        }
        // An unplugged phone is dropped without a connection attempt.
        if (!RemoteSessionRegistry::shared().hasSession(url))
            continue;
        const std::expected<QUrl, RemoteError> copy = co_await RemoteSessionRegistry::shared().download(url);
        if (copy)
            result.append(*copy);
    }
    // Only while nothing newer was asked for: a slow download never replaces a later list.
    if (result.isEmpty() || m_shownSelection != urls)
        co_return;
    stopFollowing();
    present(result);
}

} // namespace wf
