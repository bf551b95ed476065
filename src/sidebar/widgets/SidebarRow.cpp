#include "sidebar/widgets/SidebarRow.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneDrop.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "operations/FileDropOperation.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FileSystemCalls.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "remote/ServerConnection.h"
#include "remote/widgets/ServerRowMenu.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/PinnedItemsService.h"
#include "ui/ControlColors.h"
#include "ui/Palette.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace wf {

namespace {

using namespace std::chrono_literals;

std::shared_ptr<platform::TimeSource> &installedClock()
{
    static std::shared_ptr<platform::TimeSource> clock;
    return clock;
}

} // namespace

// ---- Accessory button ----------------------------------------------------------------------

RowAccessoryButton::RowAccessoryButton(QString symbol, double pointSize, QColor hoverTint, const QString &help,
                                       bool onActiveRow, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_pointSize(pointSize)
    , m_hoverTint(hoverTint)
    , m_onActiveRow(onActiveRow)
    , m_action(std::move(action))
{
    setFixedSize(kWidth, kHeight);
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::ArrowCursor);
}

void RowAccessoryButton::click()
{
    if (m_action)
        m_action();
}

void RowAccessoryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = ControlColors::secondary();
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(m_onActiveRow ? ControlColors::onAccent() : secondary, 0.18));
        painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
    QColor color = secondary;
    if (m_onActiveRow)
        color = ControlColors::withOpacity(ControlColors::onAccent(), m_hovered ? 1.0 : 0.8);
    else if (m_hovered)
        color = m_hoverTint;
    const int points = qRound(m_pointSize);
    const QPixmap symbol = symbolPixmap(m_symbol, points, color, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - points) / 2.0, (height() - points) / 2.0), symbol);
}

void RowAccessoryButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void RowAccessoryButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void RowAccessoryButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

// ---- Row -----------------------------------------------------------------------------------

SidebarRow::SidebarRow(AppState &app, SidebarItem item, bool isActive, std::function<void(const QUrl &)> onReorderFavorite,
                       std::optional<SectionDrop> sectionDrop, bool inFavorites,
                       std::function<void(const QList<QUrl> &, Edge)> onPinFiles, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_item(std::move(item))
    , m_active(isActive)
    , m_onReorderFavorite(std::move(onReorderFavorite))
    , m_sectionDrop(std::move(sectionDrop))
    , m_inFavorites(inFavorites)
    , m_onPinFiles(std::move(onPinFiles))
    , m_clock(installedClock() ? installedClock() : platform::TimeSource::system())
    , m_spring(m_clock->makeTimer())
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateToolTip();
    setAccessibleName(m_item.name);
    connect(&SidebarMetrics::shared(), &SidebarMetrics::sizeChanged, this, [this] {
        updateGeometry();
        updateButton();
        updateToolTip();
        update();
    });
    // A saved server's Disconnect button follows its connections: a successful connect is
    // noted in the store (disconnecting rebuilds the sections, and with them this row).
    if (m_item.id.startsWith(QLatin1String("server:")))
        connect(&ServerStore::shared(), &ServerStore::lastConnectedChanged, this, &SidebarRow::updateButton);
    updateButton();
    startLoads();
}

SidebarRow::~SidebarRow() = default;

void SidebarRow::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    installedClock() = std::move(source);
}

SidebarRowMetrics SidebarRow::metrics() const
{
    return SidebarRowMetrics::forSize(SidebarMetrics::shared().size());
}

double SidebarRow::buttonEdge() const
{
    double right = width() - SidebarRowMetrics::kHorizontalPadding;
    if (m_button)
        right -= RowAccessoryButton::kWidth;
    return right - SidebarRowMetrics::kButtonGap;
}

double SidebarRow::badgeWidth(const SidebarRowMetrics &m) const
{
    if (!m_item.badge)
        return 0;
    return QFontMetricsF(controlFont(m.badgeFont, QFont::Bold)).horizontalAdvance(*m_item.badge) + 2 * SidebarRowMetrics::kBadgePadding;
}

