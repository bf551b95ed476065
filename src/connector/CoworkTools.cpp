#include "connector/CoworkTools.h"

#include "activity/ActivityLog.h"
#include "connector/CoworkApproval.h"
#include "platform/Log.h"
#include "platform/PosixError.h"
#include "platform/SafeNames.h"

#include <QtCore/QHash>

#include <array>
#include <exception>

namespace wf {

WF_DEFINE_LOG(lcCowork, "cowork")

namespace {

using F = CoworkFamily;

constexpr auto kTools = std::to_array<CoworkToolSpec>({
    {"get_current_view", F::view, false},
    {"list_folder", F::view, false},
    {"get_info", F::view, false},
    {"list_workspaces", F::workspace, false},
    {"list_shelf", F::view, false},
    {"list_favorites", F::view, false},
    {"open_folder", F::view, false},
    {"reveal", F::view, false},
    {"select", F::view, false},
    {"set_view", F::view, false},
    {"open_workspace", F::workspace, false},
    {"create_workspace", F::workspace, false},
    {"update_workspace", F::workspace, false},
    {"move", F::file, true},
    {"copy", F::file, true},
    {"rename", F::file, true},
    {"create_folder", F::file, true},
    {"duplicate", F::file, true},
    {"set_tags", F::file, true},
    {"compress", F::file, true},
    {"extract", F::file, true},
    {"add_to_shelf", F::view, false},
    {"clear_shelf", F::view, false},
    {"add_favorite", F::view, false},
    {"undo", F::file, true},
    {"create_file", F::file, true},
    {"list_shared_links", F::link, false},
    {"get_shared_link", F::link, false},
    {"create_shared_link", F::link, true},
    {"list_clouds", F::view, false},
    {"download_from_cloud", F::view, false},
    {"remove_cloud_download", F::view, false},
    {"list_rules", F::rule, false},
    {"preview_rules", F::rule, false},
    {"run_rules", F::rule, false},
    {"create_rule", F::rule, false},
    {"set_rule_enabled", F::rule, false},
    {"list_servers", F::server, false},
    {"connect_server", F::server, false},
    {"list_server_folder", F::server, false},
    {"upload", F::server, true},
    {"download", F::server, true},
    {"create_server_folder", F::server, true},
    {"rename_on_server", F::server, true},
    {"delete_on_server", F::server, false},
    {"trash", F::file, true},
});
static_assert(kTools.size() == 46);

struct Installed {
    CoworkTools::Handler handler;
    CoworkTools::Prepare prepare;
    CoworkTools::Perform perform;
};

QHash<QString, Installed> &installed()
{
    static QHash<QString, Installed> handlers;
    return handlers;
}

CoworkError failure(const char *text) { return CoworkError{QString::fromUtf8(text)}; }

/// A change's prepare step run again, for its checks only, when a turn ended since
/// `turnsBefore` (a change may have been made meanwhile): nothing, or why it fails now.
QCoro::Task<CoworkExpected<void>> preparedAgain(CoworkTools::Prepare prepare, CoworkArguments arguments, CoworkCall call, quint64 turnsBefore)
{
    if (CoworkApproval::turnsEnded() == turnsBefore)
        co_return CoworkExpected<void>{};
    QCoro::Task<CoworkExpected<CoworkChange>> preparing =
        ActivityContext::startedIn(call.activity, [&] { return prepare(std::move(arguments), call); });
    CoworkExpected<CoworkChange> change = co_await std::move(preparing);
    if (!change)
        co_return std::unexpected(std::move(change.error()));
    co_return CoworkExpected<void>{};
}

/// The body of one run's grouping: the dispatch, its answer put where the run reads it.
QCoro::Task<> dispatchInto(QString tool, CoworkArguments arguments, CoworkCall call, std::optional<CoworkResult> *out)
{
    // The grouping has made the run's context current, group included: the handlers get it.
    call.activity = ActivityContext::current();
    QCoro::Task<CoworkResult> dispatching = CoworkTools::dispatch(std::move(tool), std::move(arguments), std::move(call));
    CoworkResult result = co_await dispatching;
    *out = std::move(result);
}

} // namespace

CoworkError CoworkError::from(const platform::PosixError &error) { return CoworkError{error.description}; }

std::span<const CoworkToolSpec> CoworkTools::table() { return kTools; }

const CoworkToolSpec *CoworkTools::spec(const QString &name)
{
    for (const CoworkToolSpec &tool : kTools) {
        if (name == QLatin1StringView(tool.name))
            return &tool;
    }
    return nullptr;
}

bool CoworkTools::install(const QString &name, Handler handler)
{
    const CoworkToolSpec *tool = spec(name);
    if (!tool || tool->changes || !handler) {
        qCWarning(lcCowork, "refused a handler for %s", qUtf8Printable(name));
        return false;
    }
    installed().insert(name, Installed{std::move(handler), {}, {}});
    return true;
}

bool CoworkTools::install(const QString &name, Prepare prepare, Perform perform)
{
    const CoworkToolSpec *tool = spec(name);
    if (!tool || !tool->changes || !prepare || !perform) {
        qCWarning(lcCowork, "refused the steps of %s", qUtf8Printable(name));
        return false;
    }
    installed().insert(name, Installed{{}, std::move(prepare), std::move(perform)});
    return true;
}

void CoworkTools::uninstallAllForTesting() { installed().clear(); }

QCoro::Task<CoworkResponse> CoworkTools::run(CoworkRequest request, CoworkCall call)
{
    // The actor and the group travel in a context of this run's own, never in a global, so
    // that runs of two connections waiting in turns keep their records apart.
    ActivityContext context = ActivityContext::current();
    context.actor = ActivityActor::claude(call.session);
    std::optional<CoworkResult> result;
    std::optional<QCoro::Task<>> grouped;
    {
        const ActivityContext::Scope scope(context);
        grouped.emplace(ActivityLog::grouping([tool = request.tool, arguments = request.arguments, call, &result]() {
            return dispatchInto(tool, arguments, call, &result);
        }));
    }
    try {
        co_await std::move(*grouped);
    } catch (const std::exception &thrown) {
        qCWarning(lcCowork, "%s failed: %s", qUtf8Printable(request.tool), thrown.what());
        result = std::unexpected(CoworkError{QString::fromUtf8(thrown.what())});
    } catch (...) {
        qCWarning(lcCowork, "%s failed", qUtf8Printable(request.tool));
        result = std::unexpected(failure("Wrenfold could not finish that."));
    }
    if (!result)
        result = std::unexpected(failure("Wrenfold could not finish that."));
    if (*result)
        co_return CoworkResponse::success(request.id, std::move(**result));
    co_return CoworkResponse::failure(request.id, result->error().message);
}

QCoro::Task<CoworkResult> CoworkTools::dispatch(QString tool, CoworkArguments arguments, CoworkCall call)
{
    const CoworkToolSpec *found = spec(tool);
    if (!found)
        co_return std::unexpected(CoworkError{QStringLiteral("Wrenfold has no tool called %1.").arg(platform::escapedText(tool))});
    const auto entry = installed().constFind(tool);
    if (entry == installed().cend())
        co_return std::unexpected(failure("Wrenfold cannot do that yet."));
    // Copies: a handler may be replaced while this run waits.
    const Installed handlers = entry.value();
    const ActivityContext context = call.activity;

    if (!found->changes) {
        QCoro::Task<CoworkResult> handling =
            ActivityContext::startedIn(context, [&] { return handlers.handler(std::move(arguments), call); });
        CoworkResult result = co_await handling;
        co_return result;
    }

    // Nothing of a change is touched before the person's answer: prepare only reads and
    // describes, and perform runs only after a yes.
    const quint64 turnsBefore = CoworkApproval::turnsEnded();
    QCoro::Task<CoworkExpected<CoworkChange>> preparing =
        ActivityContext::startedIn(context, [&] { return handlers.prepare(arguments, call); });
    CoworkExpected<CoworkChange> change = co_await preparing;
    if (!change)
        co_return std::unexpected(std::move(change.error()));
    change->tool = tool;
    change->checkAgain = [prepare = handlers.prepare, arguments, call, turnsBefore] {
        return preparedAgain(prepare, arguments, call, turnsBefore);
    };
    // Held until the change is made, so that the next question is checked against its result.
    std::shared_ptr<CoworkApproval::Turn> turn;
    QCoro::Task<CoworkExpected<void>> approving =
        ActivityContext::startedIn(context, [&] { return CoworkApproval::approveChange(*change, call, &turn); });
    const CoworkExpected<void> approved = co_await approving;
    if (!approved)
        co_return std::unexpected(approved.error());
    change->checkAgain = {};
    QCoro::Task<CoworkResult> performing =
        ActivityContext::startedIn(context, [&] { return handlers.perform(std::move(*change), call); });
    CoworkResult result = co_await performing;
    co_return result;
}

} // namespace wf
