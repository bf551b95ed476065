/*
 * Keeps a list of files the person has set aside, with a selection over it, and announces changes
 * by signals. add() builds the new items on a pool thread, since that reads the disk, and merges
 * them when they come back. Changes to the list go through setItems(), which also points the
 * folder watcher at the items' parent folders. When one of those changes, checkMissing() looks at
 * the files again and only marks the missing ones, while removeWhenGone() waits for one file to
 * leave and takes it off the list. Sharing by email hands the paths to an xdg-email process.
 */
#include "drawer/ShelfService.h"

#include "model/BulkDirectoryReader.h"
#include "model/DirectoryWatcher.h"
#include "model/FileItemReader.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Delay.h"
#include "platform/GuardedContinuation.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonValue>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

// The hook sits in a function-local static, so it is created on first use and reading and setting
// it reach the same object.
std::function<void()> &beforeBuild()
{
    static std::function<void()> hook;
    return hook;
}

/// Whether anything is at the path of `url`, not following a link: a dangling link is a file
/// the person put there, not a file that left.
bool somethingAt(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    struct stat st;
    return native && ::lstat(native->constData(), &st) == 0;
}

/// The number of entries of a folder, hidden ones included; 0 when it cannot be read.
qint64 entryCount(const QString &path)
{
    std::expected<BulkDirectoryReader::Folder, BulkDirectoryReader::Error> folder
        = BulkDirectoryReader::open(path, BulkDirectoryReader::PathLink::Follow);
    if (!folder)
        return 0;
    qint64 count = 0;
    BulkDirectoryReader reader;
    const auto read = reader.readNames(folder->fd(), [&count](std::string_view, unsigned char) {
        ++count;
        return true;
    });
    return read ? count : 0;
}

} // namespace

// ---- Position ---------------------------------------------------------------------------------

QString ShelfService::rawValue(Position position)
{
    return position == Position::rightEdge ? QStringLiteral("rightEdge") : QStringLiteral("floating");
}

// The inverse of rawValue(), but more lenient: a stored "leftEdge" is also read as the right edge,
// and an absent or unknown value gives the floating position.
ShelfService::Position ShelfService::positionFromRawValue(const std::optional<QString> &raw)
{
    if (raw && (*raw == QLatin1String("rightEdge") || *raw == QLatin1String("leftEdge")))
        return Position::rightEdge;
    return Position::floating;
}

QString ShelfService::title(Position position)
{
    //: Shelf position menu item
    return position == Position::rightEdge ? tr("Right Edge") : tr("Floating");
}

// ---- Items ------------------------------------------------------------------------------------

ShelfService::Item ShelfService::Item::make(const QUrl &given)
{
    // Reads the disk several times (the file record, a folder's entries, the existence check), so
    // add() calls this on a pool thread. A file that is not there still gives an item, with its
    // name and isMissing set.
    Item item;
    item.url = platform::canonicalUrl(given);
    const QString path = platform::localPathOrEmpty(item.url);
    // A URL without a local path takes its name from the path part of the URL instead.
    item.name = platform::displayText(platform::lastPathComponent(path.isEmpty() ? platform::urlPath(item.url) : path));
    item.file = FileItemReader::fromUrl(item.url);
    // A folder shows its number of entries and leaves `bytes` untouched, so summary() counts no
    // size for it. A file whose size is unknown gets no subtitle here.
    if (item.file && item.file->isDirectory) {
        item.isDirectory = true;
        item.subtitle = tr("%n items", "item count", int(entryCount(path)));
    } else if (item.file && item.file->size) {
        item.bytes = *item.file->size;
        item.subtitle = platform::formattedByteCount(item.bytes);
    }
    item.isMissing = !somethingAt(item.url);
    return item;
}