bool SidebarRow::showsBadge() const
{
    if (!m_item.badge)
        return false;
    // A label (a server's protocol) gives way before the name is cut: it then shows in the
    // tooltip.
    const SidebarRowMetrics m = metrics();
    const double left = SidebarRowMetrics::kHorizontalPadding + m.iconFrame + m.spacing;
    const double right = buttonEdge() - badgeWidth(m) - m.spacing;
    const QFontMetricsF names(controlFont(m.nameFont, m_active ? QFont::DemiBold : QFont::Normal));
    if (names.horizontalAdvance(m_item.name) <= right - left)
        return true;
    // A count is news the name does not carry: the name is cut first, down to its first
    // characters, before the count goes.
    const bool isCount = std::ranges::all_of(*m_item.badge, [](QChar c) { return c.isDigit(); });
    if (!isCount)
        return false;
    qsizetype kept = std::min<qsizetype>(kKeptNameCharacters, m_item.name.size());
    if (kept < m_item.name.size() && m_item.name.at(kept - 1).isHighSurrogate())
        ++kept;
    // Judged by the very cut shownName() draws, so the two never disagree by a character.
    const QString shown = names.elidedText(m_item.name, Qt::ElideRight, right - left);
    return shown.endsWith(QChar(0x2026)) && shown.size() - 1 >= kept;
}

QString SidebarRow::shownName() const
{
    const SidebarRowMetrics m = metrics();
    const double left = SidebarRowMetrics::kHorizontalPadding + m.iconFrame + m.spacing;
    const double right = buttonEdge() - (showsBadge() ? badgeWidth(m) + m.spacing : 0);
    const QFontMetricsF names(controlFont(m.nameFont, m_active ? QFont::DemiBold : QFont::Normal));
    // Cut within the room, however narrow: a name drawn on under the button reads as another
    // name, and the tooltip carries it whole.
    return names.elidedText(m_item.name, Qt::ElideRight, std::max(0.0, right - left));
}

QRectF SidebarRow::nameRect() const
{
    const SidebarRowMetrics m = metrics();
    const double left = SidebarRowMetrics::kHorizontalPadding + m.iconFrame + m.spacing;
    const double right = buttonEdge() - (showsBadge() ? badgeWidth(m) + m.spacing : 0);
    const QFontMetricsF names(controlFont(m.nameFont, m_active ? QFont::DemiBold : QFont::Normal));
    const double captionHeight = caption() ? QFontMetricsF(controlFont(m.captionFont)).height() : 0;
    return QRectF(left, (height() - names.height() - captionHeight) / 2, std::max(0.0, right - left), names.height());
}

std::optional<QString> SidebarRow::shownCaption() const
{
    const std::optional<QString> text = caption();
    if (!text)
        return std::nullopt;
    const SidebarRowMetrics m = metrics();
    const double left = SidebarRowMetrics::kHorizontalPadding + m.iconFrame + m.spacing;
    const double right = buttonEdge() - (showsBadge() ? badgeWidth(m) + m.spacing : 0);
    return QFontMetricsF(controlFont(m.captionFont)).elidedText(*text, Qt::ElideRight, std::max(0.0, right - left));
}

void SidebarRow::updateToolTip()
{
    // Shown verbatim: the name is the person's or the system's.
    if (m_item.badge && !showsBadge()) {
        //: A sidebar row's tooltip when its badge has no room; %1 is the name, %2 the badge ("SFTP")
        setToolTip(tr("%1 (%2)").arg(m_item.name, *m_item.badge));
    } else {
        setToolTip(m_item.name);
    }
}

void SidebarRow::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    updateButton();
    updateToolTip();
    update();
}

BrowserState *SidebarRow::locationPane(AppState &app)
{
    BrowserState *pane = app.activeBrowser();
    if (pane && pane->serverOwner())
        return pane->serverOwner();
    return pane;
}

std::optional<QString> SidebarRow::caption() const
{
    if (m_item.subtitle)
        return m_item.subtitle;
    if (m_freeSpace)
        return SidebarRowMetrics::freeSpaceCaption(*m_freeSpace);
    return std::nullopt;
}

