#pragma once

#include "model/FileItem.h"
#include "model/icons/IconImage.h"
#include "terminal/GitStatusService.h"
#include "ui/StyledText.h"
#include "views/CellDecorations.h"

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>

#include <functional>
#include <optional>

class QPainter;

namespace wf {

/// The row of a Miller column: the item's icon, its name (the search term marked, cut in the
/// middle), a lock for a locked item, the cloud badge and, for a folder, a chevron, over the
/// row's own rounded selection fill. One record per visible row, reused for another item as
/// rows scroll; configure() fills it and the column's delegate paints it. The rename draft lives
/// here, so that it survives the editor Qt destroys on a reset. GUI thread only.
class ColumnNameCell : public QObject
{
    Q_OBJECT
public:
    static constexpr double kRowHeight = 22;
    static constexpr double kIconLeading = 12;
    static constexpr double kIconSize = 16;
    static constexpr double kNameGap = 6; ///< icon to name, and to the rename field
    static constexpr double kFontSize = 12;
    static constexpr double kLockGap = 3;
    static constexpr double kLockWidth = 10;
    static constexpr double kChevronSize = 8;
    static constexpr double kChevronTrailing = 12;
    static constexpr double kBadgeSize = 16;
    static constexpr double kBadgeGap = 4;
    static constexpr double kLockRoom = 20; ///< kept free before the chevron for the badge
    static constexpr double kSelectionInsetX = 6;
    static constexpr double kSelectionInsetY = 1;
    static constexpr double kSelectionRadius = 5;
    static constexpr double kRenameHeight = 18;
    static constexpr double kRenameGap = 6; ///< the rename field to the chevron

    /// Where everything goes in a cell of `size`, for a name `nameAdvance` wide; the lock is
    /// `lockWidth` wide (0 hides it). Painting, hit testing and the rename field share it.
    struct Layout {
        QRectF selection;
        QRectF icon;
        QRectF name; ///< as wide as the name, never past the lock's room
        QRectF lock;
        QRectF chevron;
        QRectF cloudBadge;
        QRectF renameHost;
    };
    static Layout layout(const QSizeF &size, double nameAdvance, double lockWidth);

    explicit ColumnNameCell(QObject *parent = nullptr);

    /// Shows an item; every shown value is overwritten.
    void configure(const FileItem &item, bool isSelected, bool isActiveColumn, const QString &highlightTerm);
    /// Opens the rename field's state for the current item: the draft starts as the full name.
    /// Again for the same item it keeps the draft; for another item it ends the old one first.
    void beginRename();
    /// Closes the rename field's state, if any.
    void endRename();
    /// Hands the current URL and the draft to onCommitRename; the rename ends only when the
    /// column's renaming URL changes.
    void commitRename();
    void cancelRename();

    /// The layout of this cell at `size`.
    Layout layout(const QSizeF &size) const;
    /// Draws the cell into `rect` at the device pixel ratio `ratio`.
    void paint(QPainter &painter, const QRectF &rect, double ratio) const;

    const std::optional<QUrl> &currentURL() const { return m_currentURL; }
    const QString &currentName() const { return m_currentName; }
    const QString &currentFullName() const { return m_currentFullName; }
    bool currentIsDirectory() const { return m_currentIsDirectory; }
    const QFont &font() const { return m_font; }
    /// The name's natural width in the cell's font.
    double nameAdvance() const { return m_nameAdvance; }
    /// The name as drawn into `width`: marked, and cut in the middle when it is too wide.
    StyledText shownName(double width) const;
    const IconImage &icon() const { return m_icon; }
    std::optional<GitStatusService::Status> gitStatus() const { return m_gitStatus; }
    bool showsChevron() const { return m_currentIsDirectory; }
    bool showsLock() const { return m_locked; }
    double lockWidth() const { return m_locked ? kLockWidth : 0; }
    bool showsCloudBadge() const { return !m_cloud.isHidden(); }
    const QColor &fill() const { return m_fill; }
    const QColor &nameColor() const { return m_nameColor; }
    const QColor &chevronTint() const { return m_chevronTint; }
    const QColor &lockTint() const { return m_lockTint; }

    // The rename field's side.
    bool isRenaming() const { return m_renameHostURL.has_value(); }
    const std::optional<QUrl> &renameHostURL() const { return m_renameHostURL; }
    const QString &renameBinding() const { return m_renameBinding; }
    void setRenameBinding(const QString &text) { m_renameBinding = text; }

    std::function<void(const QUrl &url, const QString &name)> onCommitRename;
    std::function<void()> onCancelRename;

    /// How icons missing from the cache are asked for: FileIcons::loadIcon unless a test
    /// installs a loader of its own (none restores it).
    using IconLoader = std::function<void(const QUrl &, std::function<void(const IconImage &)>)>;
    static void setIconLoaderForTesting(IconLoader loader);

Q_SIGNALS:
    /// An icon that was not cached arrived for the item shown now.
    void changed();

private:
    void showIcon(const IconImage &icon);

    QColor m_fill = Qt::transparent;
    FileItem m_item;
    int m_gitVersion = -1;
    std::optional<QUrl> m_currentURL;
    QString m_currentName;
    QString m_currentFullName;
    bool m_currentIsDirectory = false;
    bool m_locked = false;
    bool m_emphasized = false;
    QString m_highlightTerm;
    QFont m_font;
    double m_nameAdvance = 0;
    IconImage m_icon;
    std::optional<GitStatusService::Status> m_gitStatus;
    CloudBadgeControl m_cloud;
    QColor m_nameColor;
    QColor m_chevronTint;
    QColor m_lockTint;
    std::optional<QUrl> m_renameHostURL;
    QString m_renameBinding;
};

} // namespace wf