QJsonObject ShelfService::Item::toJson() const
{
    QJsonObject json{
        {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("name"), name},
        {QStringLiteral("isDirectory"), isDirectory},
        {QStringLiteral("subtitle"), subtitle},
        {QStringLiteral("bytes"), double(bytes)},
        {QStringLiteral("isMissing"), isMissing},
    };
    if (file)
        json.insert(QStringLiteral("file"), file->toJson());
    return json;
}

std::optional<ShelfService::Item> ShelfService::Item::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    // Strict parsing matches the fully encoded form toJson() writes. An entry without a valid
    // local file URL is refused as a whole, while other absent fields fall back to empty, false or
    // zero.
    const QUrl url(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    Item item;
    item.url = url;
    item.name = object.value(QStringLiteral("name")).toString();
    item.isDirectory = object.value(QStringLiteral("isDirectory")).toBool();
    item.subtitle = object.value(QStringLiteral("subtitle")).toString();
    item.bytes = qint64(object.value(QStringLiteral("bytes")).toDouble());
    item.isMissing = object.value(QStringLiteral("isMissing")).toBool();
    if (object.contains(QStringLiteral("file"))) {
        // A file record that cannot be decoded is dropped and the item is kept without it. Nothing
        // here looks at the disk, so isMissing is as old as the JSON until the next check.
        if (Decoded<FileItem> file = FileItem::fromJson(object.value(QStringLiteral("file"))))
            item.file = std::move(*file);
    }
    return item;
}

// ---- The service ------------------------------------------------------------------------------

ShelfService &ShelfService::shared()
{
    // Never destroyed: it outlives every window and task that may still reach it at exit.
    static ShelfService *service = new ShelfService;
    return *service;
}

ShelfService::ShelfService()
    : ShelfService(platform::DefaultsStore::shared(), platform::TimeSource::system())
{
    // The constructor this one delegates to has stored a pointer to the shared store. Clearing it
    // makes defaults() ask for the shared store at each use instead of holding on to the one that
    // existed at construction.
    m_defaults = nullptr;
}

ShelfService::ShelfService(platform::DefaultsStore &defaults, std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent)
    , m_defaults(&defaults)
    , m_time(std::move(time))
    , m_position(positionFromRawValue(defaults.stringValue(kPositionKey)))
    , m_watcher(new DirectoryWatcher(this))
{
    // Runs when a watched folder changes. The watcher is a child of this object and goes with it,
    // so capturing `this` is enough for the callback itself.
    m_watcher->setOnChange([this] {
        // The result comes back to this object; a Shelf gone by then hears nothing.
        checkMissing();
    });
}

ShelfService::~ShelfService() = default;

