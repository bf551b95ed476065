#include "app/CoworkToolFamilies.h"

#include "app/CoworkFileSteps.h"
#include "app/CoworkFront.h"
#include "browser/BrowserState.h"
#include "connector/CoworkArguments.h"
#include "connector/CoworkNotice.h"
#include "connector/CoworkPaths.h"
#include "model/MountTable.h"
#include "operations/FileOperations.h"
#include "operations/IntoItself.h"
#include "operations/TrashFolders.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "sidebar/RecentsCache.h"
#include "ui/IslandNoticeService.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

using Rules = CoworkArgumentRules;

CoworkError failure(QString text) { return CoworkError{std::move(text)}; }

QList<QUrl> fileUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(platform::fileUrl(path));
    return urls;
}

std::optional<dev_t> deviceOf(const QString &path, bool followLinks)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    if (!native || (followLinks ? ::stat(native->constData(), &status) : ::lstat(native->constData(), &status)) != 0)
        return std::nullopt;
    return status.st_dev;
}

/// Whether every source lies on the destination's volume; a device that cannot be read
/// counts as none, and two nones are alike. Blocks on the disk.
bool allOnVolumeOf(const QStringList &sources, const QString &destination)
{
    const std::optional<dev_t> target = deviceOf(destination, true);
    for (const QString &source : sources) {
        if (deviceOf(source, false) != target)
            return false;
    }
    return true;
}

// ---- move and copy ----------------------------------------------------------------------

bool isThere(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    return native && ::lstat(native->constData(), &status) == 0;
}

/// Why moving or copying `sources` into the real folder `destination` could only fail or ask
/// about a collision, checked before the person is asked: a folder into itself or a folder
/// inside it (the destination counting), an item already in the destination (a move), a name
/// the destination already holds. Nothing when it can go ahead. Blocks on the disk.
std::optional<QString> transferBlockedNow(const QList<CoworkPath> &sources, const CoworkTarget &destination, bool move)
{
    const QString into = Rules::nameOf(destination.folder);
    for (const CoworkPath &source : sources) {
        if (IntoItself::liesInside(source.realLocation, destination.realFolder))
            return IntoItself::refusalText(source.path, move);
    }
    for (const CoworkPath &source : sources) {
        const QString name = platform::lastPathComponent(source.realLocation);
        if (move && platform::deletingLastPathComponent(source.realLocation) == destination.realFolder)
            return QStringLiteral("“") + Rules::nameOf(source.path) + QStringLiteral("” is already in “") + into + QStringLiteral("”.");
        // Copy and move never replace: a taken name would stop the change at a question.
        if (isThere(platform::appendingPathComponent(destination.realFolder, name)))
            return QStringLiteral("There is already an item called ") + Rules::nameOf(source.path) + QStringLiteral(" in “") + into
                   + QStringLiteral("”. Ask the person which to keep.");
    }
    return std::nullopt;
}

struct Transfer {
    QList<CoworkPath> sources;
    CoworkTarget destination; ///< the folder itself; `name` is empty
};

QCoro::Task<CoworkExpected<CoworkChange>> prepareTransfer(CoworkArguments arguments, bool move)
{
    CoworkExpected<QList<CoworkPath>> sources = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), true);
    if (!sources)
        co_return std::unexpected(sources.error());
    CoworkExpected<QString> folder = co_await CoworkPaths::folderArgument(arguments, QStringLiteral("destination"));
    if (!folder)
        co_return std::unexpected(folder.error());
    QStringList names;
    for (const CoworkPath &source : std::as_const(*sources))
        names.append(platform::lastPathComponent(source.path));
    CoworkExpected<QList<CoworkTarget>> landing = co_await Rules::targetsIn(*folder, names);
    if (!landing)
        co_return std::unexpected(landing.error());
    const CoworkTarget destination = CoworkTarget{landing->first().folder, landing->first().realFolder, {}, {}};
    QFuture<std::optional<QString>> checking = QtConcurrent::run(platform::ThreadPools::userInitiated(), [sources = *sources, destination, move] {
        return transferBlockedNow(sources, destination, move);
    });
    if (const std::optional<QString> blocked = co_await checking)
        co_return std::unexpected(failure(*blocked));

    auto writes = Rules::writesOf(*landing);
    if (move)
        writes = Rules::writesOf(*sources) + writes;
    const int n = int(sources->size());
    const QString name = platform::isolatedName(Rules::nameOf(*folder));
    const QString sentence = move ? CoworkFileTexts::tr("Move %n items to “%1”?", nullptr, n).arg(name)
                                  : CoworkFileTexts::tr("Copy %n items to “%1”?", nullptr, n).arg(name);
    CoworkChange change = Rules::change(sentence, Rules::namedPaths(*sources), writes);
    change.prepared = Transfer{*sources, destination};
    co_return change;
}

