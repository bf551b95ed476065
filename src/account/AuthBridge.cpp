#include "account/AuthBridge.h"

#include "account/DeviceIdentity.h"
#include "account/MakerServices.h"
#include "account/ServiceRequest.h"
#include "account/SystemInfo.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/SettledFuture.h"
#include "platform/UrlOpener.h"
#include "settings/Language.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QSysInfo>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QNetworkAccessManager>

#include <QCoro/QCoroDBusPendingCall>

namespace wf {
namespace {

using account::ServiceAnswer;
using account::ServiceRequest;
using Header = QPair<QByteArray, QByteArray>;

const Header kJSON{"Content-Type", "application/json"};
const Header kClientApp{"X-Wrenfold-Client", "app"};

// A request to the API host. Built here rather than in braces inside the coroutines: GCC 12
// fails on a string literal braced into a coroutine's temporary.
ServiceRequest apiRequest(const char *verb, const char *path, QList<Header> headers, std::optional<QByteArray> body = std::nullopt)
{
    return ServiceRequest(verb, MakerServices::url(MakerServices::Role::api, QLatin1String(path)), std::move(headers), std::move(body));
}

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> jsonObject(const QByteArray &body, QString *problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        *problem = error.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        *problem = QCoreApplication::translate("AuthBridge", "the answer is not a JSON object", "Why a sign-in answer could not be read");
        return std::nullopt;
    }
    return document.object();
}

QString missingMembers()
{
    return QCoreApplication::translate("AuthBridge", "a required member is missing or of the wrong type", "Why a sign-in answer could not be read");
}

// The outcome of a request that is neither a transfer failure nor a non-HTTP answer.
AuthError transportError(const ServiceAnswer &answer)
{
    if (answer.failure)
        return AuthError::networkError(*answer.failure);
    return AuthError::unexpectedResponse(answer.status.value_or(-1));
}

QString encodedQueryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Spaces and tabs, the ends a shown name is trimmed of.
bool isBlank(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

} // namespace

AuthBridge &AuthBridge::shared()
{
    static AuthBridge *bridge = new AuthBridge(AuthClient::shared());
    return *bridge;
}

AuthBridge::AuthBridge(AuthClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_network(new QNetworkAccessManager(this))
{
    // Signed in once the store has loaded a session; the load is someone else's to start.
    connect(&m_client, &AuthClient::sessionChanged, this, [this] {
        if (m_state.kind == SignInState::Kind::signedOut && m_client.isSignedIn())
            setState(SignInState::signedIn(m_client.currentSession()->user));
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
            if (applicationState == Qt::ApplicationActive)
                noteActivation();
        });
}

AuthBridge::~AuthBridge()
{
    // Callers still waiting for a refresh hear that there is no bridge any more.
    if (const std::shared_ptr<QPromise<std::expected<void, AuthError>>> refresh = std::exchange(m_refresh, nullptr)) {
        refresh->addResult(std::unexpected(AuthError::of(AuthError::Kind::noSession)));
        refresh->finish();
    }
}

void AuthBridge::setState(SignInState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QList<QPair<QByteArray, QByteArray>> AuthBridge::bearer() const
{
    if (!m_client.currentSession())
        return {};
    return {{"Authorization", "Bearer " + m_client.currentSession()->accessToken.toUtf8()}};
}

// Sign-in in the browser

QUrl AuthBridge::signInURL(const QString &state, bool signUp)
{
    QUrl page = MakerServices::url(MakerServices::Role::account, signUp ? QStringLiteral("/auth/signup") : QStringLiteral("/auth/login"));
    if (page.isEmpty())
        return {};
    QUrlQuery query;
    // Encoded here: a value's own "%", "&" or "+" must reach the page as it is.
    query.addQueryItem(QStringLiteral("callback"), encodedQueryValue(QLatin1String(kAppURLScheme) + QStringLiteral("://auth/callback?state=") + state));
    page.setQuery(query);
    return page;
}

void AuthBridge::beginBrowserSignIn(bool signUp)
{
    const QString nonce = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_pendingNonce = nonce;
    setState(SignInState::signingIn());
    const QUrl page = signInURL(nonce, signUp);
    platform::UrlOpener::openThen(page, this, [this, nonce, page](bool opened) {
        if (opened || m_pendingNonce != nonce)
            return;
        // No browser came up: the person would wait for a page that never shows.
        m_pendingNonce.reset();
        if (m_state.kind == SignInState::Kind::signingIn)
            setState(SignInState::signedOut());
        platform::Alert alert;
        alert.style = platform::Alert::Style::Warning;
        //: Alert when signing in could not open a web browser
        alert.title = tr("Wrenfold couldn’t open your web browser.");
        //: Alert when signing in could not open a web browser; %1 is the sign-in page's address
        alert.message = tr("To sign in, open this address in a web browser:\n%1").arg(page.toString(QUrl::FullyEncoded));
        //: Alert button: copies the sign-in page's address
        alert.buttons = {tr("Copy Address"), tr("OK")};
        alert.cancelButton = 1;
        platform::AlertService::shared().show(alert, this, [page](int button) {
            if (button == 0)
                QGuiApplication::clipboard()->setText(page.toString(QUrl::FullyEncoded));
        });
    });
}

void AuthBridge::cancelBrowserSignIn()
{
    m_pendingNonce.reset();
    if (m_state.kind != SignInState::Kind::signedIn && m_state.kind != SignInState::Kind::signedOut)
        setState(SignInState::signedOut());
}

QString AuthBridge::sanitizedDisplayName(const QString &text)
{
    QString kept;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        kept += QString::fromUcs4(&c, 1);
    }
    return kept;
}

QString AuthBridge::displayNameFrom(const QString &value)
{
    QString name = sanitizedDisplayName(value);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    while (clusters.toNextBoundary() >= 0) {
        if (++count == 60) {
            name.truncate(clusters.position());
            break;
        }
    }
    QList<uint> scalars = name.toUcs4();
    while (!scalars.isEmpty() && isBlank(scalars.front()))
        scalars.removeFirst();
    while (!scalars.isEmpty() && isBlank(scalars.back()))
        scalars.removeLast();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), scalars.size());
}

