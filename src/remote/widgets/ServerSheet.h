#pragma once

#include "model/locations/RemoteScheme.h"
#include "remote/ServerConnectRequest.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

namespace wf {

class AppState;
class BrowserState;
class ServerSheetFields;
class ServerSheetModel;
class ServerSheetOptions;
class ServerSheetSummary;
class ServerSheetTiles;
class ServerSheetFooter;
class ServerStatusCard;
class ServerTrustPrompt;

/// The sheet that connects to a server, adds one, edits one or signs in again: 480 px wide, the
/// header, the phase's content (idle: the scheme tiles and their hint, the rows, the failure or
/// the passed test, the check boxes and Options, a reconnect's failure above the rows;
/// connecting: what is being connected and its card), a divider at 50 % and the footer, all
/// drawn from its ServerSheetModel; the window title follows the model's title. Every
/// dismissal, Escape included, ends in finished(). GUI thread.
class ServerSheet : public WindowSheet
{
    Q_OBJECT

public:
    /// The sheet for `request`, opened over the window whose active pane is `activeBrowser`;
    /// `app` is that window's state (none from Settings).
    ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, AppState *app, QWidget *parent = nullptr);
    ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent = nullptr);

    static constexpr int kWidth = 480;

    const ServerConnectRequest &request() const { return m_request; }
    /// What the sheet draws and edits.
    ServerSheetModel &model() const;
    BrowserState *activeBrowser() const;

    /// The entry that shows `field` now, when one does.
    QLineEdit *entryFor(int field) const;

    /// The height the content asks for at the sheet's width.
    int fittingHeight() const;
    /// Whether the height is sliding to a new fit.
    bool isResizing() const;

    ServerSheetFooter *footer() const { return m_footerBar; }

    /// Any end of the sheet ends the running attempt first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    /// Escape presses the phase's Cancel: it closes the sheet only while idle.
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Follows the model: the window title, the phase's content and the cards.
    void refresh();
    void focusField(int field);
    QCoro::Task<> askToForget();
    /// Takes the height the content asks for: sliding over 0.18 s after a change of phase,
    /// failure or Options, at once otherwise.
    void fitHeight();

    ServerConnectRequest m_request;
    QPointer<BrowserState> m_activeBrowser;
    ServerSheetModel *m_model;
    QWidget *m_idle = nullptr;
    ServerSheetTiles *m_tiles = nullptr;
    QLabel *m_hint = nullptr;
    ServerSheetFields *m_fields = nullptr;
    ServerSheetOptions *m_options = nullptr;
    ServerStatusCard *m_passed = nullptr;
    QWidget *m_connectingContent = nullptr;
    ServerSheetSummary *m_summary = nullptr;
    ServerStatusCard *m_connecting = nullptr;
    ServerTrustPrompt *m_trust = nullptr;
    ServerSheetFooter *m_footerBar = nullptr;
    bool m_focusedOnce = false;
    bool m_slideNextFit = false;
    QVariantAnimation *m_heightSlide = nullptr;
};

} // namespace wf