QCoro::Task<CoworkResult> performTransfer(CoworkChange change, CoworkCall call, bool move)
{
    const Transfer transfer = std::any_cast<Transfer>(change.prepared);
    const QString destination = transfer.destination.realFolder;
    // The disk may have changed while the person read the question: what can no longer be
    // done is said as a failure, never answered as a success that did nothing.
    struct Look {
        QStringList sources;
        QStringList gone;
        std::optional<QString> blocked;
        bool sameVolume = false;
    };
    QFuture<Look> looking = QtConcurrent::run(platform::ThreadPools::userInitiated(), [transfer, move] {
        Look look;
        QList<CoworkPath> present;
        for (const CoworkPath &source : transfer.sources) {
            if (isThere(source.realLocation))
                present.append(source);
            else
                look.gone.append(Rules::nameOf(source.path));
        }
        look.sources = Rules::realLocations(present);
        for (const CoworkPath &source : std::as_const(present)) {
            if (IntoItself::liesInside(source.realLocation, transfer.destination.realFolder)) {
                look.blocked = IntoItself::refusalText(source.path, move);
                break;
            }
        }
        look.sameVolume = allOnVolumeOf(look.sources, transfer.destination.realFolder);
        return look;
    });
    const Look look = co_await looking;
    if (look.sources.isEmpty())
        co_return std::unexpected(failure(QStringLiteral("Not on disk: ") + look.gone.join(QStringLiteral(", "))));
    if (look.blocked)
        co_return std::unexpected(failure(*look.blocked));
    const QStringList sources = look.sources;
    const bool sameVolume = look.sameVolume;

    platform::UndoManager *undo = CoworkFront::undoManager();
    const std::shared_ptr<CoworkFileStep> step = CoworkFileStep::before(undo);
    const auto landings = std::make_shared<FileOperations::Landings>();
    std::optional<QCoro::Task<int>> running;
    {
        const ActivityContext::Scope scope(call.activity);
        if (move)
            running.emplace(FileOperations::transfer(fileUrls(sources), platform::fileUrl(destination), undo, FileTransferKind::move));
        else
            running.emplace(FileOperations::copy(fileUrls(sources), platform::fileUrl(destination), undo, landings));
    }
    int count = co_await std::move(*running);
    // A copy answers only what it placed at once; what it handed to the transfer queue is
    // being copied too.
    if (!move)
        count = std::max(count, int(landings->size()));
    step->settle();
    CoworkFileSteps::reloadFrontPane();

    if (count == 0) {
        const QString into = Rules::nameOf(transfer.destination.folder);
        co_return std::unexpected(failure(move ? QStringLiteral("Nothing was moved into “") + into + QStringLiteral("”.")
                                               : QStringLiteral("Nothing was copied into “") + into + QStringLiteral("”.")));
    }
    const bool undoable = step->undoManager() && (!move || sameVolume);
    const QString title = move ? CoworkFileTexts::tr("Claude moved %n items", nullptr, count)
                               : CoworkFileTexts::tr("Claude copied %n items", nullptr, count);
    CoworkFileSteps::showChangeNotice(title, Rules::nameOf(transfer.destination.folder), undoable ? step : nullptr);
    CoworkValue::Object result;
    result.insert(move ? QStringLiteral("moved") : QStringLiteral("copied"), count);
    result.insert(QStringLiteral("requested"), int(transfer.sources.size()));
    result.insert(QStringLiteral("destination"), transfer.destination.folder);
    result.insert(QStringLiteral("undoable"), undoable);
    co_return CoworkValue(std::move(result));
}

