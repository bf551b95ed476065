#include "network/widgets/NetworkBrowseView.h"

#include "app/AppState.h"
#include "app/ServerSheetModel.h"
#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "model/ViewMode.h"
#include "model/locations/ServerStore.h"
#include "network/BonjourBrowser.h"
#include "network/MountWatcher.h"
#include "network/NetworkPageLocation.h"
#include "network/widgets/NetworkComputerDetail.h"
#include "network/widgets/NetworkComputerRow.h"
#include "network/widgets/NetworkConnectSheet.h"
#include "network/widgets/NetworkPageParts.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/NotificationCenter.h"
#include "remote/ServerConnectRequest.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/RoundButton.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/NetworkModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

QString pageText(const char *source)
{
    return QCoreApplication::translate("NetworkBrowseView", source);
}

QScrollArea *scrolling(QWidget *inside, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: Tab goes to the first computer, and the area scrolls to it.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(inside);
    area->viewport()->setAutoFillBackground(false);
    inside->setAutoFillBackground(false);
    return area;
}

} // namespace

NetworkBrowseView::NetworkBrowseView(BrowserState *state, QWidget *parent)
    : NetworkBrowseView(state, std::make_unique<NetworkModel>(NetworkModel::Source::live), parent)
{
}

NetworkBrowseView::NetworkBrowseView(BrowserState *state, std::unique_ptr<NetworkModel> model, QWidget *parent)
    : QWidget(parent), m_state(state), m_model(std::move(model))
{
    setObjectName(QStringLiteral("networkBrowse"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_savedIDs = visibleSavedServerIDs();
    m_selectedID = [this] {
        const std::optional<NetworkComputer> selected = selectedComputer();
        return selected ? std::optional<QString>(selected->id) : std::nullopt;
    }();

    NetworkModel *observed = m_model.get();
    for (auto changed : {&NetworkModel::computersChanged, &NetworkModel::loadingChanged, &NetworkModel::busyChanged,
                         &NetworkModel::isFirstSearchChanged, &NetworkModel::needsSignInChanged}) {
        connect(observed, changed, this, &NetworkBrowseView::rebuildContent);
    }
    connect(observed, &NetworkModel::computersChanged, this, &NetworkBrowseView::selectionMayHaveChanged);
    connect(observed, &NetworkModel::signInChanged, this, &NetworkBrowseView::showSignIn);
    if (m_state) {
        connect(m_state, &BrowserState::currentURLChanged, this, [this] {
            requestNamedComputer();
            rebuildContent();
            selectionMayHaveChanged();
        });
        connect(m_state, &BrowserState::viewModeChanged, this, &NetworkBrowseView::rebuildContent);
    }
    BonjourBrowser &browser = BonjourBrowser::shared();
    connect(&browser, &BonjourBrowser::hostsChanged, this, [this] { m_model->rebuild(); });
    connect(&browser, &BonjourBrowser::scanningChanged, this, &NetworkBrowseView::rebuildContent);
    connect(&browser, &BonjourBrowser::discoveryRunningChanged, this, &NetworkBrowseView::rebuildContent);
    ServerStore &store = ServerStore::shared();
    for (auto changed : {&ServerStore::connectionsChanged, &ServerStore::hiddenIDsChanged}) {
        connect(&store, changed, this, [this] {
            const QStringList ids = visibleSavedServerIDs();
            if (std::exchange(m_savedIDs, ids) != ids)
                m_model->rebuild();
        });
    }
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
        bus.addObserver(QLatin1String(name), this, [this](const platform::Notification &) {
            if (m_model->source() == NetworkModel::Source::live)
                m_model->refresh();
        });
    }
    followTheme(this);
    requestNamedComputer();
    rebuildContent();
}

void NetworkBrowseView::requestNamedComputer()
{
    // A computer reached by an address that no source lists is shown while its page is.
    if (m_model->source() == NetworkModel::Source::live)
        m_model->requestComputer(m_state ? computerPageName(m_state->currentURL()) : std::nullopt);
}

NetworkBrowseView::~NetworkBrowseView()
{
    stopDiscovery();
    // The shown computers and shares go before the model they point at.
    delete m_sheet.data();
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

AppState *NetworkBrowseView::app() const
{
    return m_state ? qobject_cast<AppState *>(m_state->host()) : nullptr;
}

QStringList NetworkBrowseView::visibleSavedServerIDs() const
{
    const ServerStore &store = ServerStore::shared();
    QStringList ids;
    for (const RemoteConnection &server : store.connections()) {
        if (!store.hiddenIDs().contains(server.id()))
            ids << server.id();
    }
    return ids;
}

int NetworkBrowseView::listWidth(int pageWidth)
{
    return pageWidth < kWideFrom ? kNarrowList : kWideList;
}

std::optional<NetworkComputer> NetworkBrowseView::selectedComputer() const
{
    const QList<NetworkComputer> &computers = m_model->computers();
    if (m_state) {
        if (const std::optional<QString> name = computerPageName(m_state->currentURL())) {
            if (std::optional<NetworkComputer> named = m_model->computer(*name))
                return named;
        }
    }
    const auto yours = std::ranges::find_if(computers, &NetworkComputer::isYours);
    if (yours != computers.end())
        return *yours;
    return computers.isEmpty() ? std::nullopt : std::optional<NetworkComputer>(computers.first());
}

void NetworkBrowseView::selectionMayHaveChanged()
{
    const std::optional<NetworkComputer> selected = selectedComputer();
    const std::optional<QString> id = selected ? std::optional<QString>(selected->id) : std::nullopt;
    if (std::exchange(m_selectedID, id) != id && selected && isVisible())
        m_model->loadShares(*selected);
}

void NetworkBrowseView::reload()
{
    if (m_model->source() != NetworkModel::Source::live)
        return;
    m_model->hooks().scan();
    m_model->clearProbed();
    m_model->refresh();
}

void NetworkBrowseView::connectToServer()
{
    if (AppState *window = app())
        window->setPendingServerConnect(ServerConnectRequest::forNewServer(ServerSheetModel::lastUsedScheme()));
}

NetworkConnectSheet *NetworkBrowseView::signInSheet() const
{
    return m_sheet.data();
}

void NetworkBrowseView::showSignIn()
{
    const std::optional<NetworkComputer> computer = m_model->signIn();
    if (!computer || m_sheet)
        return;
    QPointer<NetworkModel> model = m_model.get();
    const QString id = computer->id;
    m_sheet = new NetworkConnectSheet(computer->host, m_model->hooks().listShares,
                                      [model, id](std::optional<QString> user, std::optional<QString> password, bool remember,
                                                  QList<NetworkShare> shares) {
                                          if (!model)
                                              return;
                                          model->setCredentials(id, {std::move(user), std::move(password), remember});
                                          QStringList names;
                                          for (const NetworkShare &share : shares)
                                              names << share.name;
                                          model->setListed(id, names);
                                          model->removeNeedsSignIn(id);
                                          model->rebuild();
                                      },
                                      window());
    if (const std::optional<NetworkModel::PendingShare> clicked = m_model->signInShare()) {
        const NetworkComputer signingIn = *computer;
        m_sheet->setMounting([model, clicked = *clicked, signingIn](std::optional<QString> user, std::optional<QString> password,
                                                                    bool remember) -> QCoro::Task<std::optional<RemoteError>> {
            if (!model)
                co_return RemoteError::notConnected();
            QCoro::Task<std::optional<RemoteError>> connecting =
                model->connectSignedIn(clicked.share, signingIn, {std::move(user), std::move(password), remember}, clicked.window.data());
            co_return co_await std::move(connecting);
        });
    }
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the sheet, whichever way, ends the wish for it.
    connect(m_sheet, &QDialog::finished, this, [this] { m_model->setSignIn(std::nullopt); });
    m_sheet->open();
}

void NetworkBrowseView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->start();
    if (const std::optional<NetworkComputer> selected = selectedComputer())
        m_model->loadShares(*selected);
}

void NetworkBrowseView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopDiscovery();
}

