#include "app/CoworkToolFamilies.h"

#include "app/AppState.h"
#include "app/CoworkFront.h"
#include "browser/BrowserState.h"
#include "connector/CoworkApproval.h"
#include "connector/CoworkArguments.h"
#include "connector/CoworkPaths.h"
#include "model/FileBookmark.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/TimeSource.h"
#include "platform/WindowActivation.h"
#include "rules/FolderRule.h"
#include "rules/FolderRulesService.h"
#include "rules/RuleText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>

#include <chrono>

namespace wf {

namespace {

using Rules = CoworkArgumentRules;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;

constexpr qsizetype kShownMatchItems = 100;
constexpr std::chrono::seconds kPaneWait{3};

CoworkError failure(QString text) { return CoworkError{std::move(text)}; }

struct CoworkRuleTexts {
    Q_DECLARE_TR_FUNCTIONS(CoworkRuleTools)
};

QString blanksTrimmed(const CoworkValue *value)
{
    return value && value->isString() ? ruleText::trimmedBlanks(value->string(), ruleText::Blanks::spacesAndTabs) : QString();
}

CoworkValue ruleRecord(const FolderRule &rule)
{
    CoworkValue::Object record;
    record.insert(QStringLiteral("id"), rule.id);
    const std::optional<QUrl> folder = FolderRule::resolvedURL(rule.folderBookmark, rule.folderPath);
    const std::optional<QString> path = folder ? platform::localPath(*folder) : std::nullopt;
    record.insert(QStringLiteral("folder"), platform::displayText(path.value_or(rule.folderPath)));
    record.insert(QStringLiteral("rule"), rule.headline());
    record.insert(QStringLiteral("enabled"), rule.enabled);
    record.insert(QStringLiteral("asks_before_running"), rule.askBeforeRunning);
    record.insert(QStringLiteral("times_run"), rule.runCount);
    if (rule.lastRun)
        record.insert(QStringLiteral("last_run"), CoworkPaths::dateText(*rule.lastRun));
    return CoworkValue(std::move(record));
}

CoworkValue matchRecord(const FolderRulesService::Match &match)
{
    QStringList paths;
    for (const FileItem &item : match.items.mid(0, kShownMatchItems))
        paths.append(platform::displayText(platform::urlPath(item.url)));
    CoworkValue::Object record;
    record.insert(QStringLiteral("id"), match.rule.id);
    record.insert(QStringLiteral("rule"), match.rule.headline());
    record.insert(QStringLiteral("count"), qint64(match.items.size()));
    record.insert(QStringLiteral("items"), CoworkValue(paths));
    return CoworkValue(std::move(record));
}

/// The folder argument when its key is there (a null included), else the front pane's folder.
QCoro::Task<CoworkExpected<QString>> folderOrFront(CoworkArguments arguments)
{
    if (Rules::has(arguments, QStringLiteral("folder"))) {
        CoworkExpected<QString> folder = co_await CoworkPaths::folderArgument(arguments, QStringLiteral("folder"));
        co_return folder;
    }
    co_return CoworkFront::frontFolder();
}

/// Whether the pane lists `folder` and is done loading.
bool paneShows(BrowserState *pane, const QUrl &folder)
{
    return !pane->isLoading() && platform::canonicalUrl(pane->currentURL()) == folder;
}

/// Waits until the pane shows `folder`, at most kPaneWait: it goes on either way.
QCoro::Task<> paneReady(QPointer<BrowserState> pane, QUrl folder)
{
    if (!pane || paneShows(pane, folder))
        co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto done = std::make_shared<bool>(false);
    const auto finish = [promise, done] {
        if (std::exchange(*done, true))
            return;
        promise->finish();
    };
    const std::unique_ptr<platform::Timer> deadline = platform::TimeSource::system()->makeTimer();
    deadline->start(kPaneWait, finish);
    const auto check = [pane, folder, finish] {
        if (!pane || paneShows(pane, folder))
            finish();
    };
    const QMetaObject::Connection loading = QObject::connect(pane, &BrowserState::isLoadingChanged, pane, check);
    const QMetaObject::Connection moved = QObject::connect(pane, &BrowserState::currentURLChanged, pane, check);
    QFuture<void> waiting = promise->future();
    co_await waiting;
    QObject::disconnect(loading);
    QObject::disconnect(moved);
}

// ---- parsing a new rule -------------------------------------------------------------------

CoworkExpected<Condition> ruleCondition(const CoworkValue &element)
{
    const CoworkValue *type = element.member(QStringLiteral("type"));
    if (!element.isObject() || !type || !type->isString())
        return std::unexpected(failure(QStringLiteral("Each condition needs a type.")));
    const QString name = type->string();
    const CoworkValue *value = element.member(QStringLiteral("value"));
    const QString text = blanksTrimmed(value);
    qint64 number = 0;
    if (value && value->isNumber()) {
        const std::optional<qint64> whole = CoworkPaths::integerArgument({{QStringLiteral("value"), *value}}, QStringLiteral("value"));
        number = whole.value_or(0);
    } else {
        bool ok = false;
        const qint64 read = text.toLongLong(&ok, 10);
        number = ok ? read : 0;
    }
    const CoworkValue *date = element.member(QStringLiteral("date"));
    const FolderRule::DateBasis basis =
        date && date->isString() ? fromRawValue<FolderRule::DateBasis>(date->string()).value_or(FolderRule::DateBasis::added)
                                 : FolderRule::DateBasis::added;

    const auto needsValue = [&]() -> CoworkExpected<Condition> {
        return std::unexpected(failure(QStringLiteral("The ") + name + QStringLiteral(" condition needs a value.")));
    };
    const auto needsNumber = [&]() -> CoworkExpected<Condition> {
        return std::unexpected(failure(QStringLiteral("The ") + name + QStringLiteral(" condition needs a number above zero.")));
    };
    using T = Condition::Type;
    static const QList<std::pair<const char *, T>> texts{{"extension", T::fileExtension}, {"name_contains", T::nameContains},
                                                         {"has_tag", T::hasTag}, {"downloaded_from", T::downloadedFrom},
                                                         {"content_contains", T::contentContains}};
    for (const auto &[typeName, kind] : texts) {
        if (name == QLatin1StringView(typeName))
            return text.isEmpty() ? needsValue() : Condition::ofText(kind, text);
    }
    if (name == u"kind") {
        const std::optional<KindFilter> kind = fromRawValue<KindFilter>(text.toLower());
        if (!kind || *kind == KindFilter::all)
            return std::unexpected(failure(text + QStringLiteral(" is not a kind Wrenfold knows.")));
        return Condition::ofKind(*kind);
    }
    if (name == u"older_than_days")
        return number > 0 ? Condition::olderThan(number, basis) : needsNumber();
    if (name == u"newer_than_days")
        return number > 0 ? Condition::newerThan(number, basis) : needsNumber();
    if (name == u"larger_than_mb")
        return number > 0 ? Condition::largerThan(number) : needsNumber();
    return std::unexpected(failure(name + QStringLiteral(" is not a condition Wrenfold has.")));
}

/// Where a rule of the person's lives or sends files: its real location inside the home
/// folder or the drives, and the sensitive place it is, if any. Blocks on the disk.
CoworkExpected<CoworkTarget> ruleFolderTarget(const QString &folder)
{
    const QString real = platform::resolvingSymlinks(folder);
    if (!CoworkPaths::isInsideAllowedRoots(platform::appendingPathComponent(real, QStringLiteral("entry"))))
        return std::unexpected(CoworkPaths::outsideFailure(Rules::nameOf(folder)));
    return CoworkTarget{folder, real, QString(), CoworkPaths::sensitivePlace(real)};
}

struct ParsedAction {
    Action action;
    std::optional<CoworkTarget> destination;
};

QCoro::Task<CoworkExpected<ParsedAction>> ruleAction(CoworkValue::Object object, QString folder)
{
    const CoworkValue *typeValue = object.contains(QStringLiteral("type")) ? &object[QStringLiteral("type")] : nullptr;
    const QString type = typeValue && typeValue->isString() ? typeValue->string() : QString();
    const QString name = blanksTrimmed(object.contains(QStringLiteral("name")) ? &object[QStringLiteral("name")] : nullptr);
    if (type == u"move_to_subfolder") {
        // "." would "move" files into their own folder on every pass.
        if (!platform::isNewItemName(name))
            co_return std::unexpected(failure(QStringLiteral("Say the subfolder's name, in name.")));
        co_return ParsedAction{Action::moveToSubfolder(name), std::nullopt};
    }
    if (type == u"move_to_folder" || type == u"copy_to_folder") {
        CoworkExpected<QString> destination = co_await CoworkPaths::folderArgument(object, QStringLiteral("path"));
        if (!destination)
            co_return std::unexpected(destination.error());
        if (platform::canonicalPath(*destination) == platform::canonicalPath(folder))
            co_return std::unexpected(failure(QStringLiteral("A rule cannot send files to its own folder.")));
        const CoworkExpected<CoworkTarget> target = ruleFolderTarget(*destination);
        if (!target)
            co_return std::unexpected(target.error());
        const std::optional<QByteArray> bookmark = fileBookmark::make(*destination);
        if (!bookmark)
            co_return std::unexpected(failure(QStringLiteral("Wrenfold could not read ") + Rules::nameOf(*destination) + QStringLiteral(".")));
        const Action::Type kind = type == u"move_to_folder" ? Action::Type::moveToFolder : Action::Type::copyToFolder;
        co_return ParsedAction{Action::toFolder(kind, *bookmark, *destination), *target};
    }
    if (type == u"add_tag") {
        if (name.isEmpty())
            co_return std::unexpected(failure(QStringLiteral("Say the tag, in name.")));
        co_return ParsedAction{Action::addTag(name), std::nullopt};
    }
    if (type == u"compress")
        co_return ParsedAction{Action::of(Action::Type::compress), std::nullopt};
    if (type == u"trash")
        co_return ParsedAction{Action::of(Action::Type::trash), std::nullopt};
    co_return std::unexpected(failure(type + QStringLiteral(" is not an action a rule can take from here.")));
}

// ---- the tools ----------------------------------------------------------------------------

QCoro::Task<CoworkResult> listRules(CoworkArguments arguments, CoworkCall)
{
    QList<FolderRule> rules = FolderRulesService::shared().rules();
    if (Rules::has(arguments, QStringLiteral("folder"))) {
        CoworkExpected<QString> folder = co_await CoworkPaths::folderArgument(arguments, QStringLiteral("folder"));
        if (!folder)
            co_return std::unexpected(folder.error());
        rules = FolderRulesService::shared().rulesApplyingTo(platform::fileUrl(*folder));
    }
    CoworkValue::Array records;
    for (const FolderRule &rule : std::as_const(rules))
        records.append(ruleRecord(rule));
    co_return CoworkValue(std::move(records));
}

QCoro::Task<CoworkResult> previewRules(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QString> folder = co_await folderOrFront(arguments);
    if (!folder)
        co_return std::unexpected(folder.error());
    const QUrl url = platform::fileUrl(*folder);
    const QList<FolderRule> rules = FolderRulesService::shared().rulesApplyingTo(url);
    CoworkValue::Object answer;
    answer.insert(QStringLiteral("folder"), *folder);
    answer.insert(QStringLiteral("rules"), qint64(rules.size()));
    CoworkValue::Array records;
    if (!rules.isEmpty()) {
        QFuture<FileItemReader::Listing> listing = FileItemReader::listFolder(url, false, false);
        const FileItemReader::Listing listed = co_await listing;
        if (!listed)
            co_return std::unexpected(CoworkError::from(listed.error()));
        QCoro::Task<QList<FileItem>> widening = FolderRulesService::shared().passItems(url, *listed);
        const QList<FileItem> items = co_await std::move(widening);
        QCoro::Task<QList<FolderRulesService::Match>> matching = FolderRulesService::shared().gatherMatches(rules, items);
        const QList<FolderRulesService::Match> matches = co_await std::move(matching);
        for (const FolderRulesService::Match &match : matches)
            records.append(matchRecord(match));
    }
    answer.insert(QStringLiteral("matches"), CoworkValue(std::move(records)));
    co_return CoworkValue(std::move(answer));
}

QCoro::Task<CoworkResult> runRules(CoworkArguments arguments, CoworkCall)
{
    CoworkExpected<QString> folder = co_await folderOrFront(arguments);
    if (!folder)
        co_return std::unexpected(folder.error());
    const QUrl url = platform::canonicalUrl(platform::fileUrl(*folder));
    if (!FolderRulesService::isLocalRulesFolder(url))
        co_return std::unexpected(failure(QStringLiteral("Rules do not run in ") + Rules::nameOf(*folder) + QStringLiteral(".")));
    const CoworkExpected<BrowserState *> front = CoworkFront::requirePane();
    if (!front)
        co_return std::unexpected(front.error());
    QPointer<BrowserState> pane = *front;
    if (platform::canonicalUrl(pane->currentURL()) != url)
        pane->navigate(url, true, false);
    co_await paneReady(pane, url);
    // Raising is a request: a compositor may refuse it.
    if (QWindow *window = CoworkFront::window())
        platform::activateForRequest(window, QString(), QString());
    if (!pane)
        co_return std::unexpected(failure(QStringLiteral("Wrenfold has no window open.")));
    QCoro::Task<> running = FolderRulesService::shared().runPass(pane, true);
    co_await std::move(running);

    CoworkValue::Object answer;
    answer.insert(QStringLiteral("folder"), *folder);
    const std::optional<FolderRulesService::Pass> &pending = FolderRulesService::shared().pendingPass();
    answer.insert(QStringLiteral("waiting_for_person"), pending.has_value());
    if (pending) {
        answer.insert(QStringLiteral("items"), qint64(pending->itemCount()));
        answer.insert(QStringLiteral("note"), QStringLiteral("Wrenfold is showing the person a preview. Nothing has changed yet; they confirm or cancel it."));
    } else {
        answer.insert(QStringLiteral("note"), QStringLiteral("No rule has anything to do there right now."));
    }
    co_return CoworkValue(std::move(answer));
}

QCoro::Task<CoworkResult> createRule(CoworkArguments arguments, CoworkCall call)
{
    CoworkExpected<QString> folder = co_await CoworkPaths::folderArgument(arguments, QStringLiteral("folder"));
    if (!folder)
        co_return std::unexpected(folder.error());
    const QUrl url = platform::fileUrl(*folder);
    if (!FolderRulesService::isLocalRulesFolder(url))
        co_return std::unexpected(failure(Rules::nameOf(*folder) + QStringLiteral(" cannot have rules.")));
    const CoworkExpected<CoworkTarget> home = ruleFolderTarget(*folder);
    if (!home)
        co_return std::unexpected(home.error());

    const CoworkValue conditionsValue = arguments.value(QStringLiteral("conditions"));
    if (!conditionsValue.isArray() || conditionsValue.array().isEmpty())
        co_return std::unexpected(failure(QStringLiteral("A rule needs at least one condition.")));
    QList<Condition> conditions;
    for (const CoworkValue &element : conditionsValue.array()) {
        const CoworkExpected<Condition> condition = ruleCondition(element);
        if (!condition)
            co_return std::unexpected(condition.error());
        conditions.append(*condition);
    }
    const CoworkValue actionValue = arguments.value(QStringLiteral("action"));
    if (!actionValue.isObject())
        co_return std::unexpected(failure(QStringLiteral("Say what the rule does, in action.")));
    CoworkExpected<ParsedAction> action = co_await ruleAction(actionValue.object(), *folder);
    if (!action)
        co_return std::unexpected(action.error());

    const std::optional<QByteArray> bookmark = fileBookmark::make(platform::canonicalPath(*folder));
    if (!bookmark)
        co_return std::unexpected(failure(QStringLiteral("Wrenfold could not read ") + Rules::nameOf(*folder) + QStringLiteral(".")));
    FolderRule rule(url, conditions, action->action);
    rule.folderBookmark = *bookmark;
    rule.scope = FolderRule::Scope::of(CoworkPaths::boolArgument(arguments, QStringLiteral("include_subfolders")).value_or(false)
                                           ? FolderRule::Scope::Type::includingSubfolders
                                           : FolderRule::Scope::Type::folder);

    if (const std::optional<FolderRule> existing = FolderRulesService::shared().equivalentRule(rule)) {
        co_return CoworkValue(CoworkValue::Object{
            {QStringLiteral("id"), existing->id}, {QStringLiteral("rule"), existing->headline()}, {QStringLiteral("created"), false}});
    }

    // A rule that writes into a sensitive place runs later without the assistant: the person
    // allows it now.
    QList<std::pair<QString, std::optional<CoworkPlaceKind>>> writes{{home->realFolder, home->sensitive}};
    if (action->destination)
        writes.append({action->destination->realFolder, action->destination->sensitive});
    if (home->sensitive || (action->destination && action->destination->sensitive)) {
        const QString sentence = action->destination
                                     ? CoworkRuleTexts::tr("Add a rule that sends files from “%1” to “%2”?")
                                           .arg(platform::isolatedName(Rules::nameOf(*folder)), platform::isolatedName(Rules::nameOf(action->destination->folder)))
                                     : CoworkRuleTexts::tr("Add a rule to “%1”?").arg(platform::isolatedName(Rules::nameOf(*folder)));
        CoworkChange change = Rules::change(sentence, {*folder}, writes);
        change.tool = QStringLiteral("create_rule");
        QCoro::Task<CoworkExpected<void>> asking = CoworkApproval::approveChange(change, call);
        const CoworkExpected<void> allowed = co_await std::move(asking);
        if (!allowed)
            co_return std::unexpected(allowed.error());
    }
    FolderRulesService::shared().add(rule);
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("id"), rule.id},
                                              {QStringLiteral("rule"), rule.headline()},
                                              {QStringLiteral("created"), true},
                                              {QStringLiteral("note"), QStringLiteral("It asks the person with a preview the first time it applies.")}});
}

