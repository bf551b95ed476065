#include "app/CoworkFileSteps.h"

#include "app/CoworkFront.h"
#include "archives/ArchiveService.h"
#include "connector/CoworkArguments.h"
#include "connector/CoworkPaths.h"
#include "model/icons/FileIcons.h"
#include "model/icons/FileTags.h"
#include "operations/UndoSentinel.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QCoro/QCoroFuture>

#include <array>

namespace wf {

namespace {

using Rules = CoworkArgumentRules;

CoworkError failure(QString text) { return CoworkError{std::move(text)}; }

// ---- set_tags -----------------------------------------------------------------------------

struct TagEdit {
    QList<CoworkPath> items;
    std::optional<QStringList> set;
    QStringList add;
    QSet<QString> remove; ///< lower-cased
};

/// The item's new tags: `set` when given, else its own, less what `remove` names in any
/// letter case, plus each of `add` it does not hold in some letter case already. Pure.
QStringList editedTags(const QStringList &current, const TagEdit &edit)
{
    QStringList tags = edit.set.value_or(current);
    tags.removeIf([&](const QString &tag) { return edit.remove.contains(tag.toLower()); });
    for (const QString &name : edit.add) {
        if (!tags.contains(name, Qt::CaseInsensitive))
            tags.append(name);
    }
    return tags;
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareSetTags(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QList<CoworkPath>> items = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), true);
    if (!items)
        co_return std::unexpected(items.error());
    TagEdit edit{*items, std::nullopt, Rules::listArgument(arguments, QStringLiteral("add")), {}};
    if (Rules::has(arguments, QStringLiteral("set")))
        edit.set = Rules::listArgument(arguments, QStringLiteral("set"));
    for (const QString &name : Rules::listArgument(arguments, QStringLiteral("remove")))
        edit.remove.insert(name.toLower());
    if (!edit.set && edit.add.isEmpty() && edit.remove.isEmpty())
        co_return std::unexpected(failure(QStringLiteral("Say which tags to add, remove or set.")));
    // The attribute keeps its names apart with commas: such a name would come back as two.
    for (const QString &name : edit.set.value_or(QStringList()) + edit.add) {
        if (name.contains(QLatin1Char(',')))
            co_return std::unexpected(failure(QStringLiteral("A tag cannot hold a comma: ") + name + QStringLiteral(".")));
    }
    CoworkChange change = Rules::change(CoworkFileTexts::tr("Change the tags of %n items?", nullptr, int(items->size())), Rules::namedPaths(*items),
                                        Rules::writesOf(*items));
    change.prepared = edit;
    co_return change;
}

/// The rest of the tag write protocol: the icon drawn again, everyone told.
void tagsChanged(const QUrl &url)
{
    FileIcons::invalidate(url);
    platform::NotificationCenter::shared().post(QString(kFileTagsDidChange), QVariant::fromValue(url));
}

QCoro::Task<CoworkResult> performSetTags(CoworkChange change, CoworkCall call)
{
    const TagEdit edit = std::any_cast<TagEdit>(change.prepared);
    const ActivityContext::Scope scope(call.activity);
    // Each item's own previous tags, as stored, for the undo.
    QList<std::pair<QUrl, QByteArrayList>> changed;
    QStringList failed;
    std::optional<QString> firstFailure;
    for (const CoworkPath &item : edit.items) {
        const QUrl url = platform::fileUrl(item.realLocation);
        const QStringList current = FileTags::tagNames(url);
        const QStringList next = editedTags(current, edit);
        if (next == current)
            continue;
        const QByteArrayList before = FileTags::storedTags(url);
        std::expected<void, platform::PosixError> written;
        FileTags::editTags({url}, [&] {
            written = FileTags::trySetTagNames(next, url);
            tagsChanged(url);
        });
        if (written) {
            changed.append({url, before});
            continue;
        }
        failed.append(Rules::nameOf(item.path));
        if (!firstFailure)
            firstFailure = QStringLiteral("Wrenfold could not write tags on ") + Rules::nameOf(item.path) + QStringLiteral(": ")
                           + written.error().description + QStringLiteral(".");
    }
    if (changed.isEmpty() && firstFailure)
        co_return std::unexpected(failure(*firstFailure));

    platform::UndoManager *undo = CoworkFront::undoManager();
    if (undo && !changed.isEmpty()) {
        undo->registerStep(&UndoSentinel::shared(), [changed] {
            for (const auto &[url, before] : changed)
                FileTags::writeStoredTags(before, url); // beeps when refused, and goes on
        }, CoworkFileTexts::tr("Change Tags"));
    }
    CoworkFileSteps::reloadFrontPane();
    CoworkValue::Object result;
    result.insert(QStringLiteral("changed"), int(changed.size()));
    result.insert(QStringLiteral("undoable"), undo != nullptr && !changed.isEmpty());
    if (!failed.isEmpty())
        result.insert(QStringLiteral("failed"), CoworkValue(failed));
    co_return CoworkValue(std::move(result));
}

// ---- compress -----------------------------------------------------------------------------

struct Compression {
    QList<QUrl> items;
    ArchiveService::Format format = ArchiveService::Format::zip;
    QUrl archive;
};

std::optional<ArchiveService::Format> formatNamed(const QString &name)
{
    using F = ArchiveService::Format;
    static constexpr std::array<std::pair<const char *, F>, 4> formats{
        {{"zip", F::zip}, {"7z", F::sevenZip}, {"tar.gz", F::tarGz}, {"tar.xz", F::tarXz}}};
    for (const auto &[text, format] : formats) {
        if (name == QLatin1StringView(text))
            return format;
    }
    return std::nullopt;
}

QString serviceText(const ArchiveError &error)
{
    const QString text = error.localizedDescription();
    return text.isEmpty() ? QStringLiteral("Nothing was changed: the archive was cancelled.") : text;
}

/// Where the archive lands, checked as a place a change writes; the failure names the archive.
CoworkExpected<CoworkTarget> archiveTargetNow(const QList<QUrl> &items, ArchiveService::Format format)
{
    const std::expected<QUrl, ArchiveError> archive = ArchiveService::archiveURL(items, format);
    if (!archive)
        return std::unexpected(failure(serviceText(archive.error())));
    const QString path = platform::localPathOrEmpty(*archive);
    const QString folder = platform::deletingLastPathComponent(path);
    CoworkTarget target{folder, platform::resolvingSymlinks(folder), platform::lastPathComponent(path), std::nullopt};
    // The archive takes its name from the items: one whose name is long or holds a control
    // character gives a name no file can have, and the archive could only fail.
    if (!platform::isNewItemName(target.name))
        return std::unexpected(failure(QStringLiteral("The archive’s name would not be a name a file can have; rename the items first.")));
    if (!CoworkPaths::isInsideAllowedRoots(target.realLocation()))
        return std::unexpected(CoworkPaths::outsideFailure(Rules::nameOf(path)));
    target.sensitive = CoworkPaths::sensitivePlace(target.realLocation());
    return target;
}

/// The answer of an archive job once it ended: where its result lies, or the service's text.
QCoro::Task<CoworkResult> archiveAnswer(QCoro::Task<std::expected<QUrl, ArchiveError>> job, bool undoable)
{
    const std::expected<QUrl, ArchiveError> made = co_await std::move(job);
    if (!made)
        co_return std::unexpected(failure(serviceText(made.error())));
    CoworkFileSteps::reloadFrontPane();
    CoworkValue::Object result;
    result.insert(QStringLiteral("path"), platform::localPathOrEmpty(*made));
    result.insert(QStringLiteral("undoable"), undoable);
    co_return CoworkValue(std::move(result));
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareCompress(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QList<CoworkPath>> items = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), false);
    if (!items)
        co_return std::unexpected(items.error());
    const QString formatName = CoworkPaths::stringArgument(arguments, QStringLiteral("format")).value_or(QStringLiteral("zip"));
    const std::optional<ArchiveService::Format> format = formatNamed(formatName);
    if (!format)
        co_return std::unexpected(failure(QStringLiteral("Wrenfold cannot make a ") + formatName + QStringLiteral(" archive.")));
    QList<QUrl> urls;
    for (const CoworkPath &item : std::as_const(*items))
        urls.append(platform::fileUrl(item.path));
    QFuture<CoworkExpected<CoworkTarget>> finding =
        QtConcurrent::run(platform::ThreadPools::userInitiated(), [urls, format] { return archiveTargetNow(urls, *format); });
    const CoworkExpected<CoworkTarget> target = co_await finding;
    if (!target)
        co_return std::unexpected(target.error());
    CoworkChange change = Rules::change(CoworkFileTexts::tr("Compress %n items into a %1 archive?", nullptr, int(items->size())).arg(formatName),
                                        Rules::namedPaths(*items), Rules::writesOf(QList<CoworkTarget>{*target}));
    change.prepared = Compression{urls, *format, platform::fileUrl(target->realLocation())};
    co_return change;
}