QByteArray AuthBridge::encodedDeviceName(const QString &name)
{
    QByteArray encoded;
    for (const char byte : name.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            encoded += char(c);
        else
            encoded += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    return encoded;
}

QCoro::Task<QString> AuthBridge::computerName()
{
    if (m_computerNameForTesting)
        co_return *m_computerNameForTesting;
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(get, 2000);
    co_await call;
    const QDBusReply<QDBusVariant> reply(call.reply());
    const QString pretty = reply.isValid() ? reply.value().variant().toString().trimmed() : QString();
    co_return pretty.isEmpty() ? QSysInfo::machineHostName() : pretty;
}

QCoro::Task<bool> AuthBridge::handleCallback(QUrl url)
{
    const QPointer<AuthBridge> self(this);
    if (m_callbackWitness)
        m_callbackWitness(url);
    if (url.scheme().toLower() != QLatin1String(kAppURLScheme) || url.host().toLower() != QLatin1String("auth")
        || !url.path().split(QLatin1Char('/')).contains(QLatin1String("callback")))
        co_return false;
    if (m_state.kind != SignInState::Kind::signingIn)
        co_return true; // no sign-in waits for it

    // The first item of each name counts; the others (an error report of the page) are ignored.
    const QUrlQuery query(url);
    const auto item = [&query](const char *name) -> std::optional<QString> {
        if (!query.hasQueryItem(QLatin1String(name)))
            return std::nullopt;
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    const std::optional<QString> state = item("state");
    if (!state || state->isEmpty() || !m_pendingNonce || *state != *m_pendingNonce) {
        m_pendingNonce.reset();
        setState(SignInState::signedOut());
        co_return true;
    }
    m_pendingNonce.reset(); // used up

    const std::optional<QString> code = item("code");
    if (!code || code->isEmpty()) {
        setState(SignInState::failed(AuthError::of(AuthError::Kind::missingCode)));
        co_return true;
    }
    const std::optional<QString> name = item("name");
    setState(SignInState::exchanging(name ? std::optional(displayNameFrom(*name)) : std::nullopt));

    // A cancel or another sign-in meanwhile does not stop the exchange.
    const std::expected<AuthClient::Session, AuthError> session = co_await exchange(*code);
    if (!self)
        co_return true;
    if (!session) {
        setState(SignInState::failed(session.error()));
        co_return true;
    }
    const std::expected<void, AuthError> saved = co_await m_client.save(*session);
    if (!self)
        co_return true;
    if (!saved) {
        setState(SignInState::failed(saved.error()));
        co_return true;
    }
    setState(SignInState::signedIn(session->user));

    // Started together, then awaited: none of them reports anything.
    QCoro::Task<> report = reportClientInfo(true);
    std::optional<QCoro::Task<>> terms, links;
    if (m_hooks.syncShareTerms)
        terms.emplace(m_hooks.syncShareTerms());
    if (m_hooks.refreshLinks)
        links.emplace(m_hooks.refreshLinks());
    co_await std::move(report);
    if (terms)
        co_await std::move(*terms);
    if (links)
        co_await std::move(*links);
    co_return true;
}

QCoro::Task<std::expected<AuthClient::Session, AuthError>> AuthBridge::exchange(QString code)
{
    const QPointer<AuthBridge> self(this);
    const QString device = co_await deviceIdentifier();
    const QString computer = co_await computerName();
    if (!self)
        co_return std::unexpected(AuthError::of(AuthError::Kind::noSession));
    ServiceRequest request = apiRequest("POST", "/auth/exchange", {kJSON, kClientApp, {"X-Wrenfold-Device", device.toUtf8()}},
                                        jsonBody({{QStringLiteral("code"), code}}));
    if (const QByteArray name = encodedDeviceName(computer); !name.isEmpty())
        request.headers.append({"X-Wrenfold-Device-Name", name});
    const ServiceAnswer answer = co_await account::sendRequest(*m_network, std::move(request), m_timeoutMs);
    if (!answer.status)
        co_return std::unexpected(transportError(answer));
    if (*answer.status == 401)
        co_return std::unexpected(AuthError::of(AuthError::Kind::invalidCode));
    if (!answer.isSuccess())
        co_return std::unexpected(AuthError::unexpectedResponse(*answer.status));
    QString problem;
    const std::optional<QJsonObject> object = jsonObject(answer.body, &problem);
    const std::optional<AuthClient::Session> session = object ? AuthClient::Session::fromJson(*object) : std::nullopt;
    if (!session)
        co_return std::unexpected(AuthError::decodingFailed(object ? missingMembers() : problem));
    co_return *session;
}

// Refresh, sign-out and upkeep

QCoro::Task<std::expected<void, AuthError>> AuthBridge::refreshSession()
{
    if (const std::shared_ptr<QPromise<std::expected<void, AuthError>>> running = m_refresh) {
        const std::optional<std::expected<void, AuthError>> joined = co_await platform::settled(running->future());
        co_return joined.value_or(std::unexpected(AuthError::of(AuthError::Kind::noSession)));
    }
    const QPointer<AuthBridge> self(this);
    const auto refresh = std::make_shared<QPromise<std::expected<void, AuthError>>>();
    refresh->start();
    m_refresh = refresh;
    const std::expected<void, AuthError> outcome = co_await performRefresh();
    if (self && m_refresh == refresh)
        m_refresh.reset();
    refresh->addResult(outcome);
    refresh->finish();
    co_return outcome;
}

QCoro::Task<std::expected<void, AuthError>> AuthBridge::performRefresh()
{
    const QPointer<AuthBridge> self(this);
    co_await m_client.whenLoaded();
    if (!self || !m_client.currentSession())
        co_return std::unexpected(AuthError::of(AuthError::Kind::noSession));
    // Built apart from the co_await: GCC 12 fails on an initializer list in its full-expression.
    ServiceRequest request =
        apiRequest("POST", "/auth/refresh", {kJSON}, jsonBody({{QStringLiteral("refreshToken"), m_client.currentSession()->refreshToken}}));
    const ServiceAnswer answer = co_await account::sendRequest(*m_network, std::move(request), m_timeoutMs);
    if (!self)
        co_return std::unexpected(AuthError::of(AuthError::Kind::noSession));
    if (!answer.status)
        co_return std::unexpected(transportError(answer));
    if (*answer.status == 401 || *answer.status == 403) {
        co_await endSession();
        co_return std::unexpected(AuthError::of(AuthError::Kind::refreshFailed));
    }
    if (!answer.isSuccess())
        co_return std::unexpected(AuthError::unexpectedResponse(*answer.status));
    QString problem;
    const std::optional<QJsonObject> object = jsonObject(answer.body, &problem);
    const QJsonValue access = object ? object->value(QLatin1String("accessToken")) : QJsonValue();
    const QJsonValue renewal = object ? object->value(QLatin1String("refreshToken")) : QJsonValue();
    if (!access.isString() || !renewal.isString())
        co_return std::unexpected(AuthError::decodingFailed(object ? missingMembers() : problem));
    if (!m_client.currentSession())
        co_return std::unexpected(AuthError::of(AuthError::Kind::noSession));
    const AuthClient::Session renewed{access.toString(), renewal.toString(), m_client.currentSession()->user};
    co_return co_await m_client.save(renewed);
}

QCoro::Task<> AuthBridge::endSession()
{
    QCoro::Task<> clearing = m_client.clear();
    setState(SignInState::signedOut());
    if (m_hooks.clearLinksForSignOut)
        m_hooks.clearLinksForSignOut();
    if (m_hooks.closeAllButLastFocusedWindow)
        m_hooks.closeAllButLastFocusedWindow();
    co_await std::move(clearing);
}

void AuthBridge::signOut()
{
    if (const std::optional<AuthClient::Session> &session = m_client.currentSession())
        sendSignOut(session->accessToken, session->refreshToken); // runs on by itself
    endSession();
}

QCoro::Task<> AuthBridge::sendSignOut(QString accessToken, QString refreshToken)
{
    // Whatever comes back is of no interest: the session ends here anyway.
    ServiceRequest request = apiRequest("POST", "/auth/signout", {kJSON, {"Authorization", "Bearer " + accessToken.toUtf8()}, kClientApp},
                                        jsonBody({{QStringLiteral("refreshToken"), refreshToken}}));
    co_await account::sendRequest(*m_network, std::move(request), m_timeoutMs);
}

QCoro::Task<> AuthBridge::refreshAccount()
{
    const QPointer<AuthBridge> self(this);
    co_await m_client.whenLoaded();
    if (!self || !m_client.currentSession())
        co_return;
    const ServiceAnswer answer =
        co_await account::sendRequest(*m_network, apiRequest("GET", "/me", bearer()), m_timeoutMs);
    if (!self || !answer.status)
        co_return;
    if (*answer.status == 401) {
        co_await refreshSession(); // its failure is its own business; the record waits for next time
        co_return;
    }
    if (*answer.status != 200)
        co_return;
    QString problem;
    const std::optional<QJsonObject> object = jsonObject(answer.body, &problem);
    const std::optional<AuthClient::User> user = object ? AuthClient::User::fromJson(*object) : std::nullopt;
    // A sign-out or a refused refresh meanwhile is honoured: nothing is saved then.
    if (!user || !m_client.currentSession() || *user == m_client.currentSession()->user)
        co_return;
    AuthClient::Session updated = *m_client.currentSession();
    updated.user = *user;
    const std::expected<void, AuthError> saved = co_await m_client.save(updated);
    if (!self || !saved)
        co_return;
    setState(SignInState::signedIn(*user));
}

QCoro::Task<> AuthBridge::reportClientInfo(bool force)
{
    const QPointer<AuthBridge> self(this);
    co_await m_client.whenLoaded();
    if (!self || !m_client.currentSession())
        co_return;
    const SystemInfo info = SystemInfo::current();
    const QString language = LanguageManager::serviceLanguageCode(LanguageManager::shared().currentCode());
    const QString signature = QStringList{info.appVersion, info.osVersion, info.arch, language}.join(QLatin1Char('|'));
    if (!force && platform::DefaultsStore::shared().stringValue(kLastReportedClientInfoKey) == signature)
        co_return;
    ServiceRequest request = apiRequest("PATCH", "/me/client-info", QList<Header>{kJSON} + bearer(),
                                        jsonBody({{QStringLiteral("appVersion"), info.appVersion},
                                                  {QStringLiteral("appOsVersion"), info.osVersion},
                                                  {QStringLiteral("appArch"), info.arch},
                                                  {QStringLiteral("preferredLanguage"), language}}));
    const ServiceAnswer answer = co_await account::sendRequest(*m_network, std::move(request), m_timeoutMs);
    // Anything but success (a 401 too) stores nothing: the next activation tries again.
    if (answer.isSuccess())
        platform::DefaultsStore::shared().setString(kLastReportedClientInfoKey, signature);
}

void AuthBridge::noteActivation()
{
    // Only once the session was read: an activation never starts the keyring's read. Windows
    // activating in one turn of the event loop run the upkeep once.
    if (!m_client.isLoaded() || std::exchange(m_activationQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_activationQueued = false;
        runActivationUpkeep();
    });
}

QCoro::Task<> AuthBridge::runActivationUpkeep()
{
    QCoro::Task<> account = refreshAccount();
    QCoro::Task<> report = reportClientInfo(false);
    std::optional<QCoro::Task<>> terms;
    if (m_hooks.syncShareTerms)
        terms.emplace(m_hooks.syncShareTerms());
    co_await std::move(account);
    co_await std::move(report);
    if (terms)
        co_await std::move(*terms);
}

// Signed-in web pages

QCoro::Task<> AuthBridge::openSignedIn(QString path)
{
    const QPointer<AuthBridge> self(this);
    const QUrl target = MakerServices::url(MakerServices::Role::account, QLatin1Char('/') + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path));
    co_await m_client.whenLoaded();
    if (!self)
        co_return;
    if (!m_client.currentSession()) {
        if (m_state.kind != SignInState::Kind::signedIn)
            setState(SignInState::signedOut());
        platform::UrlOpener::open(target);
        co_return;
    }
    ServiceRequest request = apiRequest("POST", "/auth/handoff", bearer() + QList<Header>{kJSON});
    const ServiceAnswer answer = co_await account::sendRequest(*m_network, std::move(request), m_timeoutMs);
    if (!self)
        co_return;
    QString problem;
    const std::optional<QJsonObject> object = answer.isSuccess() ? jsonObject(answer.body, &problem) : std::nullopt;
    const QJsonValue code = object ? object->value(QLatin1String("code")) : QJsonValue();
    QUrl exchange = MakerServices::url(MakerServices::Role::account, QStringLiteral("/api/auth/exchange-code"));
    if (!code.isString() || exchange.isEmpty()) {
        platform::UrlOpener::open(target); // no refresh on a 401: the plain page will do
        co_return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), encodedQueryValue(code.toString()));
    query.addQueryItem(QStringLiteral("next"), encodedQueryValue(path));
    exchange.setQuery(query);
    platform::UrlOpener::open(exchange);
}

} // namespace wf
