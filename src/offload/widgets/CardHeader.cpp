#include "offload/widgets/CardHeader.h"

#include "browser/BrowserState.h"
#include "network/VolumeChangeWatcher.h"
#include "offload/CardOffload.h"
#include "operations/CardOffloadEngine.h"
#include "operations/CardOffloadRun.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/RelativeDate.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/widgets/AccentSplitButton.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "ui/widgets/SymbolTile.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QFileInfo>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

struct Metrics {
    int side, top, bottom, tile;
    double name;
};
constexpr Metrics kFull {24, 18, 12, 48, 22};
constexpr Metrics kTight {16, 10, 8, 36, 17};
constexpr int kSpacing = 14;
constexpr char kContext[] = "wf::CardHeader";
/// Between the text and the button: the row's spacing and a spacer of at least 8.
constexpr int kButtonGap = kSpacing + 8;

platform::DefaultsStore &defaults()
{
    return platform::DefaultsStore::shared();
}

QLabel *summaryLabel(QWidget *parent, const char *name = nullptr)
{
    auto *label = new QLabel(parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setFont(controlFont(12));
    label->setTextFormat(Qt::PlainText);
    QPalette secondary = label->palette();
    secondary.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(secondary);
    return label;
}

QUrl inside(const QUrl &destination, const QString &folder)
{
    return QUrl::fromLocalFile(destination.toLocalFile() + u'/' + folder);
}

} // namespace

CardHeader::CardHeader(const CameraCard &card, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_state(state)
    , m_tile(new SymbolTile(QStringLiteral("sdcard"), 0.55, kFull.tile, this))
    , m_name(new MiddleElidedLabel(this))
    , m_summaryLine(new QWidget(this))
    , m_count(summaryLabel(m_summaryLine, "cardHeader.count"))
    , m_bytes(summaryLabel(m_summaryLine, "cardHeader.bytes"))
    , m_verified(new QWidget(m_summaryLine))
    , m_verifiedText(summaryLabel(m_verified, "cardHeader.verifiedText"))
    , m_newFiles(summaryLabel(m_summaryLine, "cardHeader.newFiles"))
    , m_button(new AccentSplitButton(this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("cardHeader"));
    m_tile->setObjectName(QStringLiteral("cardHeader.tile"));
    m_name->setObjectName(QStringLiteral("browserHeaderTitle"));
    m_name->setFullText(card.name);
    m_summaryLine->setObjectName(QStringLiteral("cardHeader.summary"));
    m_verified->setObjectName(QStringLiteral("cardOffload.verified"));

    auto *summary = new QHBoxLayout(m_summaryLine);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(6);
    auto addDot = [&](QWidget *into, QHBoxLayout *layout) {
        //: Card header summary separator
        QLabel *dot = summaryLabel(into);
        dot->setText(QStringLiteral("·"));
        m_dots.append(dot);
        layout->addWidget(dot);
    };
    summary->addWidget(m_count);
    addDot(m_summaryLine, summary);
    summary->addWidget(m_bytes);
    addDot(m_summaryLine, summary);
    auto *verified = new QHBoxLayout(m_verified);
    verified->setContentsMargins(0, 0, 0, 0);
    verified->setSpacing(4);
    auto *seal = new QLabel(m_verified);
    seal->setObjectName(QStringLiteral("cardHeader.verifiedSymbol"));
    seal->setPixmap(symbolPixmap(QStringLiteral("checkmark.seal.fill"), 12, ControlColors::success(), devicePixelRatioF()));
    verified->addWidget(seal);
    verified->addWidget(m_verifiedText);
    summary->addWidget(m_verified);
    summary->addWidget(m_newFiles);
    summary->addStretch(1);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(m_name);
    column->addWidget(m_summaryLine);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(kSpacing);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    row->addSpacing(kButtonGap - kSpacing);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    m_button->setObjectName(QStringLiteral("cardOffload.start"));
    m_button->primaryButton()->setObjectName(QStringLiteral("cardOffload.startButton"));
    m_button->menuButton()->setObjectName(QStringLiteral("cardOffload.menu"));
    m_button->setSymbol(QStringLiteral("square.and.arrow.down.on.square"));
    //: Card header: the destination menu's button
    m_button->setMenuToolTip(tr("Offload destinations"));
    m_menu->setObjectName(QStringLiteral("cardOffload.menuList"));
    m_button->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        fillMenu();
        lookAtFolders();
    });
    connect(m_button, &AccentSplitButton::clicked, this, [this] { CardOffload::offload(m_card, m_state); });

    CardOffloadMonitor &monitor = CardOffloadMonitor::shared();
    connect(&monitor, &CardOffloadMonitor::runningChanged, this, &CardHeader::applyButton);
    connect(&monitor, &CardOffloadMonitor::revisionChanged, this, [this] {
        applyButton();
        applySummary();
        lookAtFolders();
        if (isVisible())
            recount();
    });

    applyChrome();
    applyButton();
    applySummary();
}

