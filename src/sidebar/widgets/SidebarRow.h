#pragma once

#include "model/icons/IconImage.h"
#include "sidebar/SidebarGeometry.h"
#include "sidebar/SidebarMetrics.h"
#include "sidebar/SidebarRowDrop.h"
#include "sidebar/SidebarSections.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
class Timer;
}
class AppState;
class BrowserState;

/// The trailing button of a sidebar row: a symbol that takes a tint while hovered, on a faint
/// rounded fill. 22 × 20 px. GUI thread.
class RowAccessoryButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = SidebarRowMetrics::kAccessoryWidth;
    static constexpr int kHeight = 20;
    static constexpr double kRadius = 5;

    RowAccessoryButton(QString symbol, double pointSize, QColor hoverTint, const QString &help, bool onActiveRow,
                       std::function<void()> action, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    bool isHovered() const { return m_hovered; }
    void click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_symbol;
    double m_pointSize;
    QColor m_hoverTint;
    bool m_onActiveRow;
    std::function<void()> m_action;
    bool m_hovered = false;
};

/// One row of a sidebar section: the item's icon, its name, a caption (the subtitle, or a
/// drive's free space), a badge and a trailing button (eject, disconnect, remove from
/// Favorites). It shows whether it is active, hovered, or where a drag would land, and takes
/// drops through SidebarRowDrop: files into its folder (spring-loading it after the delay),
/// files pinned beside it in Favorites, a favourite moved before it, a section moved beside its
/// section. Clicks, menus and drags of the row itself belong to whoever builds it. The folder
/// test, the icon and the free space are read off the GUI thread. GUI thread only.
class SidebarRow : public QWidget
{
    Q_OBJECT
public:
    using SectionDrop = SidebarRowDrop::SectionDrop;
    using Edge = SidebarRowDrop::Edge;

    /// `onReorderFavorite` is set on pinned rows only, `onPinFiles` in Favorites only.
    SidebarRow(AppState &app, SidebarItem item, bool isActive, std::function<void(const QUrl &)> onReorderFavorite = {},
               std::optional<SectionDrop> sectionDrop = std::nullopt, bool inFavorites = false,
               std::function<void(const QList<QUrl> &, Edge)> onPinFiles = {}, QWidget *parent = nullptr);
    ~SidebarRow() override;

    const SidebarItem &item() const { return m_item; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isHovered() const { return m_hovered; }
    const SidebarRowDrop::Targets &targets() const { return m_targets; }
    /// The folder test's answer; false until it comes.
    bool isFolder() const { return m_isFolder; }
    /// The formatted free space of a drive, once read.
    const std::optional<QString> &freeSpace() const { return m_freeSpace; }
    /// Whether the file icon has arrived.
    bool hasFileIcon() const { return m_fileIcon.has_value(); }
    /// The trailing button shown now, if any.
    RowAccessoryButton *accessoryButton() const { return m_button; }
    /// The caption under the name: the subtitle, else "<free space> free", else none.
    std::optional<QString> caption() const;
    /// The caption as the row draws it at its width: whole, or cut at its end.
    std::optional<QString> shownCaption() const;
    /// The name as the row draws it at its width: whole, or cut at its end to fit nameRect().
    QString shownName() const;
    static constexpr qsizetype kKeptNameCharacters = 12;
    /// Where the name is drawn: from the icon to the badge or the trailing button, never over
    /// either.
    QRectF nameRect() const;
    /// Whether the badge shows: a label only while the whole name fits beside it, a count
    /// (digits only) while the name's first kKeptNameCharacters characters do. Otherwise the
    /// tooltip carries it.
    bool showsBadge() const;

    /// Drops files into the row's location: copy or move by the keys held now, through the
    /// location pane.
    void performFiles(const QList<QUrl> &urls);

    /// The pane a row acts on: the window's active pane, or the server pane its local companion
    /// belongs to.
    static BrowserState *locationPane(AppState &app);

    /// The bytes a user may still write on the volume holding `url`, or none when it cannot be
    /// read or nothing is free. Blocks on disk: call off the GUI thread.
    static std::optional<qint64> freeBytes(const QUrl &url);
    /// freeBytes() as a byte count ("412 GB").
    static std::optional<QString> freeSpaceText(const QUrl &url);

    /// The clock of spring loading (tests install a ManualTimeSource; none goes back to the
    /// system's). Affects rows made afterwards.
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);

    /// The colour of a row icon's tint role, in the theme in force.
    static QColor tintColor(const SidebarTint &tint);
    /// A template image (a mask) in one colour: its alpha kept, every pixel `color`.
    static QImage tintedTemplate(const QImage &image, const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The background tasks of the row (folder test, icon, free space) are done.
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    SidebarRowDrop::Delegate delegate();
    void setTargets(const SidebarRowDrop::Targets &targets);
    void armSpringLoading();
    void springLoad();
    void startLoads();
    void finishLoad();
    void updateButton();
    SidebarRowMetrics metrics() const;
    /// Where the trailing button's room begins, the gap before it taken off.
    double buttonEdge() const;
    /// The badge's width; 0 without a badge.
    double badgeWidth(const SidebarRowMetrics &m) const;
    void updateToolTip();

    AppState &m_app;
    SidebarItem m_item;
    bool m_active;
    std::function<void(const QUrl &)> m_onReorderFavorite;
    std::optional<SectionDrop> m_sectionDrop;
    bool m_inFavorites;
    std::function<void(const QList<QUrl> &, Edge)> m_onPinFiles;

    bool m_hovered = false;
    SidebarRowDrop::Targets m_targets;
    bool m_isFolder = false;
    std::optional<IconImage> m_fileIcon;
    std::optional<QString> m_freeSpace;
    bool m_showsFreeSpace = false; ///< a drive's row whose caption is its free space
    int m_pendingLoads = 0;
    RowAccessoryButton *m_button = nullptr;
    QString m_buttonKind;
    std::shared_ptr<platform::TimeSource> m_clock;
    std::unique_ptr<platform::Timer> m_spring;
    std::unique_ptr<platform::Timer> m_freeSpaceTick; ///< every 30 s while a transfer runs
    bool m_readingFreeSpace = false;
    /// Reads the free space again (off the GUI thread) and shows it.
    void readFreeSpace();
    /// Follows the transfer queue: a read at each transfer's end, and ticks while one runs.
    void followTransfers();
    /// Keeps the 30 s tick going while any transfer of the queue runs.
    void scheduleFreeSpaceTick();
};

} // namespace wf
