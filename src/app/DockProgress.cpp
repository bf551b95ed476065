/*
 * Adds up the bytes of the unfinished transfers and shows the result as one bar in the window icon
 * and as a launcher signal on D-Bus. Changes of the queue, gathered by observe(), and direct calls
 * both end in the update() that takes a list, which works out the fraction, decides whether it is
 * worth drawing and then serves the icon before the launcher. What is on display is remembered in
 * m_shown, m_lastDrawn and m_drawnIconKey, so tiny steps cost nothing and the plain icon is put
 * back when the last transfer ends.
 */
#include "app/DockProgress.h"

#include "app/AppIconService.h"
#include "operations/FileTransferRecords.h"
#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "model/SystemColors.h"
#include "ui/ThemeService.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include <algorithm>

namespace wf {

namespace {
// Qt keeps connections by name; one of our own can be closed without touching the shared session
// bus connection.
const QString kConnectionName = QStringLiteral("wrenfold-launcher-entry");

QColor fillColor()
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return colors->accent;
    return SystemColors::accent.in(ThemeService::shared().colorScheme());
}

bool isUnfinished(FileTransferStatus status)
{
    return status == FileTransferStatus::queued || status == FileTransferStatus::running || status == FileTransferStatus::paused;
}
} // namespace

DockProgress &DockProgress::shared()
{
    static DockProgress *instance = new DockProgress; // lives as long as the process
    return *instance;
}

DockProgress::~DockProgress() = default;

QString DockProgress::launcherObjectPath()
{
    return QStringLiteral("/com/fenwickery/wrenfold/LauncherEntry");
}

std::optional<double> DockProgress::overallFraction(const QList<FileTransferOperation> &operations)
{
    qint64 total = 0;
    qint64 done = 0;
    for (const FileTransferOperation &operation : operations) {
        // A finished operation leaves with its bytes, so the fraction can fall: 100 of 100 and 20
        // of 100 give 0.6, and once the first is finished the second alone gives 0.2.
        if (!isUnfinished(operation.status))
            continue;
        for (const FileTransferItem &item : operation.items) {
            total += item.totalBytes;
            done += item.bytesTransferred;
        }
    }
    if (total <= 0)
        return std::nullopt;
    // Converted before dividing, as a quotient of integers would stay 0 until the very end.
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

void DockProgress::drawBar(QPainter &painter, double progress, const QRectF &bounds, const QColor &fill)
{
    const double width = bounds.width();
    const double height = bounds.height();
    // In a square of 256 the bar is 19.2 high and 174.08 wide, with its left edge at 40.96 and its
    // top at 208.64.
    const double h = height * 0.075;
    const double w = width * 0.68;
    const double r = h / 2;
    // y points down here: the bar's bottom lies 0.11 H above the bottom edge.
    const QRectF bar(bounds.center().x() - w / 2, bounds.top() + height - height * 0.11 - h, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.28f));
    // The rim goes first and the track covers its middle. Its radius grows by the same 1.5 as its
    // edges, which keeps the round ends concentric.
    painter.drawRoundedRect(bar.adjusted(-1.5, -1.5, 1.5, 1.5), r + 1.5, r + 1.5);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.85f));
    painter.drawRoundedRect(bar, r, r);
    painter.setBrush(fill);
    // Narrower than h, the fill would lose its round ends. In a square icon this minimum holds up
    // to a progress of about 0.11 (0.075 / 0.68).
    painter.drawRoundedRect(QRectF(bar.left(), bar.top(), std::max(h, progress * w), h), r, r);
    painter.restore();
}

QImage DockProgress::drawnIcon(const QImage &icon, double progress, const QColor &fill)
{
    // Painting happens on a separate image, so the caller's icon stays as it was; the format has
    // the alpha channel the translucent rim and track blend with.
    QImage drawn = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&drawn);
    drawBar(painter, progress, QRectF(drawn.rect()), fill);
    return drawn;
}

void DockProgress::observe()
{
    // Connected once only, so a repeated call merely refreshes.
    if (!m_observing) {
        m_observing = true;
        connect(&FileTransferService::shared(), &FileTransferService::operationsChanged, this, [this] {
            if (m_updateQueued)
                return;
            m_updateQueued = true;
            QMetaObject::invokeMethod(this, [this] {
                // Cleared before the update, so that a change announced while it runs queues
                // another one instead of being lost.
                m_updateQueued = false;
                update();
            }, Qt::QueuedConnection);
        });
    }
    update();
}

void DockProgress::update()
{
    update(FileTransferService::shared().operations());
}

void DockProgress::update(const QList<FileTransferOperation> &operations)
{
    const std::optional<double> fraction = overallFraction(operations);
    AppIconService &icons = AppIconService::shared();
    if (!fraction) {
        // With no bar on display the window icon is left alone, whoever set it.
        if (!m_shown)
            return;
        // The bar is part of the icon here, so every design, classic too, is set back.
        if (qGuiApp)
            QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(icons.image(icons.effectiveChoice()))));
        sendLauncherProgress(std::nullopt);
        m_shown = false;
        m_lastDrawn = -1;
        return;
    }
    // A different key means the window icon was set elsewhere since the bar was drawn into it; the
    // bar is then gone and has to be drawn again, however small the step.
    const bool replaced = qGuiApp && QGuiApplication::windowIcon().cacheKey() != m_drawnIconKey;
    // Measured against the fraction last drawn, not the last one seen, so small steps add up:
    // after 0.50, 0.505 is skipped and 0.512 is drawn.
    if (m_shown && !replaced && std::abs(*fraction - m_lastDrawn) < 0.01)
        return;
    m_lastDrawn = *fraction;
    m_shown = true;
    if (qGuiApp) {
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(drawnIcon(icons.image(icons.effectiveChoice()), *fraction, fillColor()))));
        // Read back from the application, since that is the key the next update compares with.
        m_drawnIconKey = QGuiApplication::windowIcon().cacheKey();
    }
    sendLauncherProgress(fraction);
}

QDBusConnection *DockProgress::bus()
{
    // One attempt is made and its outcome kept, a failure too; a bus that appears later is not
    // noticed.
    if (!m_busTried) {
        m_busTried = true;
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        if (!address.isEmpty()) {
            // connectToBus() hands back an existing connection of the same name whatever the
            // address, so an earlier one has to go first.
            QDBusConnection::disconnectFromBus(kConnectionName);
            m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kConnectionName));
            if (!m_bus->isConnected())
                m_bus.reset();
        }
    }
    return m_bus.get();
}

void DockProgress::sendLauncherProgress(std::optional<double> fraction)
{
    QDBusConnection *connection = bus();
    if (!connection)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(launcherObjectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // Without a fraction the launcher is told 0.0 and invisible, which takes its bar away.
    const QVariantMap properties{{QStringLiteral("progress"), fraction.value_or(0.0)},
                                 {QStringLiteral("progress-visible"), fraction.has_value()}};
    signal << QStringLiteral("application://%1.desktop").arg(QLatin1String(platform::kBundleIdentifier)) << properties;
    connection->send(signal);
}

void DockProgress::resetForTesting()
{
    // m_observing stays set, because the connection to the queue survives the reset and must not
    // be made twice.
    m_lastDrawn = -1;
    m_shown = false;
    m_drawnIconKey = 0;
    m_busTried = false;
    m_bus.reset();
}

} // namespace wf
