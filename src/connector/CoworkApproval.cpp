#include "connector/CoworkApproval.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/SafeNames.h"
#include "platform/TimeSource.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPromise>
#include <QtNetwork/QLocalSocket>

namespace wf {

namespace {

WF_DEFINE_LOG(lcCowork, "cowork")

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("CoworkApproval", text, comment, n);
}

CoworkApproval::Presenter &presenter()
{
    static CoworkApproval::Presenter instance;
    return instance;
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

/// A path as the person knows it: the home folder as "~".
QString shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

/// A launcher's name for the person: it comes from the program's environment.
QString launcherName(const CoworkPeer::Identity &identity, const QString &unknown)
{
    return identity.launcher ? platform::isolatedName(*identity.launcher) : unknown;
}

QString dangerText(const CoworkSensitivePlace &place)
{
    const QString path = platform::isolatedName(shownPath(place.path));
    switch (place.kind) {
    case CoworkPlaceKind::startup:
        return tr("\u201C%1\u201D is among the programs your desktop starts by itself. What is put there runs every time you log in.").arg(path);
    case CoworkPlaceKind::shell:
        return tr("\u201C%1\u201D is a shell start-up file. What is written there runs every time a terminal opens.").arg(path);
    case CoworkPlaceKind::keys:
        return tr("\u201C%1\u201D holds your keys and decides who may log in to this computer.").arg(path);
    case CoworkPlaceKind::opening:
        return tr("\u201C%1\u201D decides which program runs when you open a file or type a command.").arg(path);
    case CoworkPlaceKind::wrenfold:
        return tr("\u201C%1\u201D holds Wrenfold\u2019s own settings.").arg(path);
    case CoworkPlaceKind::assistant:
        return tr("\u201C%1\u201D decides which programs Claude may start.").arg(path);
    }
    return path;
}

/// Tools that send files off the computer are asked about every time.
bool alwaysAsked(const QString &tool)
{
    return tool == u"upload" || tool == u"create_shared_link";
}

/// One answer from a window, the first of: the person, the deadline, the connection closing.
struct OneAnswer {
    QPromise<std::optional<CoworkPromptAnswer>> promise;
    bool done = false;
    void settle(std::optional<CoworkPromptAnswer> answer)
    {
        if (done)
            return;
        done = true;
        promise.addResult(answer);
        promise.finish();
    }
};

} // namespace

/// Shows one window of a change or a tool's own question and waits for the first of the
/// person's answer, the deadline (nothing) and the connection closing (no). GUI thread, with a
/// presenter installed.
QCoro::Task<std::optional<CoworkPromptAnswer>> CoworkApproval::presented(CoworkPrompt prompt, CoworkCall call)
{
    auto answer = std::make_shared<OneAnswer>();
    answer->promise.start();
    std::unique_ptr<platform::Timer> deadline = shared().timeSource()->makeTimer();
    deadline->start(kWait, [answer] { answer->settle(std::nullopt); });
    QPointer<QObject> window = presenter()(prompt, [answer](CoworkPromptAnswer given) { answer->settle(given); });
    // A connection that closes takes its window with it.
    QMetaObject::Connection closing;
    if (auto *socket = qobject_cast<QLocalSocket *>(call.connection.data()))
        closing = QObject::connect(socket, &QLocalSocket::disconnected, socket, [answer] { answer->settle(CoworkPromptAnswer{}); });
    QFuture<std::optional<CoworkPromptAnswer>> answered = answer->promise.future();
    const std::optional<CoworkPromptAnswer> result = co_await answered;
    QObject::disconnect(closing);
    // Resumed from the event loop, never from inside the window's own handler.
    delete window.data();
    co_return result;
}

CoworkApproval &CoworkApproval::shared()
{
    static CoworkApproval *instance = new CoworkApproval;
    return *instance;
}

void CoworkApproval::setPresenter(Presenter value)
{
    presenter() = std::move(value);
}

bool CoworkApproval::hasPresenter()
{
    return bool(presenter());
}

void CoworkApproval::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    m_time = std::move(time);
}