QCoro::Task<CoworkResult> performCompress(CoworkChange change, CoworkCall call)
{
    const Compression compression = std::any_cast<Compression>(change.prepared);
    platform::UndoManager *undo = CoworkFront::undoManager();
    std::optional<QCoro::Task<std::expected<QUrl, ArchiveError>>> running;
    {
        const ActivityContext::Scope scope(call.activity);
        running.emplace(ArchiveService::compress(compression.items, compression.format, compression.archive, undo));
    }
    CoworkResult result = co_await archiveAnswer(std::move(*running), undo != nullptr);
    co_return result;
}

// ---- extract ------------------------------------------------------------------------------

QCoro::Task<CoworkExpected<CoworkChange>> prepareExtract(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QList<CoworkPath>> items = co_await CoworkPaths::resolvePaths(arguments, QStringLiteral("path"), false);
    if (!items)
        co_return std::unexpected(items.error());
    const QString archive = items->first().path;
    if (!ArchiveService::hasArchiveExtension(platform::fileUrl(archive)))
        co_return std::unexpected(failure(Rules::nameOf(archive) + QStringLiteral(" is not an archive Wrenfold can open.")));
    const QString folder = platform::deletingLastPathComponent(archive);
    QFuture<CoworkExpected<CoworkTarget>> finding =
        QtConcurrent::run(platform::ThreadPools::userInitiated(), [folder] { return Rules::folderTargetNow(folder); });
    const CoworkExpected<CoworkTarget> beside = co_await finding;
    if (!beside)
        co_return std::unexpected(beside.error());
    CoworkChange change = Rules::change(CoworkFileTexts::tr("Extract “%1” beside it?").arg(Rules::nameOf(archive)), {archive},
                                        {{beside->realFolder, beside->sensitive}});
    change.prepared = platform::fileUrl(platform::appendingPathComponent(beside->realFolder, platform::lastPathComponent(archive)));
    co_return change;
}

QCoro::Task<CoworkResult> performExtract(CoworkChange change, CoworkCall call)
{
    const QUrl archive = std::any_cast<QUrl>(change.prepared);
    platform::UndoManager *undo = CoworkFront::undoManager();
    std::optional<QCoro::Task<std::expected<QUrl, ArchiveError>>> running;
    {
        const ActivityContext::Scope scope(call.activity);
        running.emplace(ArchiveService::extractArchive(archive, std::nullopt, undo, true));
    }
    CoworkResult result = co_await archiveAnswer(std::move(*running), undo != nullptr);
    co_return result;
}

} // namespace

void installCoworkFileTagTools()
{
    CoworkTools::install(QStringLiteral("set_tags"), prepareSetTags, CoworkFileSteps::checked(performSetTags));
    CoworkTools::install(QStringLiteral("compress"), prepareCompress, CoworkFileSteps::checked(performCompress));
    CoworkTools::install(QStringLiteral("extract"), prepareExtract, CoworkFileSteps::checked(performExtract, true));
}

} // namespace wf