void ShelfService::setPosition(Position position)
{
    // Written before the test for no change, so choosing the current position still updates the
    // store. With "leftEdge" stored, m_position is already the right edge; setting the right edge
    // replaces the text with "rightEdge" and emits nothing.
    defaults().setString(kPositionKey, rawValue(position));
    if (m_position == position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

platform::DefaultsStore &ShelfService::defaults() const
{
    return m_defaults ? *m_defaults : platform::DefaultsStore::shared();
}

QList<QUrl> ShelfService::urls() const
{
    QList<QUrl> urls;
    urls.reserve(m_items.size());
    for (const Item &item : m_items)
        urls.append(item.url);
    return urls;
}

// The pointer leads into m_items and holds only until the list next changes, so use it at once and
// do not keep it. Null means the URL is not on the Shelf. The URL is compared as given and has to
// be canonical already.
const ShelfService::Item *ShelfService::item(const QUrl &url) const
{
    for (const Item &item : m_items) {
        if (item.url == url)
            return &item;
    }
    return nullptr;
}

void ShelfService::add(const QList<QUrl> &given)
{
    // First of two checks for duplicates: it drops URLs already on the Shelf, repeats within
    // `given`, and URLs without a local path, so that no disk work is spent on them.
    QSet<QUrl> known;
    for (const Item &item : std::as_const(m_items))
        known.insert(item.url);
    QList<QUrl> kept;
    for (const QUrl &url : given) {
        const QUrl canonical = platform::canonicalUrl(url);
        if (!platform::localPath(canonical) || known.contains(canonical))
            continue;
        known.insert(canonical);
        kept.append(canonical);
    }
    if (kept.isEmpty())
        return;
    QFuture<QList<Item>> building = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [kept] {
        if (const std::function<void()> &hook = beforeBuild())
            hook();
        QList<Item> items;
        items.reserve(kept.size());
        for (const QUrl &url : kept)
            items.append(Item::make(url));
        return items;
    });
    platform::whenFinished(building, this, [this](const QList<Item> &built) {
        // The list may have changed while the items were being built, so duplicates are checked
        // again against the present one. Two quick calls of add() with the same file both pass the
        // first check; whichever finishes second finds the file present and adds nothing.
        QSet<QUrl> present;
        for (const Item &item : std::as_const(m_items))
            present.insert(item.url);
        QList<Item> items = m_items;
        for (const Item &item : built) {
            if (!present.contains(item.url)) {
                present.insert(item.url);
                items.append(item);
            }
        }
        setItems(std::move(items));
    });
}

void ShelfService::remove(const QUrl &given)
{
    const QUrl url = platform::canonicalUrl(given);
    QList<Item> items = m_items;
    items.removeIf([&url](const Item &item) { return item.url == url; });
    QSet<QUrl> selection = m_selection;
    selection.remove(url);
    // Items change before the selection, so a listener to itemsChanged() can still find the
    // removed URL selected; selectionChanged() follows if it was.
    setItems(std::move(items));
    setSelection(std::move(selection));
}

void ShelfService::clear()
{
    setItems({});
    setSelection({});
    setExpanded(false);
}

// With `extending`, the URL is switched in or out and the rest stays. Without it, the URL becomes
// the whole selection, unless it already was, in which case the selection is cleared. From {a, b},
// a plain select of a gives {a}, and a second one gives the empty set.
void ShelfService::select(const QUrl &url, bool extending)
{
    QSet<QUrl> selection = m_selection;
    if (extending) {
        if (!selection.remove(url))
            selection.insert(url);
    } else if (selection.size() == 1 && selection.contains(url)) {
        selection.clear();
    } else {
        selection = {url};
    }
    setSelection(std::move(selection));
}

void ShelfService::selectAll()
{
    const QList<QUrl> all = urls();
    setSelection(QSet<QUrl>(all.begin(), all.end()));
}

// The files an action applies to, in Shelf order: the selected ones, or the whole Shelf when
// nothing is selected. Selected URLs without an item are passed over.
QList<QUrl> ShelfService::targetURLs() const
{
    QList<QUrl> targets;
    for (const Item &item : m_items) {
        if (m_selection.isEmpty() || m_selection.contains(item.url))
            targets.append(item.url);
    }
    return targets;
}

QString ShelfService::summary() const
{
    qint64 total = 0;
    for (const Item &item : m_items)
        total += item.bytes;
    const QString count = tr("%n items", "item count", int(m_items.size()));
    // With only folders, empty files or files of unknown size there is no total worth showing, so
    // the count stands alone.
    if (total < 1)
        return count;
    return count + QStringLiteral(" \u00B7 ") + platform::formattedByteCount(total);
}

void ShelfService::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    Q_EMIT isExpandedChanged();
}

void ShelfService::setItems(QList<Item> items)
{
    const auto sameURLs = [](const QList<Item> &a, const QList<Item> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };
    // isMissing is compared separately, so a file that vanished or came back counts as a change
    // even when the list is otherwise equal. When nothing differs, the watcher is left alone and
    // no signal goes out, which keeps repeated checks quiet.
    const bool sameMissing = sameURLs(items, m_items)
        && std::equal(items.begin(), items.end(), m_items.begin(), [](const Item &a, const Item &b) { return a.isMissing == b.isMissing; });
    if (sameMissing)
        return;
    m_items = std::move(items);
    // Has to follow the assignment, since it reads m_items, and comes before the signal so that
    // listeners find the watch already matching the new list.
    watchItemFolders();
    Q_EMIT itemsChanged();
}