std::shared_ptr<platform::TimeSource> CoworkApproval::timeSource() const
{
    return m_time ? m_time : platform::TimeSource::system();
}

QString CoworkApproval::key(const CoworkPeer::Identity &identity)
{
    return identity.path + u'|' + identity.launcher.value_or(QString());
}

CoworkPrompt CoworkApproval::prompt(const CoworkPeer::Identity &identity, pid_t pid)
{
    CoworkPrompt prompt;
    //: The approval window's title; %1 is the application that started the program
    prompt.title = identity.launcher ? tr("Let %1 use Wrenfold?").arg(platform::isolatedName(*identity.launcher))
                                     : tr("Let an unknown program use Wrenfold?");
    prompt.subtitle = tr("It can open and read folders, and move, copy, rename, tag or trash files.");
    prompt.warning = tr("Nothing is deleted for good, and what it changes can be undone from the Edit menu.");
    prompt.note = tr("Asked again next time you open Wrenfold.");
    prompt.detail = tr("%1, process %2").arg(platform::isolatedName(lastComponent(identity.path))).arg(pid);
    prompt.waitingText = tr("%1 is waiting for your answer in Wrenfold").arg(launcherName(identity, tr("A program")));
    return prompt;
}

QString CoworkApproval::declinedText(const CoworkPeer::Identity &identity)
{
    return tr("The person at the computer did not allow %1 to use Wrenfold.").arg(identity.launcher.value_or(tr("an unknown program")));
}

QString CoworkApproval::changeDeclinedText()
{
    return tr("The person at the computer did not allow that, so nothing was changed.");
}

QString CoworkApproval::changeUnansweredText()
{
    return tr("The person at the computer did not answer within 2 minutes, so nothing was changed.");
}

void CoworkApproval::request(const CoworkPeer::Identity &identity, pid_t pid, std::function<void(bool)> completion)
{
    const QString k = key(identity);
    if (const auto known = m_answered.constFind(k); known != m_answered.cend()) {
        completion(*known);
        return;
    }
    if (auto waiting = m_pending.find(k); waiting != m_pending.end()) {
        waiting->second.completions.append(std::move(completion));
        return;
    }
    if (!presenter()) {
        // Nobody can be asked here: no, and nothing remembered.
        completion(false);
        return;
    }
    Pending &pending = m_pending[k];
    pending.completions.append(std::move(completion));
    const CoworkPrompt shown = prompt(identity, pid);
    QObject *window = presenter()(shown, [this, k](CoworkPromptAnswer answer) { finish(k, answer.allowed); });
    if (auto still = m_pending.find(k); still != m_pending.end())
        still->second.window = window;
    else if (window)
        window->deleteLater(); // answered inside the presenter
}

void CoworkApproval::finish(const QString &k, bool answer)
{
    auto found = m_pending.find(k);
    if (found == m_pending.end())
        return;
    m_answered.insert(k, answer);
    const QList<std::function<void(bool)>> completions = std::move(found->second.completions);
    QPointer<QObject> window = found->second.window;
    m_pending.erase(found);
    if (window)
        window->deleteLater();
    qCInfo(lcCowork).noquote() << QStringLiteral("approval for %1: %2").arg(lastComponent(k.left(k.indexOf(u'|')))).arg(int(answer));
    for (const auto &completion : completions)
        completion(answer);
}

QCoro::Task<bool> CoworkApproval::ask(CoworkPeer::Identity identity, pid_t pid)
{
    auto answer = std::make_shared<OneAnswer>();
    answer->promise.start();
    std::unique_ptr<platform::Timer> deadline = timeSource()->makeTimer();
    deadline->start(kWait, [answer] { answer->settle(std::nullopt); });
    request(identity, pid, [answer](bool allowed) { answer->settle(CoworkPromptAnswer{allowed, false}); });
    QFuture<std::optional<CoworkPromptAnswer>> answered = answer->promise.future();
    const std::optional<CoworkPromptAnswer> result = co_await answered;
    co_return result && result->allowed;
}

void CoworkApproval::forgetAnswers()
{
    m_answered.clear();
}