// ---- rename -----------------------------------------------------------------------------

struct Rename {
    CoworkPath item;
    QString name;
};

/// Whether an item at `target` stops the rename: anything there but the item itself under a
/// name that differs only in letter case. A file system that tells letter cases apart may hold
/// another file under that name, so the same file (device and inode) is what lets it pass.
bool takenByAnother(const QString &item, const QString &target)
{
    const bool caseOnly = platform::lastPathComponent(item).compare(platform::lastPathComponent(target), Qt::CaseInsensitive) == 0;
    const std::optional<QByteArray> itemPath = platform::nativePath(item);
    const std::optional<QByteArray> targetPath = platform::nativePath(target);
    struct stat there {};
    if (!targetPath || ::lstat(targetPath->constData(), &there) != 0)
        return false;
    struct stat self {};
    if (!itemPath || ::lstat(itemPath->constData(), &self) != 0)
        return true;
    return !caseOnly || self.st_dev != there.st_dev || self.st_ino != there.st_ino;
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareRename(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QList<CoworkPath>> items = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("path"), true);
    if (!items)
        co_return std::unexpected(items.error());
    const CoworkPath item = items->first();
    const QString refusal = QStringLiteral("That is not a name a file can have.");
    const CoworkExpected<QString> checked = CoworkPaths::validName(CoworkPaths::stringArgument(arguments, QStringLiteral("new_name")).value_or(QString()), refusal);
    if (!checked || checked->contains(QLatin1Char(':')))
        co_return std::unexpected(failure(refusal));
    const QString name = *checked;
    const QStringList names{name};
    CoworkExpected<QList<CoworkTarget>> target = co_await Rules::targetsIn(platform::deletingLastPathComponent(item.path), names);
    if (!target)
        co_return std::unexpected(target.error());
    const QString from = item.realLocation;
    const QString to = target->first().realLocation();
    QFuture<bool> looking = QtConcurrent::run(platform::ThreadPools::userInitiated(), [from, to] { return takenByAnother(from, to); });
    const bool taken = co_await looking;
    if (taken)
        co_return std::unexpected(failure(QStringLiteral("There is already an item called ") + name + QStringLiteral(" there.")));

    CoworkChange change = Rules::change(CoworkFileTexts::tr("Rename “%1” to “%2”?").arg(platform::isolatedName(Rules::nameOf(item.path)), platform::isolatedName(name)), {item.path},
                                        Rules::writesOf(QList<CoworkPath>{item}) + Rules::writesOf(*target));
    change.prepared = Rename{item, name};
    co_return change;
}

QCoro::Task<CoworkResult> performRename(CoworkChange change, CoworkCall call)
{
    const Rename rename = std::any_cast<Rename>(change.prepared);
    platform::UndoManager *undo = CoworkFront::undoManager();
    const std::shared_ptr<CoworkFileStep> step = CoworkFileStep::before(undo);
    std::optional<QCoro::Task<std::expected<QUrl, platform::PosixError>>> running;
    {
        const ActivityContext::Scope scope(call.activity);
        running.emplace(FileOperations::rename(platform::fileUrl(rename.item.realLocation), rename.name, undo));
    }
    const std::expected<QUrl, platform::PosixError> renamed = co_await std::move(*running);
    if (!renamed)
        co_return std::unexpected(CoworkError::from(renamed.error()));
    step->settle();
    CoworkFileSteps::reloadFrontPane();
    const bool undoable = step->undoManager() != nullptr;
    CoworkFileSteps::showChangeNotice(CoworkFileTexts::tr("Claude renamed an item"), rename.name, undoable ? step : nullptr);
    CoworkValue::Object result;
    result.insert(QStringLiteral("path"), platform::appendingPathComponent(platform::deletingLastPathComponent(rename.item.path), rename.name));
    result.insert(QStringLiteral("undoable"), undoable);
    co_return CoworkValue(std::move(result));
}

