#pragma once

#include "network/NetworkDirectory.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace wf {

class AppState;
class BrowserState;
class NetworkConnectSheet;
class NetworkModel;

/// The Network page of a pane: the computers of its NetworkModel in two sections ("Your
/// computers", "Nearby") beside the detail of the selected one, or an empty page while there
/// are none. The selection lives in the pane's location, so Back and Forward move between
/// computers. While shown, discovery runs; hidden or destroyed after a start, it stops. Mounts
/// and unmounts read the shares again. GUI thread.
class NetworkBrowseView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNarrowList = 200;
    static constexpr int kWideList = 260;
    static constexpr int kWideFrom = 760;

    /// A page with its own live model.
    explicit NetworkBrowseView(BrowserState *state, QWidget *parent = nullptr);
    /// A page showing `model` (a demo model in tests), which it owns.
    NetworkBrowseView(BrowserState *state, std::unique_ptr<NetworkModel> model, QWidget *parent = nullptr);
    ~NetworkBrowseView() override;

    NetworkModel &model() const { return *m_model; }
    BrowserState *state() const { return m_state; }
    /// The computer the detail shows: the one the location names, else the first of one's
    /// own, else the first.
    std::optional<NetworkComputer> selectedComputer() const;
    /// The list's width: 200 px below a page width of 760, else 260.
    static int listWidth(int pageWidth);
    int pageWidth() const { return m_width; }

    /// Scans, forgets the probes and reads the mounts again (live source only).
    void reload();
    /// Opens the window's server sheet for a new server of the last used scheme.
    void connectToServer();
    /// The sign-in sheet shown for the model's signIn computer, if one is open.
    NetworkConnectSheet *signInSheet() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void rebuildContent();
    QWidget *makeEmptyPage();
    QWidget *makeList(const QList<NetworkComputer> &computers, const std::optional<NetworkComputer> &selected);
    QWidget *makeSectionHeader(const QString &title, bool withAccessory);
    void stopDiscovery();
    void showSignIn();
    void requestNamedComputer();
    void selectionMayHaveChanged();
    QStringList visibleSavedServerIDs() const;
    AppState *app() const;

    QPointer<BrowserState> m_state;
    std::unique_ptr<NetworkModel> m_model;
    int m_width = 900;
    QHBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    std::optional<QString> m_selectedID;
    QStringList m_savedIDs;
    bool m_rebuildQueued = false;
    QPointer<NetworkConnectSheet> m_sheet;
};

} // namespace wf