// ---- Background work -----------------------------------------------------------------------

std::optional<qint64> SidebarRow::freeBytes(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return std::nullopt;
    const std::optional<QByteArray> native = platform::nativePath(*path);
    if (!native)
        return std::nullopt;
    const std::expected<struct statvfs, int> volume = platform::FileSystemCalls::shared().statvfs(*native);
    if (!volume)
        return std::nullopt;
    // What an unprivileged writer may still use, as QStorageInfo::bytesAvailable() gives it.
    const qint64 available = qint64(volume->f_bavail) * qint64(volume->f_frsize);
    if (available < 1)
        return std::nullopt;
    return available;
}

std::optional<QString> SidebarRow::freeSpaceText(const QUrl &url)
{
    const std::optional<qint64> bytes = freeBytes(url);
    if (!bytes)
        return std::nullopt;
    return platform::formattedByteCount(*bytes);
}

void SidebarRow::startLoads()
{
    const QPointer<SidebarRow> self(this);
    const QUrl url = m_item.url;
    // The folder test: the home Trash never takes files, whatever the disk says.
    if (url.isLocalFile() && platform::canonicalUrl(url) != homeTrashURL()) {
        ++m_pendingLoads;
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url] { return isDroppableFolder(url); }),
            this, [self, url](bool droppable) {
                if (!self || self->m_item.url != url)
                    return;
                self->m_isFolder = droppable;
                self->finishLoad();
            });
    }
    if (const std::optional<QUrl> location = m_item.iconLocation()) {
        ++m_pendingLoads;
        platform::whenFinished(fileIcon(*location), this, [self, url](IconImage icon) {
            if (!self || self->m_item.url != url)
                return;
            self->m_fileIcon = std::move(icon);
            self->update();
            self->finishLoad();
        });
    }
    if (m_item.canEject && !m_item.subtitle && url.isLocalFile()) {
        if (!std::exchange(m_showsFreeSpace, true))
            followTransfers();
        ++m_pendingLoads;
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url] { return freeSpaceText(url); }),
            this, [self, url](std::optional<QString> text) {
                if (!self || self->m_item.url != url)
                    return;
                self->m_freeSpace = std::move(text);
                self->updateGeometry();
                self->update();
                self->finishLoad();
            });
    }
    if (m_pendingLoads == 0)
        QMetaObject::invokeMethod(this, &SidebarRow::loaded, Qt::QueuedConnection);
}

// The free space changes with every write to the drive, and the queue's transfers are most
// of those: it is read again when a transfer ends and every 30 s while one runs. A read that
// is under way is not doubled.
void SidebarRow::followTransfers()
{
    m_freeSpaceTick = m_clock->makeCoarseTimer();
    FileTransferService &service = FileTransferService::shared();
    connect(&service, &FileTransferService::operationFinished, this, [this] { readFreeSpace(); });
    connect(&service, &FileTransferService::operationsChanged, this, &SidebarRow::scheduleFreeSpaceTick);
    scheduleFreeSpaceTick();
}

void SidebarRow::scheduleFreeSpaceTick()
{
    const bool running = std::ranges::any_of(FileTransferService::shared().operations(),
                                             [](const FileTransferOperation &operation) { return !isFinished(operation.status); });
    if (!running) {
        m_freeSpaceTick->stop();
        return;
    }
    if (!m_freeSpaceTick->isActive()) {
        m_freeSpaceTick->start(std::chrono::seconds(30), [this] {
            readFreeSpace();
            scheduleFreeSpaceTick();
        });
    }
}

void SidebarRow::readFreeSpace()
{
    if (!m_showsFreeSpace || std::exchange(m_readingFreeSpace, true))
        return;
    const QPointer<SidebarRow> self(this);
    const QUrl url = m_item.url;
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url] { return freeSpaceText(url); }),
        this, [self, url](std::optional<QString> text) {
            if (!self)
                return;
            self->m_readingFreeSpace = false;
            if (self->m_item.url != url || self->m_freeSpace == text)
                return;
            self->m_freeSpace = std::move(text);
            self->updateGeometry();
            self->update();
        });
}