// ---- create_folder ------------------------------------------------------------------------

struct NewFolder {
    CoworkTarget folder;
    std::optional<QList<CoworkPath>> items;
};

/// The folder a tool writes into: its argument when the key is there (a null included),
/// else the front pane's folder.
QCoro::Task<CoworkExpected<QString>> folderOrFront(CoworkArguments arguments, QString key)
{
    if (Rules::has(arguments, key)) {
        CoworkExpected<QString> folder = co_await CoworkPaths::folderArgument(arguments, key);
        co_return folder;
    }
    co_return CoworkFront::frontFolder();
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareCreateFolder(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QString> parent = co_await folderOrFront(arguments, QStringLiteral("parent"));
    if (!parent)
        co_return std::unexpected(parent.error());
    const QString refusal = QStringLiteral("That is not a name a folder can have.");
    const CoworkExpected<QString> checked = CoworkPaths::validName(CoworkPaths::stringArgument(arguments, QStringLiteral("name")).value_or(QString()), refusal);
    if (!checked || checked->contains(QLatin1Char(':')))
        co_return std::unexpected(failure(refusal));
    const QString name = *checked;
    std::optional<QList<CoworkPath>> items;
    if (Rules::has(arguments, QStringLiteral("items"))) {
        CoworkExpected<QList<CoworkPath>> resolved = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("items"), true);
        if (!resolved)
            co_return std::unexpected(resolved.error());
        items = *resolved;
    }
    const QStringList names{name};
    CoworkExpected<QList<CoworkTarget>> target = co_await Rules::targetsIn(*parent, names);
    if (!target)
        co_return std::unexpected(target.error());
    if (items) {
        // The new folder lies in the parent: an item that holds the parent would move into itself.
        QFuture<std::optional<QString>> checking =
            QtConcurrent::run(platform::ThreadPools::userInitiated(), [items = *items, parentFolder = target->first().realFolder] {
                for (const CoworkPath &item : items) {
                    if (IntoItself::liesInside(item.realLocation, parentFolder))
                        return std::optional<QString>(IntoItself::refusalText(item.path, true));
                }
                return std::optional<QString>();
            });
        if (const std::optional<QString> blocked = co_await checking)
            co_return std::unexpected(failure(*blocked));
    }

    const QString shownName = platform::isolatedName(name);
    const QString parentName = platform::isolatedName(Rules::nameOf(*parent));
    QString sentence = CoworkFileTexts::tr("Make the folder “%1” in “%2”?").arg(shownName, parentName);
    QStringList named{target->first().path()};
    auto writes = Rules::writesOf(*target);
    if (items) {
        sentence = CoworkFileTexts::tr("Make the folder “%1” in “%2” and move %n items into it?", nullptr, int(items->size()))
                       .arg(shownName, parentName);
        named = Rules::namedPaths(*items);
        writes += Rules::writesOf(*items);
    }
    CoworkChange change = Rules::change(sentence, named, writes);
    change.prepared = NewFolder{target->first(), items};
    co_return change;
}

