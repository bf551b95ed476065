#pragma once

#include "offload/CameraCard.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QMenu;

namespace wf {

class AccentSplitButton;
class BrowserState;
class MiddleElidedLabel;
class SymbolTile;
class VolumeChangeWatcher;

/// The header of a camera card's root, in place of the pane header: the card's tile and name,
/// how many files it holds and whether they are all verified on the offload drives (or how
/// many were shot since), and Offload with its menu of destination drives.
///
/// The card is counted on the utility pool when the header appears, after every saved record
/// or destination list, and after every change a watcher of the card's volume reports; the
/// last count stays on screen until the next lands. The menu's folders are looked at on the
/// pool as it opens; nothing reads the disk while drawing. GUI thread.
class CardHeader : public QWidget
{
    Q_OBJECT
public:
    /// What the card holds, once counted.
    struct Summary {
        qint64 files = 0;
        qint64 bytes = 0;
        friend bool operator==(const Summary &, const Summary &) = default;
    };

    CardHeader(const CameraCard &card, BrowserState *state, QWidget *parent = nullptr);
    ~CardHeader() override;

    const CameraCard &card() const { return m_card; }
    const std::optional<Summary> &summary() const { return m_summary; }
    /// Change reports from the card's volume since the header appeared.
    int changes() const { return m_changes; }
    /// Counts finished and taken (tests).
    int countsLanded() const { return m_countsLanded; }
    /// Looks at the menu's folders finished and taken (tests).
    int folderLooksLanded() const { return m_folderLooksLanded; }
    AccentSplitButton *offloadButton() const { return m_button; }
    QMenu *offloadMenu() const { return m_menu; }
    /// The watcher of the card's volume while the header shows; none otherwise.
    VolumeChangeWatcher *watcher() const { return m_watcher.get(); }

    /// The button's text for `card` with these destinations and these cards being offloaded.
    static QString buttonText(const CameraCard &card, const QList<QUrl> &destinations, const QSet<QString> &running);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// What the menu needs to know of the disk, looked at on the pool.
    struct Folders {
        QList<QUrl> destinations;
        QList<bool> present{};      ///< per destination: it exists and is a folder
        int lastOffload = -1;     ///< the first present destination, with a record
        bool lastOffloadPresent = false; ///< the card's folder exists there
        friend bool operator==(const Folders &, const Folders &) = default;
    };

    void applyChrome();
    void applyButton();
    void applySummary();
    void applyForm();
    void recount();
    void startWatching();
    void stopWatching();
    void lookAtFolders();
    void fillMenu();
    QString countKey() const;

    CameraCard m_card;
    QPointer<BrowserState> m_state;
    SymbolTile *m_tile;
    MiddleElidedLabel *m_name;
    QWidget *m_summaryLine;
    QLabel *m_count;
    QLabel *m_bytes;
    QList<QLabel *> m_dots;
    QWidget *m_verified;
    QLabel *m_verifiedText;
    QLabel *m_newFiles;
    AccentSplitButton *m_button;
    QMenu *m_menu;
    std::unique_ptr<VolumeChangeWatcher> m_watcher;
    std::optional<Summary> m_summary;
    std::optional<Folders> m_folders;
    QString m_countedKey;   ///< the key of the newest count asked for
    quint64 m_countAsked = 0;
    quint64 m_countTaken = 0;
    quint64 m_folderLook = 0;
    int m_changes = 0;
    int m_countsLanded = 0;
    int m_folderLooksLanded = 0;
};

} // namespace wf
