#pragma once

#include "network/NetworkDirectory.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class AppState;
class NetworkModel;

/// The selected computer on the Network page: its symbol, name and status line, "Eject All"
/// while a share is mounted, a "…" menu with "Connect As…" and "Reload", then its shares, as
/// rows when `asList` and otherwise as tiles in as many 170–230 px columns as fit, 12 px
/// apart. With no shares: "Loading shared folders…" while listing, "This computer is not
/// answering." with "Try Again" when unavailable, else "No shared folders to show." with
/// "Connect…". At most 760 px wide, padded 20/16 px. GUI thread.
class NetworkComputerDetail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;
    static constexpr int kTileMin = 170;
    static constexpr int kTileMax = 230;
    static constexpr int kTileSpacing = 12;

    NetworkComputerDetail(NetworkComputer computer, NetworkModel *model, bool asList, AppState *app,
                          std::function<void()> reload, QWidget *parent = nullptr);

    /// "Connecting…", "Unavailable", "Not connected" or "%1 of %2 shares connected".
    static QString statusLine(const NetworkComputer &computer);
    /// How many tile columns fit in `width`, and how wide each is.
    static std::pair<int, int> tileColumns(int width);

private:
    QWidget *makeEmptyShares(QWidget *parent);

    NetworkComputer m_computer;
    QPointer<NetworkModel> m_model;
    QPointer<AppState> m_app;
    std::function<void()> m_reload;
};

} // namespace wf