QCoro::Task<CoworkResult> performCreateFolder(CoworkChange change, CoworkCall call)
{
    const NewFolder made = std::any_cast<NewFolder>(change.prepared);
    std::expected<QUrl, platform::PosixError> folder;
    {
        const ActivityContext::Scope scope(call.activity);
        folder = FileOperations::newFolder(platform::fileUrl(made.folder.realFolder), made.folder.name);
    }
    if (!folder)
        co_return std::unexpected(CoworkError::from(folder.error()));
    const QString path = platform::appendingPathComponent(made.folder.folder, platform::lastPathComponent(platform::localPathOrEmpty(*folder)));
    CoworkValue::Object result;
    result.insert(QStringLiteral("path"), path);
    if (!made.items) {
        CoworkFileSteps::reloadFrontPane();
        result.insert(QStringLiteral("moved"), 0);
        result.insert(QStringLiteral("undoable"), false);
        co_return CoworkValue(std::move(result));
    }
    platform::UndoManager *undo = CoworkFront::undoManager();
    std::optional<QCoro::Task<int>> running;
    {
        const ActivityContext::Scope scope(call.activity);
        running.emplace(FileOperations::transfer(fileUrls(Rules::realLocations(*made.items)), *folder, undo, FileTransferKind::move));
    }
    const int count = co_await std::move(*running);
    CoworkFileSteps::reloadFrontPane();
    result.insert(QStringLiteral("moved"), count);
    result.insert(QStringLiteral("undoable"), undo != nullptr && count > 0);
    co_return CoworkValue(std::move(result));
}

// ---- duplicate ----------------------------------------------------------------------------

QCoro::Task<CoworkExpected<CoworkChange>> prepareDuplicate(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QList<CoworkPath>> items = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), true);
    if (!items)
        co_return std::unexpected(items.error());
    CoworkChange change = Rules::change(CoworkFileTexts::tr("Duplicate %n items?", nullptr, int(items->size())),
                                        Rules::namedPaths(*items), Rules::writesOf(*items));
    change.prepared = *items;
    co_return change;
}

QCoro::Task<CoworkResult> performDuplicate(CoworkChange change, CoworkCall call)
{
    const QList<CoworkPath> items = std::any_cast<QList<CoworkPath>>(change.prepared);
    QPointer<platform::UndoManager> undo = CoworkFront::undoManager();
    QStringList created;
    std::optional<QString> firstFailure;
    for (const CoworkPath &item : items) {
        std::optional<QCoro::Task<std::expected<QUrl, QString>>> running;
        {
            const ActivityContext::Scope scope(call.activity);
            running.emplace(FileOperations::duplicate(platform::fileUrl(item.realLocation), undo.data()));
        }
        const std::expected<QUrl, QString> copy = co_await std::move(*running);
        // An item that cannot be copied is passed over: the others still are.
        if (copy) {
            created.append(platform::appendingPathComponent(platform::deletingLastPathComponent(item.path),
                                                            platform::lastPathComponent(platform::localPathOrEmpty(*copy))));
        } else if (!firstFailure) {
            firstFailure = copy.error();
        }
    }
    CoworkFileSteps::reloadFrontPane();
    // Nothing made at all is a failure, said in the operation's own words.
    if (created.isEmpty())
        co_return std::unexpected(failure(firstFailure.value_or(QStringLiteral("Nothing was duplicated."))));
    CoworkValue::Object result;
    result.insert(QStringLiteral("created"), CoworkValue(created));
    result.insert(QStringLiteral("undoable"), undo && !created.isEmpty());
    co_return CoworkValue(std::move(result));
}

// ---- trash --------------------------------------------------------------------------------

QString noTrashText(const QString &path)
{
    return Rules::nameOf(path) + QStringLiteral(" is on a volume with no Trash, so it would be deleted for good. Ask the person to do that by hand.");
}

