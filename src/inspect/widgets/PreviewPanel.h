#pragma once

#include "model/FileItem.h"
#include "ui/widgets/SurfaceBackground.h"

#include <QtCore/QPointer>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class AppState;
class BrowserState;
class LineLimitedLabel;
class MetadataView;
class PillButton;
class SymbolButton;

namespace platform {
class TimeSource;
class Timer;
} // namespace platform

/// The side preview of a pane's selection: the media area (a folder's thumbnail, a cloud
/// placeholder, an archive or phone item's copy, the player, or the Quick Look view), the
/// height handle, and the scrolling information: name, kind line, Quick Look / Show Email /
/// Show in File Manager, and the facts (MetadataView). It shows the first selected item in
/// display order (the compact info bar's rule), resolved from `known`, the pane's listing, or
/// the disk; selection changes are followed 0.16 s after the last one. GUI thread only.
class PreviewPanel : public SurfaceBackground
{
    Q_OBJECT
public:
    static constexpr int kMinimumMediaHeight = 120;
    static constexpr int kInformationRoom = 180;

    PreviewPanel(BrowserState *state, std::optional<FileItem> known = std::nullopt, QWidget *parent = nullptr);
    explicit PreviewPanel(BrowserState *state, QWidget *parent) : PreviewPanel(state, std::nullopt, parent) { }
    ~PreviewPanel() override;

    BrowserState *state() const { return m_state.data(); }
    /// The pane was replaced: the panel shows the new one's selection at once.
    void setState(BrowserState *state);
    /// The record the creator holds for the selected URL (the column view's previewed item).
    void setKnown(const std::optional<FileItem> &known);

    const std::optional<FileItem> &shownItem() const { return m_item; }
    bool showsEmptyState() const;
    /// The media area's content ("folder", "cloud", "archive", "device", "media", "quickLook").
    QString mediaCase() const { return m_mediaCase; }
    QWidget *mediaContent() const { return m_mediaContent; }
    MetadataView *metadata() const { return m_metadata; }
    QString kindLine() const;
    QAbstractButton *quickLookButton() const;
    QAbstractButton *showEmailButton() const;
    QAbstractButton *revealButton() const;
    /// How many times an item was resolved (tests).
    int resolves() const { return m_resolves; }
    /// The media area's height while a height is stored; none while it takes its natural height.
    std::optional<int> fixedMediaHeight() const;

    /// min(max(stored, 120), max(panel − 180, 120)). Pure.
    static int mediaHeightFor(double stored, int panelHeight);
    /// "Folder"; else the type's description or "Document", then " · " and the size. Pure.
    static QString kindLine(const FileItem &item);

    /// Tests: the clock of the selection debounce for panels made afterwards.
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectState();
    void selectionChanged();
    void itemsChanged();
    void resolveNow();
    void apply(const std::optional<FileItem> &item);
    void buildMedia();
    void updateInformation();
    void updateMediaHeight();
    AppState *app() const;
    std::optional<QUrl> firstSelectedURL() const;
    /// The pane's record of `url`, if it lists one.
    std::optional<FileItem> listedItem(const QUrl &url) const;
    /// Whether the pane now lists another version of the file shown (a new date or size).
    bool showsAnotherVersion() const;

    QPointer<BrowserState> m_state;
    std::optional<FileItem> m_known;
    std::optional<FileItem> m_item;
    std::optional<QUrl> m_firstURL;
    qsizetype m_itemCount = -1;
    int m_resolves = 0;
    quint64 m_generation = 0;
    std::shared_ptr<platform::TimeSource> m_time;
    std::unique_ptr<platform::Timer> m_debounce;
    QString m_mediaPath; ///< the path and version the media area shows
    QString m_mediaCase;
    QWidget *m_empty;
    QWidget *m_content;
    QWidget *m_media;
    QVBoxLayout *m_mediaLayout;
    QWidget *m_mediaContent = nullptr;
    QWidget *m_heightHandle;
    QScrollArea *m_scroll;
    LineLimitedLabel *m_name;
    QLabel *m_kind;
    QLabel *m_mailNote;
    PillButton *m_quickLook;
    PillButton *m_showEmail;
    SymbolButton *m_reveal;
    MetadataView *m_metadata;
    QMetaObject::Connection m_selectionConnection;
    QMetaObject::Connection m_itemsConnection;
};

} // namespace wf
