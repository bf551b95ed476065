#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class PillStyleButton;

/// A saved server on the Servers settings page: its protocol badge, its name over its
/// address, "Last connected …" when the store has a date for it, then at the right whether it
/// is connected now (a dot and "Connected", "Mounted" or "Disconnected"), "Not encrypted"
/// for a server that sends its password in the clear, and a compact "Edit" pill. Whether it
/// is connected is asked once per drawing; the row draws again when the store's dates or the
/// theme change. Screen readers read the name, then the address and the state. GUI thread.
class ServerRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPaddingX = 14;
    static constexpr int kPaddingY = 12;
    static constexpr int kSpacing = 12;
    static constexpr int kLineGap = 3;
    static constexpr int kDot = 7;

    ServerRow(const RemoteConnection &connection, std::function<void()> onEdit, QWidget *parent = nullptr);

    const RemoteConnection &connection() const { return m_connection; }
    /// The status the row drew last ("Connected", "Mounted" or "Disconnected").
    QString statusText() const;
    bool isLive() const { return m_live; }
    /// The status dot's colour for the last answer: green while live, else the secondary
    /// colour at half opacity.
    QColor dotColor() const;
    /// The status text's colour: primary while live, else secondary.
    QColor statusColor() const;
    /// The third line, empty when the store has no date for the server.
    QString lastConnectedLine() const { return m_lastConnected; }
    bool showsNotEncrypted() const;
    PillStyleButton *editButton() const { return m_edit; }
    /// What the row reads as "now" for its dates; the clock unless a test set one.
    void setNowForTesting(const QDateTime &now);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void readLastConnected();
    /// Asks whether the server is connected and updates what screen readers hear.
    void readLive();
    QString accessibleState() const;
    int statusColumnWidth() const;

    RemoteConnection m_connection;
    PillStyleButton *m_edit;
    QString m_lastConnected;
    std::optional<QDateTime> m_now;
    bool m_live = false;
};

/// The line above every server row of a list but the first: the app's divider at 40 %, 14 px
/// in from the leading edge.
QWidget *serverRowDivider();

} // namespace wf