/// The first item whose Trash would delete it for good: on a network mount, or on a volume
/// where no usable Trash can be found. Reads the disk.
std::optional<QString> firstWithoutTrash(const QList<CoworkPath> &items)
{
    const QStringList mounts = MountTable::shared().networkMountPoints();
    for (const CoworkPath &item : items) {
        for (const QString &path : {item.path, item.realLocation}) {
            const QString normalized = MountTable::normalizedPath(path);
            for (const QString &mount : mounts) {
                if (normalized == mount || normalized.startsWith(mount + QLatin1Char('/')))
                    return item.path;
            }
        }
    }
    // Looked at without making anything: a declined change leaves no Trash folder behind.
    TrashChooser chooser;
    for (const CoworkPath &item : items) {
        if (!chooser.canTrash(item.realLocation))
            return item.path;
    }
    return std::nullopt;
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareTrash(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QList<CoworkPath>> items = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), true);
    if (!items)
        co_return std::unexpected(items.error());
    QFuture<std::optional<QString>> looking =
        QtConcurrent::run(platform::ThreadPools::userInitiated(), [items = *items] { return firstWithoutTrash(items); });
    const std::optional<QString> without = co_await looking;
    if (without)
        co_return std::unexpected(failure(noTrashText(*without)));
    CoworkChange change = Rules::change(CoworkFileTexts::tr("Move %n items to the Trash?", nullptr, int(items->size())),
                                        Rules::namedPaths(*items), Rules::writesOf(*items));
    change.prepared = *items;
    co_return change;
}

QCoro::Task<CoworkResult> performTrash(CoworkChange change, CoworkCall call)
{
    const QList<CoworkPath> items = std::any_cast<QList<CoworkPath>>(change.prepared);
    platform::UndoManager *undo = CoworkFront::undoManager();
    const std::shared_ptr<CoworkFileStep> step = CoworkFileStep::before(undo);
    // The assistant never deletes for good: an item whose Trash went away since it was asked
    // about stays where it is.
    ActivityContext context = call.activity;
    context.neverDeletes = true;
    std::optional<QCoro::Task<int>> running;
    {
        const ActivityContext::Scope scope(context);
        running.emplace(FileOperations::moveToTrash(fileUrls(Rules::realLocations(items)), undo, CoworkFileTexts::tr("Move to Trash")));
    }
    const int count = co_await std::move(*running);
    step->settle();
    if (count == 0) {
        CoworkFileSteps::reloadFrontPane();
        co_return std::unexpected(failure(QStringLiteral("Nothing was moved to the Trash: the items were gone or their Trash could not be used.")));
    }

    QList<QUrl> requested;
    for (const CoworkPath &item : items) {
        for (const QString &path : {item.path, item.realLocation}) {
            const QUrl url = platform::fileUrl(path);
            if (!requested.contains(url))
                requested.append(url);
        }
    }
    RecentsCache::shared().remove(requested);
    CoworkFileSteps::reloadFrontPane();
    const bool undoable = step->undoManager() != nullptr;
    CoworkFileSteps::showChangeNotice(CoworkFileTexts::tr("Claude moved %n items to the Trash", nullptr, count),
                                      CoworkFileTexts::tr("They can be put back from the Trash."), undoable ? step : nullptr);
    CoworkValue::Object result;
    result.insert(QStringLiteral("trashed"), count);
    result.insert(QStringLiteral("requested"), int(items.size()));
    result.insert(QStringLiteral("undoable"), undoable);
    co_return CoworkValue(std::move(result));
}

// ---- create_file --------------------------------------------------------------------------

struct NewFile {
    CoworkTarget file;
    QByteArray bytes;
};

