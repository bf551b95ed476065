#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <memory>
#include <optional>

class QDBusConnection;
class QPainter;
class QRectF;

namespace wf {

struct FileTransferOperation;

/// The combined progress of the unfinished transfers on the app's launcher entry and its
/// window icon. GUI thread.
///
/// Two outlets: the desktop's launcher (com.canonical.Unity.LauncherEntry.Update on the session
/// bus of DBUS_SESSION_BUS_ADDRESS, honoured by Plasma's task manager, Dash to Dock and Plank;
/// nothing without a bus), and the window icon X11 taskbars show, which gets the icon in force
/// with a bar drawn into it. Redrawn only for a change of at least one percent.
class DockProgress : public QObject
{
    Q_OBJECT
public:
    static DockProgress &shared();
    ~DockProgress() override;

    /// Follows the transfer queue: one update() now, and one at the next event-loop turn after
    /// any change of the queue, however many changes came.
    void observe();
    /// Brings both outlets in line with the queue's overall fraction.
    void update();
    /// The same for a list of operations in place of the queue's.
    void update(const QList<FileTransferOperation> &operations);

    /// Bytes done over bytes to do, clamped to 0…1, over the queued, running and paused
    /// operations; none without such operations or when their total is 0. Pure.
    static std::optional<double> overallFraction(const QList<FileTransferOperation> &operations);
    /// The bar for `progress` near the bottom of `bounds` (y down): a rim, a track and a fill
    /// never narrower than the bar is high.
    static void drawBar(QPainter &painter, double progress, const QRectF &bounds, const QColor &fill);
    /// The icon with the bar drawn into it.
    static QImage drawnIcon(const QImage &icon, double progress, const QColor &fill);

    /// The fraction last drawn; −1 when none is shown.
    double lastDrawn() const { return m_lastDrawn; }
    /// The launcher's object path our signals come from.
    static QString launcherObjectPath();
    /// Forgets what was shown and the bus (tests).
    void resetForTesting();

private:
    DockProgress() = default;
    QDBusConnection *bus();
    void sendLauncherProgress(std::optional<double> fraction);

    double m_lastDrawn = -1;
    bool m_shown = false;
    qint64 m_drawnIconKey = 0;
    bool m_updateQueued = false;
    bool m_observing = false;
    bool m_busTried = false;
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace wf