void SidebarRow::finishLoad()
{
    if (--m_pendingLoads == 0)
        Q_EMIT loaded();
}

// ---- Trailing button -----------------------------------------------------------------------

void SidebarRow::updateButton()
{
    QString kind;
    std::optional<RemoteConnection> server;
    if (m_item.canEject) {
        kind = QStringLiteral("eject");
    } else if (m_item.id.startsWith(QLatin1String("server:"))) {
        server = ServerStore::shared().connection(m_item.id);
        if (server && isServerConnected(*server))
            kind = QStringLiteral("disconnect");
    }
    if (kind.isEmpty() && m_item.id.startsWith(QLatin1String("pin:")) && m_hovered)
        kind = QStringLiteral("unpin");
    const QString wanted = kind.isEmpty() ? QString() : kind + (m_active ? QStringLiteral(":active") : QString());
    if (wanted == m_buttonKind)
        return;
    m_buttonKind = wanted;
    // The button may be under the pointer (a disconnect that just finished): hidden first, so
    // the enter and leave bookkeeping lets go of it, and deleted once its own event is over.
    if (m_button) {
        m_button->hide();
        m_button->deleteLater();
    }
    m_button = nullptr;
    if (kind.isEmpty()) {
        updateToolTip();
        return;
    }
    const QUrl url = m_item.url;
    if (kind == QLatin1String("eject")) {
        m_button = new RowAccessoryButton(QStringLiteral("eject.fill"), 12, ControlColors::accent(), tr("Eject"), m_active,
                                          [url] { FileOperations::ejectQuietly(url); }, this);
    } else if (kind == QLatin1String("disconnect")) {
        const QString id = m_item.id;
        m_button = new RowAccessoryButton(QStringLiteral("xmark.circle.fill"), 13, ControlColors::systemRed(), tr("Disconnect"),
                                          m_active, [this, id] {
                                              // Looked up again: the server may have gone meanwhile.
                                              if (const std::optional<RemoteConnection> now = ServerStore::shared().connection(id))
                                                  ServerRowMenu::disconnect(*now, m_app);
                                          }, this);
    } else {
        m_button = new RowAccessoryButton(QStringLiteral("xmark.circle.fill"), 13, ControlColors::systemRed(),
                                          tr("Remove from Favorites"), m_active,
                                          [url] { PinnedItemsService::shared().unpin(url); }, this);
    }
    m_button->move(width() - int(SidebarRowMetrics::kHorizontalPadding) - RowAccessoryButton::kWidth,
                   (height() - RowAccessoryButton::kHeight) / 2);
    m_button->show();
    updateToolTip();
}

// ---- Drops ---------------------------------------------------------------------------------

SidebarRowDrop::Delegate SidebarRow::delegate()
{
    SidebarRowDrop::Delegate d;
    d.item = m_item;
    d.canReorder = bool(m_onReorderFavorite);
    d.sectionDrop = m_sectionDrop;
    d.inFavorites = m_inFavorites;
    d.rowHeight = height();
    d.isFolder = m_isFolder;
    d.targets = &m_targets;
    d.performFiles = [this](const QList<QUrl> &urls) { performFiles(urls); };
    d.performPin = [this](const QList<QUrl> &urls, Edge edge) {
        if (m_onPinFiles)
            m_onPinFiles(urls, edge);
    };
    d.performReorder = [this](const QUrl &url) {
        if (m_onReorderFavorite)
            m_onReorderFavorite(url);
    };
    return d;
}

void SidebarRow::setTargets(const SidebarRowDrop::Targets &before)
{
    if (before == m_targets)
        return;
    if (before.dropTargeted != m_targets.dropTargeted)
        armSpringLoading();
    update();
}

void SidebarRow::performFiles(const QList<QUrl> &urls)
{
    const bool copy = FileDropOperation::resolve(urls, m_item.url) == FileDropOperation::copy;
    startDrop(locationPane(m_app), urls, m_item.url, copy);
}