void ShelfService::setSelection(QSet<QUrl> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
}

// Watches the parent folders, because a file's coming and going shows there. Items in the same
// folder share one watch: "/a/x" and "/a/y" give just "/a". Missing items count too, so a file
// that returns is noticed.
void ShelfService::watchItemFolders()
{
    QList<QUrl> folders;
    QSet<QString> seen;
    for (const Item &item : std::as_const(m_items)) {
        const QString path = platform::localPathOrEmpty(item.url);
        if (path.isEmpty())
            continue;
        const QString folder = platform::deletingLastPathComponent(path);
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders.append(platform::fileUrl(folder));
        }
    }
    m_watcher->watch(folders);
}

QCoro::Task<> ShelfService::checkMissing()
{
    // The Shelf may be destroyed while the look is under way. After the co_await, only `self` and
    // the coroutine's own locals may be used, not `this` or its members.
    QPointer<ShelfService> self(this);
    const QList<QUrl> looked = urls();
    if (looked.isEmpty())
        co_return;
    QFuture<QSet<QUrl>> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [looked] {
        QSet<QUrl> missing;
        for (const QUrl &url : looked) {
            if (!somethingAt(url))
                missing.insert(url);
        }
        return missing;
    });
    const QSet<QUrl> missing = co_await looking;
    if (!self)
        co_return;
    // Starts from the list as it is now, not as it was before the wait, so items removed meanwhile
    // stay removed. The flag is set both ways: a file that is back loses its missing mark.
    QList<Item> items = self->m_items;
    for (Item &item : items) {
        // An item added after the look keeps what its build found.
        if (looked.contains(item.url))
            item.isMissing = missing.contains(item.url);
    }
    self->setItems(std::move(items));
}

// Takes the URL by value because the coroutine goes on after the caller's expression has ended; a
// reference could dangle at the first wait.
QCoro::Task<> ShelfService::removeWhenGone(QUrl given)
{
    QPointer<ShelfService> self(this);
    const QUrl url = platform::canonicalUrl(given);
    // A copy of its own keeps the time source alive through the waits even if the Shelf goes away.
    const std::shared_ptr<platform::TimeSource> time = m_time;
    // Asks the replacement installed for tests if there is one, otherwise Qt. The null check comes
    // first because this is also called after waits.
    const auto buttons = [self] {
        if (self && self->m_mouseButtons)
            return self->m_mouseButtons();
        return QGuiApplication::mouseButtons();
    };
    // A Qt drag has ended when QDrag::exec() returns, so this wait usually ends at once.
    for (int round = 0; round < kMouseRounds && buttons() != Qt::NoButton; ++round) {
        QCoro::Task<> waiting = platform::delay(time, kMouseInterval);
        co_await std::move(waiting);
    }
    // Each round waits first and then looks. It ends early when the Shelf is gone, when the item
    // was removed by other means, or when the file has left; after kPollRounds looks with the file
    // still in place, the item stays.
    for (int round = 0; round < kPollRounds; ++round) {
        QCoro::Task<> waiting = platform::delay(time, kPollInterval);
        co_await std::move(waiting);
        if (!self || !self->item(url))
            co_return;
        if (!somethingAt(url)) {
            self->remove(url);
            co_return;
        }
    }
}

void ShelfService::setItemsForTesting(QList<Item> items)
{
    // Worked out before `items` is moved away: the selection keeps only URLs that are also in the
    // new list.
    QSet<QUrl> selection;
    for (const Item &item : std::as_const(items)) {
        if (m_selection.contains(item.url))
            selection.insert(item.url);
    }
    setItems(std::move(items));
    setSelection(std::move(selection));
}

void ShelfService::setBeforeBuildForTesting(std::function<void()> hook)
{
    beforeBuild() = std::move(hook);
}