QCoro::Task<CoworkResult> setRuleEnabled(CoworkArguments arguments, CoworkCall)
{
    const std::optional<QString> id = CoworkPaths::stringArgument(arguments, QStringLiteral("id"));
    if (!id || !FolderRulesService::shared().rule(*id))
        co_return std::unexpected(failure(QStringLiteral("There is no rule with that id; list_rules has them.")));
    const std::optional<bool> enabled = CoworkPaths::boolArgument(arguments, QStringLiteral("enabled"));
    if (!enabled)
        co_return std::unexpected(failure(QStringLiteral("Say enabled true or false.")));
    FolderRulesService::shared().setRule(*id, *enabled);
    const std::optional<FolderRule> after = FolderRulesService::shared().rule(*id);
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("id"), *id}, {QStringLiteral("enabled"), after ? after->enabled : *enabled}});
}

} // namespace

void installCoworkRuleTools()
{
    CoworkTools::install(QStringLiteral("list_rules"), listRules);
    CoworkTools::install(QStringLiteral("preview_rules"), previewRules);
    CoworkTools::install(QStringLiteral("run_rules"), runRules);
    CoworkTools::install(QStringLiteral("create_rule"), createRule);
    CoworkTools::install(QStringLiteral("set_rule_enabled"), setRuleEnabled);
}

} // namespace wf