QString takenText(const QString &name)
{
    return QStringLiteral("There is already an item called ") + name + QStringLiteral(" there. Pick another name.");
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareCreateFile(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QString> folder = co_await folderOrFront(arguments, QStringLiteral("folder"));
    if (!folder)
        co_return std::unexpected(folder.error());
    const CoworkExpected<QString> name = CoworkPaths::validName(CoworkPaths::stringArgument(arguments, QStringLiteral("name")).value_or(QString()));
    if (!name)
        co_return std::unexpected(name.error());
    const std::optional<QString> text = CoworkPaths::stringArgument(arguments, QStringLiteral("text"));
    if (name->contains(QLatin1Char(':')) || !text)
        co_return std::unexpected(failure(QStringLiteral("Say the file's name and its text.")));
    const QStringList names{*name};
    CoworkExpected<QList<CoworkTarget>> target = co_await Rules::targetsIn(*folder, names);
    if (!target)
        co_return std::unexpected(target.error());
    // A name already taken could only fail after the person's yes.
    QFuture<bool> looking = QtConcurrent::run(platform::ThreadPools::userInitiated(), [path = target->first().realLocation()] { return isThere(path); });
    if (co_await looking)
        co_return std::unexpected(failure(takenText(*name)));
    CoworkChange change = Rules::change(CoworkFileTexts::tr("Write the new file “%1” in “%2”?").arg(platform::isolatedName(*name), platform::isolatedName(Rules::nameOf(*folder))),
                                        {target->first().path()}, Rules::writesOf(*target));
    change.prepared = NewFile{target->first(), text->toUtf8()};
    co_return change;
}

QCoro::Task<CoworkResult> performCreateFile(CoworkChange change, CoworkCall)
{
    const NewFile file = std::any_cast<NewFile>(change.prepared);
    const QString path = file.file.realLocation();
    QFuture<std::expected<void, platform::PosixError>> writing =
        QtConcurrent::run(platform::ThreadPools::userInitiated(), [path, bytes = file.bytes] { return platform::createFileExclusively(path, bytes); });
    const std::expected<void, platform::PosixError> written = co_await writing;
    if (!written && written.error().code == EEXIST)
        co_return std::unexpected(failure(takenText(file.file.name)));
    if (!written)
        co_return std::unexpected(CoworkError::from(written.error()));
    CoworkFileSteps::reloadFrontPane();
    CoworkValue::Object result;
    result.insert(QStringLiteral("path"), file.file.path());
    result.insert(QStringLiteral("bytes"), qint64(file.bytes.size()));
    result.insert(QStringLiteral("undoable"), false);
    co_return CoworkValue(std::move(result));
}

// ---- undo ---------------------------------------------------------------------------------

struct Undo {
    QPointer<platform::UndoManager> manager;
    quint64 step = 0;
};

/// The undo manager of changing tools, with the step of this turn closed, when it has one to undo.
CoworkExpected<platform::UndoManager *> frontUndoManagerWithAStep()
{
    platform::UndoManager *undo = CoworkFront::undoManager();
    if (!undo)
        return std::unexpected(failure(QStringLiteral("Wrenfold has no window open.")));
    undo->closeTurnGroup();
    if (!undo->canUndo())
        return std::unexpected(failure(QStringLiteral("There is nothing to undo in the front window.")));
    return undo;
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareUndo(CoworkArguments, CoworkCall)
{
    const CoworkExpected<platform::UndoManager *> found = frontUndoManagerWithAStep();
    if (!found)
        co_return std::unexpected(found.error());
    platform::UndoManager *undo = *found;
    CoworkChange change = Rules::change(CoworkFileTexts::tr("Undo “%1” in the front window?").arg(platform::isolatedName(undo->undoActionName())), {}, {});
    change.prepared = Undo{undo, undo->topUndoStepID()};
    co_return change;
}

QCoro::Task<CoworkResult> performUndo(CoworkChange change, CoworkCall call)
{
    const Undo approved = std::any_cast<Undo>(change.prepared);
    const CoworkExpected<platform::UndoManager *> found = frontUndoManagerWithAStep();
    if (!found)
        co_return std::unexpected(found.error());
    platform::UndoManager *undo = *found;
    // The person was asked about one step: a step made while they read the question is not it.
    if (undo != approved.manager || undo->topUndoStepID() != approved.step)
        co_return std::unexpected(failure(QStringLiteral("The front window's newest step changed while the person was asked, so nothing was undone.")));
    const QString name = undo->undoActionName();
    {
        const ActivityContext::Scope scope(call.activity);
        undo->undo();
    }
    CoworkFileSteps::reloadFrontPane();
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("undone"), name}});
}

template<typename Prepare, typename Perform>
void installSteps(const char *name, Prepare prepare, Perform perform)
{
    CoworkTools::install(QLatin1StringView(name), prepare, CoworkFileSteps::checked(perform));
}