void SidebarRow::armSpringLoading()
{
    m_spring->stop();
    if (!m_targets.dropTargeted || !FileDropOperation::springLoadingEnabled() || !m_item.url.isLocalFile())
        return;
    const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(FileDropOperation::springLoadingDelay()));
    m_spring->start(delay, [this] { springLoad(); });
}

void SidebarRow::springLoad()
{
    if (!m_targets.dropTargeted)
        return;
    if (BrowserState *pane = locationPane(m_app))
        pane->navigate(m_item.url, true, false);
}

void SidebarRow::dragEnterEvent(QDragEnterEvent *event)
{
    SidebarRowDrop::Delegate d = delegate();
    if (!event->mimeData() || !d.validate(*event->mimeData())) {
        event->ignore();
        return;
    }
    const SidebarRowDrop::Targets before = m_targets;
    d.entered(*event->mimeData(), event->position().y());
    event->setDropAction(d.updated(*event->mimeData(), event->position().y()));
    event->accept();
    setTargets(before);
}

void SidebarRow::dragMoveEvent(QDragMoveEvent *event)
{
    SidebarRowDrop::Delegate d = delegate();
    if (!event->mimeData() || !d.validate(*event->mimeData())) {
        event->ignore();
        return;
    }
    const SidebarRowDrop::Targets before = m_targets;
    event->setDropAction(d.updated(*event->mimeData(), event->position().y()));
    event->accept();
    setTargets(before);
}

void SidebarRow::dragLeaveEvent(QDragLeaveEvent *)
{
    const SidebarRowDrop::Targets before = m_targets;
    delegate().exited();
    setTargets(before);
}

void SidebarRow::dropEvent(QDropEvent *event)
{
    const SidebarRowDrop::Targets before = m_targets;
    SidebarRowDrop::Delegate d = delegate();
    const bool taken = event->mimeData() && d.validate(*event->mimeData()) && d.perform(*event->mimeData(), event->position().y());
    setTargets(before);
    if (!taken) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// ---- Look ----------------------------------------------------------------------------------

QSize SidebarRow::sizeHint() const
{
    const SidebarRowMetrics m = metrics();
    double text = QFontMetricsF(controlFont(m.nameFont)).height();
    if (caption())
        text += QFontMetricsF(controlFont(m.captionFont)).height();
    const double content = std::max({m.iconFrame, text, m_button ? double(RowAccessoryButton::kHeight) : 0.0});
    return QSize(200, int(std::ceil(content + 2 * m.verticalPadding)));
}

QSize SidebarRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void SidebarRow::resizeEvent(QResizeEvent *)
{
    updateToolTip();
    if (m_button)
        m_button->move(width() - int(SidebarRowMetrics::kHorizontalPadding) - RowAccessoryButton::kWidth,
                       (height() - RowAccessoryButton::kHeight) / 2);
}

void SidebarRow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    updateButton();
    update();
}

void SidebarRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    updateButton();
    update();
}

QImage SidebarRow::tintedTemplate(const QImage &image, const QColor &color)
{
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&tinted);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), color);
    return tinted;
}