void CoworkApproval::refuseWaiting()
{
    while (!m_pending.empty()) {
        auto first = m_pending.begin();
        const QString k = first->first;
        const QList<std::function<void(bool)>> completions = std::move(first->second.completions);
        // Not from inside a window's own handler: it can go at once.
        delete first->second.window.data();
        m_pending.erase(first);
        for (const auto &completion : completions)
            completion(false);
    }
}

QStringList CoworkApproval::allowedTools()
{
    QStringList tools;
    for (const QVariant &value : platform::DefaultsStore::shared().arrayValue(QString::fromLatin1(kAllowedToolsKey)).value_or(QVariantList())) {
        if (value.typeId() == QMetaType::QString)
            tools << value.toString();
    }
    return tools;
}

QString CoworkApproval::toolTitle(const QString &tool)
{
    // The titles wrenfold-mcp's catalogue gives these tools, so that the person reads the
    // same name the assistant does (a test holds the two together).
    static const QHash<QString, const char *> titles{
        {QStringLiteral("move"), QT_TRANSLATE_NOOP("CoworkApproval", "Move files")},
        {QStringLiteral("copy"), QT_TRANSLATE_NOOP("CoworkApproval", "Copy files")},
        {QStringLiteral("rename"), QT_TRANSLATE_NOOP("CoworkApproval", "Rename")},
        {QStringLiteral("create_folder"), QT_TRANSLATE_NOOP("CoworkApproval", "New folder")},
        {QStringLiteral("duplicate"), QT_TRANSLATE_NOOP("CoworkApproval", "Duplicate")},
        {QStringLiteral("set_tags"), QT_TRANSLATE_NOOP("CoworkApproval", "Tag files")},
        {QStringLiteral("compress"), QT_TRANSLATE_NOOP("CoworkApproval", "Compress")},
        {QStringLiteral("extract"), QT_TRANSLATE_NOOP("CoworkApproval", "Extract an archive")},
        {QStringLiteral("undo"), QT_TRANSLATE_NOOP("CoworkApproval", "Undo")},
        {QStringLiteral("trash"), QT_TRANSLATE_NOOP("CoworkApproval", "Move to Trash")},
        {QStringLiteral("create_file"), QT_TRANSLATE_NOOP("CoworkApproval", "New text file")},
        {QStringLiteral("create_shared_link"), QT_TRANSLATE_NOOP("CoworkApproval", "Share files as a link")},
        {QStringLiteral("upload"), QT_TRANSLATE_NOOP("CoworkApproval", "Upload to a server")},
        {QStringLiteral("download"), QT_TRANSLATE_NOOP("CoworkApproval", "Download from a server")},
        {QStringLiteral("create_server_folder"), QT_TRANSLATE_NOOP("CoworkApproval", "New folder on a server")},
        {QStringLiteral("rename_on_server"), QT_TRANSLATE_NOOP("CoworkApproval", "Rename on a server")},
    };
    const auto found = titles.constFind(tool);
    return found == titles.cend() ? tool : tr(*found);
}

QCoro::Task<bool> CoworkApproval::confirm(CoworkPrompt prompt, CoworkCall call)
{
    if (!presenter())
        co_return false;
    prompt.dontAskAgain.reset();
    QCoro::Task<std::optional<CoworkPromptAnswer>> asking = presented(std::move(prompt), std::move(call));
    const std::optional<CoworkPromptAnswer> result = co_await asking;
    co_return result && result->allowed;
}

CoworkApproval::Turn::~Turn()
{
    shared().passTurn();
}

QCoro::Task<std::shared_ptr<CoworkApproval::Turn>> CoworkApproval::takeTurn(bool *waited)
{
    *waited = m_turnHeld;
    if (m_turnHeld) {
        // The one before hands the turn over as it lets go: nobody arriving meanwhile takes it.
        auto handed = std::make_shared<QPromise<void>>();
        handed->start();
        m_turnWaiters.push_back([handed] { handed->finish(); });
        QFuture<void> handing = handed->future();
        co_await handing;
    }
    m_turnHeld = true;
    co_return std::make_shared<Turn>();
}