QCoro::Task<CoworkResult> performChecked(CoworkTools::Perform perform, bool writesAreFolders, CoworkChange change, CoworkCall call)
{
    const QStringList writes = change.writes;
    QCoro::Task<CoworkExpected<void>> checking =
        writesAreFolders ? Rules::stillAsApproved(QStringList(), writes) : Rules::stillAsApproved(writes, QStringList());
    CoworkExpected<void> still = co_await std::move(checking);
    if (!still)
        co_return std::unexpected(still.error());
    QCoro::Task<CoworkResult> performing = ActivityContext::startedIn(call.activity, [&] { return perform(std::move(change), call); });
    CoworkResult result = co_await std::move(performing);
    co_return result;
}

} // namespace

std::shared_ptr<CoworkFileStep> CoworkFileStep::before(platform::UndoManager *undoManager)
{
    auto step = std::make_shared<CoworkFileStep>();
    step->m_undo = undoManager;
    step->m_before = undoManager ? undoManager->topUndoStepID() : 0;
    return step;
}

void CoworkFileStep::settle()
{
    if (!m_undo)
        return;
    // Step ids only grow: the first id above the one on top before is the tool's own step.
    const quint64 top = m_undo->topUndoStepID();
    if (top > m_before) {
        m_step = top;
        return;
    }
    auto watching = std::make_shared<QMetaObject::Connection>();
    *watching = QObject::connect(m_undo.data(), &platform::UndoManager::changed, m_undo.data(),
                                 [self = weak_from_this(), watching] {
                                     const std::shared_ptr<CoworkFileStep> step = self.lock();
                                     if (!step) {
                                         QObject::disconnect(*watching);
                                         return;
                                     }
                                     const quint64 now = step->m_undo ? step->m_undo->topUndoStepID() : 0;
                                     if (now > step->m_before) {
                                         step->m_step = now;
                                         QObject::disconnect(*watching);
                                     }
                                 });
}

bool CoworkFileStep::isNewest() const { return m_undo && m_step != 0 && m_undo->topUndoStepID() == m_step; }

CoworkTools::Perform CoworkFileSteps::checked(CoworkTools::Perform perform, bool writesAreFolders)
{
    return [perform = std::move(perform), writesAreFolders](CoworkChange change, CoworkCall call) {
        return performChecked(perform, writesAreFolders, std::move(change), std::move(call));
    };
}

void CoworkFileSteps::reloadFrontPane()
{
    if (BrowserState *pane = CoworkFront::pane())
        pane->reload();
}

void CoworkFileSteps::showChangeNotice(const QString &title, const QString &subtitle, std::shared_ptr<CoworkFileStep> step)
{
    IslandNoticeService::Notice notice = coworkNotice(title, subtitle);
    if (step) {
        notice.primary = IslandNoticeService::Action{CoworkFileTexts::tr("Undo"), [step] {
                                                         if (!step->isNewest()) {
                                                             platform::beep();
                                                             return;
                                                         }
                                                         step->undoManager()->undo();
                                                         reloadFrontPane();
                                                     }};
    }
    IslandNoticeService::shared().show(notice);
}

void installCoworkFileTools()
{
    installSteps("move", [](CoworkArguments arguments, CoworkCall) { return prepareTransfer(std::move(arguments), true); },
                 [](CoworkChange change, CoworkCall call) { return performTransfer(std::move(change), std::move(call), true); });
    installSteps("copy", [](CoworkArguments arguments, CoworkCall) { return prepareTransfer(std::move(arguments), false); },
                 [](CoworkChange change, CoworkCall call) { return performTransfer(std::move(change), std::move(call), false); });
    installSteps("rename", prepareRename, performRename);
    installSteps("create_folder", prepareCreateFolder, performCreateFolder);
    installSteps("duplicate", prepareDuplicate, performDuplicate);
    installSteps("trash", prepareTrash, performTrash);
    installSteps("create_file", prepareCreateFile, performCreateFile);
    installSteps("undo", prepareUndo, performUndo);
    installCoworkFileTagTools();
}

} // namespace wf