CardHeader::~CardHeader()
{
    stopWatching();
}

QString CardHeader::buttonText(const CameraCard &card, const QList<QUrl> &destinations, const QSet<QString> &running)
{
    if (running.contains(card.identity))
        //: Card header button while an offload runs
        return tr("Offloading…");
    if (destinations.isEmpty())
        //: Card header button when no destination is set yet
        return tr("Offload…");
    const QString first = CardOffload::destinationName(destinations.first(), destinations);
    if (destinations.size() == 1)
        //: Card header button; destination name
        return tr("Offload to %1").arg(first);
    //: Card header button; first destination name, count of the other destinations
    return tr("Offload to %1 + %2").arg(first).arg(destinations.size() - 1);
}

QString CardHeader::countKey() const
{
    return QStringLiteral("%1-%2-%3").arg(m_card.identity).arg(CardOffloadMonitor::shared().revision()).arg(m_changes);
}

bool CardHeader::event(QEvent *event)
{
    if (EnvironmentChangeEvent::isChangeOf(event, EnvironmentValues::Key::paneChrome))
        applyChrome();
    return QWidget::event(event);
}

void CardHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyChrome();
    applySummary();
    startWatching();
    recount();
    lookAtFolders();
}

void CardHeader::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window still shows the card; only leaving the pane ends the watch.
    if (!event->spontaneous())
        stopWatching();
}

void CardHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyForm();
}

void CardHeader::applyChrome()
{
    const Metrics &metrics = EnvironmentValues::paneChrome(this) == PaneChrome::medium ? kTight : kFull;
    layout()->setContentsMargins(metrics.side, metrics.top, metrics.side, metrics.bottom);
    m_tile->setSide(metrics.tile);
    m_name->setFont(controlFont(metrics.name, QFont::Bold));
    applyForm();
}

void CardHeader::applyButton()
{
    const bool running = CardOffloadMonitor::shared().running().contains(m_card.identity);
    const QString text = buttonText(m_card, CardOffload::destinations(defaults()), CardOffloadMonitor::shared().running());
    m_button->setTitle(text);
    m_button->setPrimaryToolTip(text);
    m_button->setPrimaryEnabled(!running);
    m_button->setDimmed(running);
    applyForm();
}

void CardHeader::applyForm()
{
    // The text keeps its room first; the button gives up its title when the rest is too narrow.
    const QMargins margins = layout()->contentsMargins();
    const int text = std::max(m_name->sizeHint().width(), m_summaryLine->sizeHint().width());
    const int room = width() - margins.left() - margins.right() - m_tile->side() - kSpacing - text - kButtonGap;
    m_button->setIconOnly(room < m_button->fullWidth());
}

void CardHeader::applySummary()
{
    const bool counted = m_summary.has_value();
    // A single space until the first count: the line keeps its height.
    //: Card header: plural-aware file count
    m_count->setText(counted ? platform::countedText(kContext, "%n files", "1 file", m_summary->files) : QStringLiteral(" "));
    m_bytes->setVisible(counted);
    m_dots[0]->setVisible(counted);
    m_bytes->setText(counted ? platform::formattedByteCount(m_summary->bytes) : QString());
    CardOffload::Status status;
    if (counted)
        status = CardOffload::status(CardOffload::record(m_card, defaults()), m_summary->files, m_summary->bytes);
    using Kind = CardOffload::Status::Kind;
    m_dots[1]->setVisible(counted && status.kind != Kind::never);
    m_verified->setVisible(counted && status.kind == Kind::verified);
    m_newFiles->setVisible(counted && status.kind == Kind::newFiles);
    if (status.kind == Kind::verified) {
        const QString when = platform::relativeDateText(status.date, QDateTime::currentDateTime(), platform::RelativeDateStyle::full);
        //: Card header: every file is on the offload drives and checked; relative date
        m_verifiedText->setText(tr("Verified %1").arg(when));
        m_verified->setAccessibleName(m_verifiedText->text());
    }
    if (status.kind == Kind::newFiles)
        //: Card header: plural-aware count of files shot after the last offload
        m_newFiles->setText(platform::countedText(kContext, "%n new since the last offload", "1 new since the last offload", status.count));
    m_summaryLine->updateGeometry();
    applyForm();
}