void ShelfService::setMouseButtonsForTesting(std::function<Qt::MouseButtons()> buttons)
{
    m_mouseButtons = std::move(buttons);
}

QList<QUrl> ShelfService::watchedFoldersForTesting() const
{
    const QSet<QUrl> &watched = m_watcher->watchedURLs();
    return QList<QUrl>(watched.begin(), watched.end());
}

bool ShelfService::watchIsLiveForTesting() const
{
    return m_watcher->sourceCount() == m_watcher->watchedURLs().size();
}

// ---- Sharing ----------------------------------------------------------------------------------

void ShelfService::airDrop(const QList<QUrl> &urls)
{
    Q_UNUSED(urls);
    platform::beep();
}

namespace {
WF_DEFINE_LOG(lcShelf, "shelf")

/// Tells the person that xdg-email found nothing to compose the message with: it exits with
/// a failure when no mail program is set up, and says so only on its own error output.
void showMailFailure()
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Alert after Share › Email… when the desktop has no mail program to compose with
    alert.title = ShelfService::tr("Couldn’t open an email message: no mail program is set up.");
    //: Alert after Share › Email…: what the person can do
    alert.message = ShelfService::tr("Choose an email application in your desktop’s default applications, then try again.");
    // The application object is passed instead of a window, as this may run long after the Shelf's
    // menu has closed.
    platform::AlertService::shared().show(alert, QCoreApplication::instance(), [](int) {});
}

/// Runs xdg-email and watches how it ends. The process has no parent and is deleted only once
/// it has ended, so a quit meanwhile never takes down the mail program it waits for.
void startMailer(const QString &mailer, const QStringList &arguments)
{
    auto *process = new QProcess;
    process->setProgram(mailer);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        // A crash and a nonzero exit code are treated alike: both are logged and shown to the
        // person.
        if (status != QProcess::NormalExit || code != 0) {
            qCWarning(lcShelf) << "xdg-email ended with" << code;
            showMailFailure();
        }
        // deleteLater() because this runs inside a signal of the process itself, where deleting it
        // directly would pull the object out from under its own call.
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished(), which reports and deletes. A
        // failed start never gets that far, so it is handled here; each run is thus reported at
        // most once and deleted by one of the two handlers.
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcShelf) << "xdg-email did not start";
        showMailFailure();
        process->deleteLater();
    });
    process->start();
}

ShelfService::SharePickerPresenter &sharePicker()
{
    static ShelfService::SharePickerPresenter presenter;
    return presenter;
}
} // namespace

void ShelfService::showSharePicker(const QList<QUrl> &urls)
{
    // Without an installed presenter the request only leaves a warning in the log. Installing an
    // empty function brings that state back.
    if (const SharePickerPresenter &presenter = sharePicker()) {
        presenter(urls);
        return;
    }
    qCWarning(lcShelf) << "no share picker to show for" << urls.size() << "items";
}

void ShelfService::setSharePickerPresenter(SharePickerPresenter presenter)
{
    sharePicker() = std::move(presenter);
}

QList<ShelfService::ShareTarget> ShelfService::shareTargets(const QList<QUrl> &urls)
{
    // Looked up anew at each call, so the target appears or disappears as xdg-email is installed
    // or removed.
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    QStringList arguments;
    for (const QUrl &url : urls) {
        const QString path = platform::localPathOrEmpty(url);
        // Two files "/t/a" and "/t/b" give the four arguments --attach, /t/a, --attach, /t/b. URLs
        // without a local path are skipped, and if none remains no target is offered.
        if (!path.isEmpty())
            arguments << QStringLiteral("--attach") << path;
    }
    if (mailer.isEmpty() || arguments.isEmpty())
        return {};
    // Each path is an argument of its own, never a shell word.
    //: Share menu: send the files by email
    return {{tr("Email…"), [mailer, arguments] { startMailer(mailer, arguments); }}};
}

} // namespace wf