quint64 CoworkApproval::turnsEnded()
{
    return shared().m_turnsEnded;
}

void CoworkApproval::passTurn()
{
    ++m_turnsEnded;
    if (m_turnWaiters.empty()) {
        m_turnHeld = false;
        return;
    }
    const std::function<void()> next = std::move(m_turnWaiters.front());
    m_turnWaiters.pop_front();
    next();
}

QCoro::Task<CoworkExpected<void>> CoworkApproval::approveChange(CoworkChange change, CoworkCall call, std::shared_ptr<Turn> *turn)
{
    const bool sensitive = !change.sensitive.isEmpty();
    const auto allowedWithoutAsking = [&change, sensitive] {
        return !sensitive && !alwaysAsked(change.tool) && allowedTools().contains(change.tool);
    };
    if (allowedWithoutAsking())
        co_return CoworkExpected<void>{};
    if (!presenter())
        co_return std::unexpected(CoworkError{changeDeclinedText()});

    const bool hadConnection = !call.connection.isNull();
    bool waited = false;
    QCoro::Task<std::shared_ptr<Turn>> taking = shared().takeTurn(&waited);
    std::shared_ptr<Turn> held = co_await taking;
    if (waited) {
        // While the questions before this one were answered, the person may have allowed the
        // tool, or the assistant may have gone.
        const auto *socket = qobject_cast<const QLocalSocket *>(call.connection.data());
        if (hadConnection && (call.connection.isNull() || (socket && socket->state() != QLocalSocket::ConnectedState)))
            co_return std::unexpected(CoworkError{changeDeclinedText()});
        if (allowedWithoutAsking()) {
            if (turn)
                *turn = std::move(held);
            co_return CoworkExpected<void>{};
        }
    }
    // A change made in a turn since this one's checks ran (a name taken, an item moved) fails
    // it here, before any window.
    if (change.checkAgain) {
        QCoro::Task<CoworkExpected<void>> checking = change.checkAgain();
        const CoworkExpected<void> still = co_await std::move(checking);
        if (!still)
            co_return std::unexpected(still.error());
    }
    if (!presenter())
        co_return std::unexpected(CoworkError{changeDeclinedText()});

    CoworkPrompt prompt;
    prompt.title = change.sentence;
    prompt.subtitle = tr("Asked by %1.").arg(launcherName(call.peer, tr("an unknown program")));
    constexpr qsizetype kShownItems = 6;
    for (const QString &item : change.items.mid(0, kShownItems))
        prompt.items << platform::isolatedName(item);
    if (change.items.size() > kShownItems)
        prompt.items << tr("and %n more", nullptr, int(change.items.size() - kShownItems));
    for (const CoworkSensitivePlace &place : change.sensitive)
        prompt.dangers << dangerText(place);
    if (!sensitive && !alwaysAsked(change.tool))
        prompt.dontAskAgain = tr("Don\u2019t ask again for \u201C%1\u201D").arg(platform::isolatedName(toolTitle(change.tool)));
    prompt.detail = tr("%1, %2").arg(platform::isolatedName(lastComponent(call.peer.path)), platform::isolatedName(change.tool));
    prompt.waitingText = tr("%1 is waiting for your answer in Wrenfold").arg(launcherName(call.peer, tr("A program")));

    QCoro::Task<std::optional<CoworkPromptAnswer>> asking = presented(prompt, call);
    const std::optional<CoworkPromptAnswer> result = co_await asking;
    if (!result)
        co_return std::unexpected(CoworkError{changeUnansweredText()});
    if (!result->allowed)
        co_return std::unexpected(CoworkError{changeDeclinedText()});
    if (result->dontAskAgain && prompt.dontAskAgain) {
        QStringList tools = allowedTools();
        if (!tools.contains(change.tool)) {
            tools << change.tool;
            QVariantList stored;
            for (const QString &tool : std::as_const(tools))
                stored << tool;
            platform::DefaultsStore::shared().set(QString::fromLatin1(kAllowedToolsKey), stored);
        }
    }
    if (turn)
        *turn = std::move(held);
    co_return CoworkExpected<void>{};
}

} // namespace wf