void CardHeader::recount()
{
    const QString key = countKey();
    if (key == m_countedKey)
        return;
    m_countedKey = key;
    const quint64 asked = ++m_countAsked;
    const QString root = m_card.root.toLocalFile();
    const QFuture<Summary> counting = platform::ThreadPools::run(platform::ThreadPools::utility(), [root] {
        Summary summary;
        for (const CardOffloadEngine::File &file : CardOffloadEngine::files(root)) {
            ++summary.files;
            summary.bytes += file.size;
        }
        return summary;
    });
    // The context drops a count that lands after the header went; an older count that lands
    // after a newer one is dropped too.
    platform::whenFinished(counting, this, [this, asked](const Summary &summary) {
        if (asked < m_countTaken)
            return;
        m_countTaken = asked;
        ++m_countsLanded;
        m_summary = summary;
        applySummary();
    });
}

void CardHeader::startWatching()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<VolumeChangeWatcher>(m_card.root, [this] {
        ++m_changes;
        CardOffload::dismissVerifiedNotice(m_card);
        recount();
    });
}

void CardHeader::stopWatching()
{
    if (!m_watcher)
        return;
    m_watcher->stop();
    m_watcher.reset();
}

void CardHeader::lookAtFolders()
{
    const QList<QUrl> destinations = CardOffload::destinations(defaults());
    const std::optional<CardOffload::Record> record = CardOffload::record(m_card, defaults());
    const std::optional<QString> folder = record ? std::optional<QString>(record->folder) : std::nullopt;
    const quint64 look = ++m_folderLook;
    const QFuture<Folders> looking = platform::ThreadPools::run(platform::ThreadPools::utility(), [destinations, folder] {
        Folders found;
        found.destinations = destinations;
        for (const QUrl &destination : destinations) {
            const bool present = QFileInfo(destination.toLocalFile()).isDir();
            found.present.append(present);
            if (present && folder && found.lastOffload < 0) {
                found.lastOffload = int(found.present.size()) - 1;
                found.lastOffloadPresent = !folder->isEmpty() && QFileInfo::exists(inside(destination, *folder).toLocalFile());
            }
        }
        return found;
    });
    platform::whenFinished(looking, this, [this, look](const Folders &found) {
        if (look != m_folderLook)
            return;
        const bool changed = m_folders != found;
        m_folders = found;
        ++m_folderLooksLanded;
        if (changed && m_menu->isVisible())
            fillMenu();
    });
}

void CardHeader::fillMenu()
{
    for (QMenu *submenu : m_menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    m_menu->clear();
    const QList<QUrl> destinations = CardOffload::destinations(defaults());
    // Until the folders have been looked at, none counts as there.
    const Folders folders = m_folders && m_folders->destinations == destinations ? *m_folders : Folders {.destinations = destinations};
    auto present = [&](int index) { return index < folders.present.size() && folders.present[index]; };
    auto go = [this](const QUrl &url) {
        if (m_state)
            m_state->navigate(url, true);
    };
    if (!destinations.isEmpty()) {
        //: Card header menu: section over the destination drives
        m_menu->addSection(tr("Offload To"));
        for (int index = 0; index < destinations.size(); ++index) {
            const QUrl destination = destinations[index];
            const QString name = CardOffload::destinationName(destination);
            //: Card header menu: destination whose drive is not plugged in; name
            auto *submenu = new QMenu(present(index) ? name : tr("%1 (not connected)").arg(name), m_menu);
            m_menu->addMenu(submenu);
            //: Card header menu: open a destination folder
            QAction *show = submenu->addAction(tr("Show"));
            show->setEnabled(present(index));
            connect(show, &QAction::triggered, this, [go, destination] { go(destination); });
            //: Card header menu: stop offloading to this destination
            QAction *remove = submenu->addAction(tr("Remove"));
            connect(remove, &QAction::triggered, this, [destination] { CardOffload::removeDestination(destination, defaults()); });
        }
    }
    if (destinations.size() < 3) {
        //: Card header menu: pick where offloads go
        QAction *add = m_menu->addAction(destinations.isEmpty() ? tr("Choose Drive…")
                                                                //: Card header menu: add a second or third destination
                                                                : tr("Add Backup Drive…"));
        connect(add, &QAction::triggered, this, [this] { CardOffload::addDestination(m_card, defaults()); });
    }
    const std::optional<CardOffload::Record> record = CardOffload::record(m_card, defaults());
    if (record && folders.lastOffload >= 0) {
        //: Card header menu: open this card's folder on the first destination
        QAction *last = m_menu->addAction(tr("Show Last Offload"));
        last->setObjectName(QStringLiteral("cardOffload.showLast"));
        last->setEnabled(folders.lastOffloadPresent);
        const QUrl url = inside(destinations[folders.lastOffload], record->folder);
        connect(last, &QAction::triggered, this, [go, url] { go(url); });
    }
}

} // namespace wf
