#include "operations/widgets/ComparisonView.h"

#include "app/AppState.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "browser/LocationRelations.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileOperations.h"
#include "operations/widgets/ComparisonBar.h"
#include "operations/widgets/ComparisonList.h"
#include "operations/widgets/ComparisonRibbons.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"
#include "ui/widgets/Divider.h"
#include "window/widgets/Breadcrumb.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// The row of the two lists, with the ribbons laid over all of it.
class ListsRow : public QWidget
{
public:
    using QWidget::QWidget;
    QPointer<QWidget> overlay;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (overlay) {
            overlay->setGeometry(rect());
            overlay->raise();
        }
    }
};

QCoro::Task<> copyAcrossNow(QList<QUrl> urls, QUrl destination, QPointer<BrowserState> pane)
{
    if (RemoteOperations::involvesInAppServer(destination, urls)) {
        QCoro::Task<QList<QUrl>> transferring = RemoteOperations::transfer(urls, destination, pane, RemoteOperations::PastePlan());
        co_await std::move(transferring);
    } else {
        QCoro::Task<int> copying = FileOperations::queueCopy(urls, destination);
        co_await std::move(copying);
    }
    if (pane)
        pane->reload();
}

} // namespace

ComparisonView::ComparisonView(BrowserState *left, BrowserState *right, AppState *app, double gutter, QWidget *parent)
    : QWidget(parent)
    , m_left(left)
    , m_right(right)
    , m_app(app)
    , m_gutter(gutter)
{
    setObjectName(QStringLiteral("comparisonView"));
    const int gutterWidth = int(std::lround(gutter));

    m_bar = new ComparisonBar(left, right, [this] { endComparison(); }, this);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("comparisonHeader"));
    header->setFixedHeight(kHeaderHeight);
    m_leftCrumb = new Breadcrumb(left, app, header);
    m_rightCrumb = new Breadcrumb(right, app, header);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kHeaderPadding, 0, kHeaderPadding, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(m_leftCrumb, 1);
    headerRow->addSpacing(gutterWidth);
    headerRow->addWidget(m_rightCrumb, 1);

    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(kDividerOpacity);

    auto *lists = new ListsRow(this);
    lists->setObjectName(QStringLiteral("comparisonLists"));
    m_leftList = new ComparisonListView(ComparisonSide::left, lists);
    m_rightList = new ComparisonListView(ComparisonSide::right, lists);
    auto *listsRow = new QHBoxLayout(lists);
    listsRow->setContentsMargins(0, 0, 0, 0);
    listsRow->setSpacing(0);
    listsRow->addWidget(m_leftList, 1);
    listsRow->addSpacing(gutterWidth);
    listsRow->addWidget(m_rightList, 1);
    m_ribbons = new ComparisonRibbons(m_leftList, m_rightList, lists);
    lists->overlay = m_ribbons;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(header);
    column->addWidget(divider);
    column->addWidget(lists, 1);

    // Each list's chip copies into the other pane's folder; a double click opens in its own pane.
    const auto wire = [this](ComparisonListView *list, const QPointer<BrowserState> &own, const QPointer<BrowserState> &other) {
        connect(list, &ComparisonListView::copyAcrossRequested, this, [other](const QUrl &url) {
            if (other)
                copyAcross({url}, other->currentURL(), other);
        });
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list, own](const QModelIndex &index) {
            if (!index.isValid() || index.row() >= list->comparisonModel()->rowCount())
                return;
            const FileItem item = list->comparisonModel()->item(index.row());
            open(item, own);
        });
    };
    wire(m_leftList, m_left, m_right);
    wire(m_rightList, m_right, m_left);

    follow(left);
    if (right != left)
        follow(right);
    compareNow();
}

BrowserState *ComparisonView::left() const
{
    return m_left;
}

BrowserState *ComparisonView::right() const
{
    return m_right;
}

void ComparisonView::follow(BrowserState *pane)
{
    if (!pane)
        return;
    // Whatever changes what the pane displays: its listing, location, filters and order.
    for (const auto signal : {&BrowserState::itemsChanged, &BrowserState::itemsRevisionChanged,
                              &BrowserState::currentURLChanged, &BrowserState::searchQueryChanged,
                              &BrowserState::isSearchingChanged, &BrowserState::searchResultsAreRankedChanged,
                              &BrowserState::kindFilterChanged, &BrowserState::mailFilterChanged,
                              &BrowserState::sortKeyChanged, &BrowserState::sortAscendingChanged,
                              &BrowserState::secondarySortKeyChanged, &BrowserState::secondarySortAscendingChanged,
                              &BrowserState::keepFoldersOnTopChanged, &BrowserState::folderSizesRevisionChanged})
        connect(pane, signal, this, &ComparisonView::scheduleCompare);
}

void ComparisonView::scheduleCompare()
{
    // A load changes several of these at once: one comparison per turn of the event loop.
    if (m_comparePending)
        return;
    m_comparePending = true;
    QTimer::singleShot(0, this, [this] {
        m_comparePending = false;
        compareNow();
    });
}

void ComparisonView::compareNow()
{
    const DisplayedListing left = m_left ? m_left->filteredItems() : DisplayedListing();
    const DisplayedListing right = m_right ? m_right->filteredItems() : DisplayedListing();
    m_result = FolderComparison::compare(left, right);
    m_leftList->comparisonModel()->setContent(left, m_result);
    m_rightList->comparisonModel()->setContent(right, m_result);
    m_bar->setTally(FolderComparison::tally(m_result, left, right));
    m_ribbons->update();
}

void ComparisonView::copyAcross(QList<QUrl> urls, QUrl destination, QPointer<BrowserState> pane)
{
    if (urls.isEmpty())
        return;
    // Started at the next turn, so that the click that asked for it has ended.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [urls = std::move(urls), destination = std::move(destination), pane] { copyAcrossNow(urls, destination, pane); },
        Qt::QueuedConnection);
}

void ComparisonView::endComparison()
{
    // The window content deletes this view as soon as the comparison ends; the Done click
    // that asked for it must have returned by then.
    const QPointer<AppState> app = m_app;
    if (!app)
        return;
    m_endsAnimated = true;
    QTimer::singleShot(0, app, [app] {
        if (app)
            app->setComparison(std::nullopt);
    });
}

void ComparisonView::open(const FileItem &item, BrowserState *pane)
{
    if (!pane)
        return;
    if (RemoteOperations::openIfRemote(item, pane))
        return;
    if (item.isDirectory) {
        pane->navigate(item.url, true, false);
        return;
    }
    if (!ArchiveService::hasArchiveExtension(item.url)) {
        FileOperations::open(item.url);
        return;
    }
    // The mail client's own files are never unpacked in place.
    if (isInMailStorage(item.url)) {
        platform::beep();
        return;
    }
    // "..gz" would name the parent folder itself as the place to unpack into.
    const QString name = ArchiveService::nameWithoutArchiveExtension(item.url);
    if (!platform::isSafeChildName(name)) {
        platform::beep();
        return;
    }
    QUrl destination = parentLocation(item.url);
    platform::setUrlPath(destination, platform::appendingPathComponent(platform::urlPath(destination), name));
    destination = platform::canonicalUrl(destination);
    pane->insertPlaceholder(destination);
    const QPointer<platform::UndoManager> undoManager = m_app ? m_app->keyWindowUndoManager() : nullptr;
    const QPointer<BrowserState> target = pane;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [archive = item.url, destination, undoManager, target] {
            ArchiveService::extract(archive, destination, undoManager.data(), target, false);
        },
        Qt::QueuedConnection);
}

} // namespace wf