QColor SidebarRow::tintColor(const SidebarTint &tint)
{
    switch (tint.role) {
    case SidebarTint::Role::primary: return ControlColors::primary();
    case SidebarTint::Role::secondary: return ControlColors::secondary();
    case SidebarTint::Role::purple: return Palette::purple();
    case SidebarTint::Role::tag: return ThemeService::tagColor(tint.tag);
    case SidebarTint::Role::palette: return Palette::tintPalette().at(std::size_t(tint.paletteIndex) % Palette::tintPalette().size());
    }
    return ControlColors::primary();
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SidebarRowMetrics m = metrics();
    const QRectF bounds(rect());
    const QColor onAccent = ControlColors::onAccent();

    // Background.
    if (m_targets.dropTargeted || m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::selection());
        painter.drawRoundedRect(bounds, SidebarRowMetrics::kCornerRadius, SidebarRowMetrics::kCornerRadius);
    } else if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::selectionInactive(), 0.45));
        painter.drawRoundedRect(bounds, SidebarRowMetrics::kCornerRadius, SidebarRowMetrics::kCornerRadius);
    }

    // Icon.
    double x = SidebarRowMetrics::kHorizontalPadding;
    const QRectF iconFrame(x, (height() - m.iconFrame) / 2, m.iconFrame, m.iconFrame);
    const double ratio = devicePixelRatioF();
    if (const auto *symbol = std::get_if<SidebarItem::Symbol>(&m_item.icon)) {
        const int points = qRound(symbol->name == QLatin1String("circle.fill") ? m.dotSymbol : m.otherSymbol);
        const QColor color = m_active ? onAccent : tintColor(symbol->tint);
        painter.drawPixmap(QPointF(iconFrame.center().x() - points / 2.0, iconFrame.center().y() - points / 2.0),
                           symbolPixmap(symbol->name, points, color, ratio));
    } else if (const auto *image = std::get_if<SidebarItem::TemplateImage>(&m_item.icon)) {
        // A template is a mask: its alpha drawn in the text colour.
        const QRectF frame(iconFrame.center().x() - m.templateFrame / 2, iconFrame.center().y() - m.templateFrame / 2,
                           m.templateFrame, m.templateFrame);
        const QImage tinted = SidebarRow::tintedTemplate(image->image, m_active ? onAccent : ControlColors::primary());
        const QSizeF fitted = QSizeF(tinted.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2,
                                 fitted.width(), fitted.height()),
                          tinted);
    } else if (m_fileIcon) {
        painter.drawPixmap(iconFrame.topLeft(), cellIconPixmap(*m_fileIcon, m.iconFrame, ratio));
    }
    x += m.iconFrame + m.spacing;

    // From the trailing edge: the button, the gap, the badge.
    double right = buttonEdge();
    if (showsBadge()) {
        const QFont font = controlFont(m.badgeFont, QFont::Bold);
        const double w = badgeWidth(m);
        const QRectF badge(right - w, (height() - m.badgeHeight) / 2, w, m.badgeHeight);
        const QColor color = m_active ? onAccent : ControlColors::accent();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(color, 0.22));
        painter.drawRoundedRect(badge, m.badgeHeight / 2, m.badgeHeight / 2);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(badge, Qt::AlignCenter, *m_item.badge);
        right = badge.left() - m.spacing;
    }

    // Name and caption.
    const QFont nameFont = controlFont(m.nameFont, m_active ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    const std::optional<QString> captionText = caption();
    const QFont captionFont = controlFont(m.captionFont);
    const QFontMetricsF captionMetrics(captionFont);
    const double textHeight = nameMetrics.height() + (captionText ? captionMetrics.height() : 0);
    double y = (height() - textHeight) / 2;
    const double textWidth = std::max(0.0, right - x);
    painter.setFont(nameFont);
    painter.setPen(m_active ? onAccent : ControlColors::withOpacity(ControlColors::primary(), 0.88));
    painter.drawText(nameRect(), Qt::AlignLeft | Qt::AlignVCenter, shownName());
    if (captionText) {
        y += nameMetrics.height();
        painter.setFont(captionFont);
        painter.setPen(m_active ? ControlColors::withOpacity(onAccent, 0.72)
                                : ControlColors::withOpacity(ControlColors::secondary(), 0.85));
        painter.drawText(QRectF(x, y, textWidth, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         *shownCaption());
    }

    // Insertion lines.
    const auto line = [&](double top) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::accent());
        painter.drawRoundedRect(QRectF(SidebarRowMetrics::kLineInset, top, width() - 2 * SidebarRowMetrics::kLineInset,
                                       SidebarRowMetrics::kLineHeight),
                                SidebarRowMetrics::kLineRadius, SidebarRowMetrics::kLineRadius);
    };
    if (m_targets.reorderTargeted || m_targets.pinEdge == Edge::top)
        line(0);
    if (m_targets.pinEdge == Edge::bottom)
        line(height() - SidebarRowMetrics::kLineHeight);
}

} // namespace wf
