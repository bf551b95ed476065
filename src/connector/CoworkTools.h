#pragma once

#include "activity/ActivityContext.h"
#include "connector/CoworkPeer.h"
#include "connector/CoworkRecords.h"
#include "connector/CoworkValue.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <any>
#include <expected>
#include <functional>
#include <optional>
#include <span>

namespace wf {

namespace platform {
struct PosixError;
}

/// A tool's failure: one sentence for the assistant, sent as the reply's error.
struct CoworkError {
    QString message;

    /// A failure of the system (a file that cannot be read), in the system's own words.
    static CoworkError from(const platform::PosixError &error);

    friend bool operator==(const CoworkError &, const CoworkError &) = default;
};

template<typename T>
using CoworkExpected = std::expected<T, CoworkError>;
/// What a tool answers: its result, or its failure.
using CoworkResult = CoworkExpected<CoworkValue>;

/// Who asked for one tool run.
struct CoworkCall {
    /// The connection's session label: one run of the peer program.
    std::optional<QString> session;
    CoworkPeer::Identity peer;
    /// What the activity history reads while the tool works: the assistant with the session,
    /// and the run's group. The run hands it to the handler; a handler that waits opens an
    /// ActivityContext::Scope with it after each wait, before it calls into the app again.
    ActivityContext activity;
    /// The connection the request came on (a QLocalSocket); a window asking about the change
    /// goes when it closes. None for a run without one (tests).
    QPointer<QObject> connection;
};

/// The kinds of places where a change could make the computer run something, or hand
/// someone the person's keys; a change that touches one is always asked about.
enum class CoworkPlaceKind { startup, shell, keys, opening, wrenfold, assistant };

struct CoworkSensitivePlace {
    QString path;
    CoworkPlaceKind kind = CoworkPlaceKind::startup;
    friend bool operator==(const CoworkSensitivePlace &, const CoworkSensitivePlace &) = default;
};

/// The change a changing tool is about to make, described before anything is touched, for the
/// person to allow.
struct CoworkChange {
    QString tool;
    /// What the person reads ("Move 3 items to “Documents”?").
    QString sentence;
    QStringList items;  ///< the items it touches, as the assistant named them
    QStringList writes; ///< the places it writes (the items' real locations, a destination)
    QList<CoworkSensitivePlace> sensitive; ///< those of them that are sensitive places
    /// What the tool's prepare step worked out for its perform step (resolved paths, the
    /// destination), so that nothing is read twice.
    std::any prepared;
    /// The prepare step's checks run again as the question's turn comes, when a change may have
    /// been made since they ran: nothing, or why the change can no longer be made. May be empty.
    std::function<QCoro::Task<CoworkExpected<void>>()> checkAgain;
};

/// The families the tools belong to; each installs its handlers at start.
enum class CoworkFamily { view, file, workspace, rule, server, link };

/// One tool of the catalogue.
struct CoworkToolSpec {
    const char *name;
    CoworkFamily family;
    /// A tool that changes files or sends them away: it runs in two steps, and only after the
    /// person allows its change.
    bool changes;
};

/// The executor of the assistant's tools: one request in, one response out.
///
/// Handlers are installed, not included: the families above this floor install theirs at
/// start (and tests install scripted ones). GUI thread only.
class CoworkTools
{
public:
    using Handler = std::function<QCoro::Task<CoworkResult>(CoworkArguments arguments, CoworkCall call)>;
    using Prepare = std::function<QCoro::Task<CoworkExpected<CoworkChange>>(CoworkArguments arguments, CoworkCall call)>;
    using Perform = std::function<QCoro::Task<CoworkResult>(CoworkChange change, CoworkCall call)>;

    /// The 46 tools, in the catalogue's order.
    static std::span<const CoworkToolSpec> table();
    /// The tool of that exact name (letter case counts), or nullptr.
    static const CoworkToolSpec *spec(const QString &name);

    /// Installs the handler of a tool that changes nothing; false (and nothing installed) for
    /// a name not in the table or a changing tool.
    static bool install(const QString &name, Handler handler);
    /// Installs the two steps of a changing tool; false for any other name.
    static bool install(const QString &name, Prepare prepare, Perform perform);
    /// Forgets every handler (tests).
    static void uninstallAllForTesting();

    /// Runs one request as the assistant of `call`, inside one activity grouping, and answers
    /// it. Never fails: every failure becomes a failure response with the request's id.
    static QCoro::Task<CoworkResponse> run(CoworkRequest request, CoworkCall call);

    /// Finds the tool and runs it; a changing tool's perform step runs only after
    /// CoworkApproval::approveChange() says yes.
    static QCoro::Task<CoworkResult> dispatch(QString tool, CoworkArguments arguments, CoworkCall call);
};

} // namespace wf