void NetworkBrowseView::stopDiscovery()
{
    // Discovery runs only while someone looks.
    if (m_model->source() != NetworkModel::Source::live || !m_model->started())
        return;
    m_model->setStarted(false);
    m_model->hooks().stopBrowsing();
}

void NetworkBrowseView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int old = std::exchange(m_width, width());
    if (listWidth(old) != listWidth(m_width))
        rebuildContent();
}

void NetworkBrowseView::rebuildContent()
{
    // Many changes come in one turn (a rebuild signals several fields): one redraw for them.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        build();
    });
}

void NetworkBrowseView::build()
{
    QWidget *focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    const QList<NetworkComputer> &computers = m_model->computers();
    if (computers.isEmpty()) {
        m_content = makeEmptyPage();
    } else {
        m_content = new QWidget(this);
        auto *row = new QHBoxLayout(m_content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        const std::optional<NetworkComputer> selected = selectedComputer();
        QScrollArea *list = scrolling(makeList(computers, selected), m_content);
        list->setObjectName(QStringLiteral("network.list"));
        list->setFixedWidth(listWidth(m_width));
        row->addWidget(list);
        auto *divider = new Divider(Qt::Vertical, m_content);
        divider->setOpacity(0.5);
        row->addWidget(divider);
        if (selected) {
            const bool asList = m_state && m_state->viewMode() == ViewMode::list;
            auto *detail = new NetworkComputerDetail(*selected, m_model.get(), asList, app(), [this] { reload(); });
            auto *holder = new QWidget;
            auto *holderLayout = new QHBoxLayout(holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            detail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            holderLayout->addWidget(detail, 1, Qt::AlignTop);
            holderLayout->addStretch(0);
            row->addWidget(scrolling(holder, m_content), 1);
        } else {
            row->addStretch(1);
        }
    }
    m_layout->addWidget(m_content);
    m_content->show();
    if (!focusName.isEmpty()) {
        if (auto *again = m_content->findChild<QWidget *>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *NetworkBrowseView::makeSectionHeader(const QString &title, bool withAccessory)
{
    auto *header = new QWidget;
    header->setFixedHeight(22);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(4);
    QLabel *shown = networkPageLabel(title, 11, QFont::DemiBold, true, header);
    shown->setObjectName(QStringLiteral("network.sectionTitle"));
    line->addWidget(shown);
    if (withAccessory) {
        if (m_model->source() == NetworkModel::Source::live && BonjourBrowser::shared().scanning()) {
            auto *spinner = new SmallSpinner(header);
            spinner->setFixedSize(12, 12);
            spinner->setObjectName(QStringLiteral("network.scanning"));
            line->addWidget(spinner);
        } else {
            auto *rescan = new SymbolButton(QStringLiteral("arrow.clockwise"), 10, 18, header);
            rescan->setObjectName(QStringLiteral("network.rescan"));
            rescan->setFocusPolicy(Qt::StrongFocus);
            //: Network page: search for computers again
            rescan->setToolTip(pageText("Reload"));
            rescan->setAccessibleName(pageText("Reload"));
            connect(rescan, &QAbstractButton::clicked, this, &NetworkBrowseView::reload);
            line->addWidget(rescan);
        }
    }
    line->addStretch(1);
    return header;
}

QWidget *NetworkBrowseView::makeList(const QList<NetworkComputer> &computers, const std::optional<NetworkComputer> &selected)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    QList<NetworkComputer> yours, nearby;
    for (const NetworkComputer &computer : computers)
        (computer.isYours ? yours : nearby).append(computer);
    const auto addRows = [&](const QList<NetworkComputer> &section) {
        for (const NetworkComputer &computer : section) {
            const QUrl location = networkComputerURL(computer.name);
            QPointer<BrowserState> state = m_state;
            column->addWidget(new NetworkComputerRow(computer, selected && selected->id == computer.id, [state, location] {
                if (state)
                    state->navigate(location, true, false);
            }, list));
        }
    };
    if (!yours.isEmpty()) {
        //: Network page: computers with a saved or connected share
        QWidget *header = makeSectionHeader(pageText("Your computers"), false);
        header->setObjectName(QStringLiteral("network.yours"));
        column->addWidget(header);
        addRows(yours);
    }
    if (!nearby.isEmpty() || m_model->source() == NetworkModel::Source::live) {
        if (!yours.isEmpty())
            column->addSpacing(10);
        //: Network page: computers found on the local network
        QWidget *header = makeSectionHeader(pageText("Nearby"), true);
        header->setObjectName(QStringLiteral("network.nearby"));
        column->addWidget(header);
        addRows(nearby);
    }
    column->addStretch(1);
    return list;
}

QWidget *NetworkBrowseView::makeEmptyPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("network.empty"));
    auto *stack = new QVBoxLayout(page);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignCenter);
    const bool searching = m_model->isFirstSearch();
    auto *mark = new QWidget(page);
    mark->setFixedSize(36, 36);
    if (searching) {
        auto *spinner = new SmallSpinner(mark);
        spinner->setFixedSize(24, 24);
        spinner->move(6, 6);
    } else {
        auto *globe = new SymbolGlyph(QStringLiteral("globe"), 34, [] { return ControlColors::secondary(); }, mark);
        globe->move(1, 1);
    }
    stack->addWidget(mark, 0, Qt::AlignHCenter);
    // Without the discovery daemon nothing is announced: the page says why it stays empty.
    const NetworkModel::Hooks &hooks = m_model->hooks();
    const bool undiscovered = !searching && m_model->source() == NetworkModel::Source::live && hooks.discoveryRunning
        && !hooks.discoveryRunning();
    //: Network page: the first search for computers runs
    QLabel *title = networkPageLabel(searching ? pageText("Looking for computers…")
                                     //: Network page: the service that finds computers nearby (Avahi) is not running
                                     : undiscovered ? pageText("Network discovery isn’t running")
                                                    //: Network page: nothing saved, mounted or found nearby
                                                    : pageText("No computers found"),
                                     15, QFont::DemiBold, false, page);
    title->setObjectName(QStringLiteral("network.emptyTitle"));
    stack->addWidget(title, 0, Qt::AlignHCenter);
    if (undiscovered) {
        //: Network page, below "Network discovery isn't running"
        QLabel *detail = networkPageLabel(pageText("Computers nearby aren’t found on their own. Connect to Server still "
                                                   "reaches a computer by its name or address."),
                                          12, QFont::Normal, true, page);
        detail->setObjectName(QStringLiteral("network.emptyDetail"));
        detail->setWordWrap(true);
        // A wrapped label given only a maximum is laid out at its narrowest and cut: its
        // width is fixed, so that its height follows from it.
        detail->setFixedWidth(360);
        detail->setMinimumHeight(detail->heightForWidth(360));
        detail->setAlignment(Qt::AlignCenter);
        stack->addWidget(detail, 0, Qt::AlignHCenter);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    //: Command title: open the connect-to-server sheet
    auto *connectButton = new PillStyleButton(pageText("Connect to Server…"), PillButtonStyle{false, std::nullopt, true, false}, page);
    connectButton->setObjectName(QStringLiteral("network.connectToServer"));
    connect(connectButton, &QAbstractButton::clicked, this, &NetworkBrowseView::connectToServer);
    buttons->addWidget(connectButton);
    if (!searching) {
        //: Network page: search for computers again
        auto *reloadButton = new NetworkRoundButton(QStringLiteral("arrow.clockwise"), 11, 26, pageText("Reload"), page);
        reloadButton->setObjectName(QStringLiteral("network.reload"));
        connect(reloadButton, &QAbstractButton::clicked, this, &NetworkBrowseView::reload);
        buttons->addWidget(reloadButton);
    }
    stack->addLayout(buttons);
    stack->setAlignment(buttons, Qt::AlignHCenter);
    return page;
}

} // namespace wf
