#pragma once

#include "model/FileItem.h"
#include "model/icons/IconImage.h"
#include "views/CellDecorations.h"
#include "views/CellThumbnails.h"
#include "views/GridOptions.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace wf {

/// One tile of the icon grid: a record per tile on screen, kept in a CellRecordPool keyed by
/// URL and reused as tiles scroll. It holds the tile's thumbnail request and its rename draft;
/// its frames come from one pure function, layout(), that painting and clicks share.
/// configure() fills the record from the file and the shared services; paint() draws it,
/// reading the theme's colours at each paint so that a theme switch reaches every tile.
/// GUI thread only.
class GridCellView
{
public:
    /// The grid settings every tile lays itself out with; the grid host writes them.
    static GridOptions::Values &sharedOptions();

    struct ThumbnailKey {
        QString identity; ///< "path#mtime#size", then "#device:inode" where that is known
        QString key;      ///< "identity#bucket"
    };
    /// The identity of the file version (which file the item reader found under the name
    /// among it) and the key of the picture asked for it.
    static ThumbnailKey thumbnailKey(const FileItem &item, double iconSize);
    /// The last component of the parent folder; when that is empty or "/", the host (in
    /// brackets for IPv6) of a URL that has one, else "/". Pure.
    static QString parentFolderName(const QUrl &url);

    /// The tile's opacity: 0.45 when dimmed (cut, or not downloaded), else 0.55 while an
    /// archive job writes the file, else 1. Pure.
    static double alpha(bool dimmed, bool busy);

    /// What the information line may say, gathered by configuration.
    struct InfoInputs {
        std::optional<QString> cloudSubtitle; ///< the cloud state's subtitle for the size
        bool showItemInfo = true;
        bool searching = false;
        QUrl url;
        bool isDirectory = false;
        bool isCloudEvicted = false;
        std::optional<qint64> size{};
        std::optional<qint64> packageSize{};   ///< never on Linux: applications are plain files
        std::optional<QString> folderCount{};  ///< the folder's item count, written, when known
    };
    /// The information line's text, the first that applies: the cloud subtitle; nothing with
    /// the setting off; the parent folder while searching; a package's size; a file's size; a
    /// folder's known item count. None hides the line. Pure.
    static std::optional<QString> informationText(const InfoInputs &inputs);

    /// What layout() needs beyond the settings.
    struct LayoutInput {
        QSizeF size;
        double iconSize = 72;
        GridOptions::Values options;
        double measuredNameHeight = 16; ///< the name's wrapped height at the name width
        bool infoVisible = true;
        int tagCount = 0;
        bool busy = false;
    };
    struct Frames {
        QRectF icon;
        QRectF gitDot;
        QRectF badge;
        QRectF name;
        QRectF info; ///< empty when hidden
        QRectF tagDots;
        QRectF busyBar; ///< empty unless busy
        QRectF renameField;
    };
    /// Every frame of a tile. Pure but for the cached line heights.
    static Frames layout(const LayoutInput &input);
    /// The name column's width for a tile size (the width the name is measured at). Pure.
    static double nameWidth(const QSizeF &size, double iconSize, const GridOptions::Values &options);
    /// The highest the name may grow: two lines, more for a larger text size.
    static double nameLimit(double textSize);

    GridCellView() = default;
    ~GridCellView();

    /// Fills the tile for `item`: the selection, the busy bar and the opacity, the picture
    /// (requestThumbnail()), the git dot, the cloud badge, the name (with `searchText` marked),
    /// the information line, the tag dots and the rename state. Reads sharedOptions().
    void configure(const FileItem &item, bool selected, bool renaming, bool dimmed, const QString &searchText,
                   double iconSize, bool searching);

    /// How the tile is drawn besides its record.
    struct PaintState {
        double devicePixelRatio = 2;
        double animationPhase = 0; ///< 0…1, the cells' shared phase for the busy bar and spinner
    };
    /// Draws the tile into `rect` (the tile's frame in the grid).
    void paint(QPainter &painter, const QRectF &rect, const PaintState &state) const;
    /// The frames of this tile at `size`, the ones paint() uses (the name measured as wrapped).
    Frames layout(const QSizeF &size) const;
    /// The tile's picture (its thumbnail, else its icon) fitted in the icon square, at the
    /// pixel ratio `ratio`: what a drag of the tile shows.
    QPixmap picture(double ratio) const;

    // What configure() decided, read by painting, hit testing and accessibility.
    const FileItem &item() const { return m_item; }
    double iconSize() const { return m_iconSize; }
    bool isSelected() const { return m_selected; }
    /// The opacity of the whole tile, alpha() of the last configuration.
    double opacity() const { return m_alpha; }
    bool showsBusyBar() const { return m_busy; }
    std::optional<GitStatusService::Status> gitStatus() const { return m_git; }
    const CloudBadgeControl &cloudBadge() const { return m_cloud; }
    /// A click on the badge's frame reaches the badge here.
    void tapCloudBadge() { m_cloud.tapped(); }
    const CellNameString &name() const { return m_name; }
    /// The information line's text; none when the line is hidden.
    const std::optional<QString> &informationLine() const { return m_info; }
    const QFont &informationFont() const { return m_infoFont; }
    const QList<QColor> &tagColors() const { return m_tagDots.colors; }
    /// The icon shown until a picture comes (the cached icon, else the type's).
    const IconImage &icon() const { return m_icon; }
    /// Called when a picture came for the current key, so the view repaints the tile.
    std::function<void()> onImageChanged;
    GridCellView(const GridCellView &) = delete;
    GridCellView &operator=(const GridCellView &) = delete;

    /// Asks for the picture of `item` at `iconSize`: nothing for the key already asked; a new
    /// file version shows its cached or type icon at once; a new bucket alone keeps the current
    /// image until the new one comes. The request is loadCellThumbnail().
    void requestThumbnail(const FileItem &item, double iconSize);
    /// Shows `image` when `key` is still the cell's; drops it otherwise (or when the cell went).
    static void applyThumbnail(const QImage &image, const std::weak_ptr<GridCellView> &cell, const QString &key);
    /// The picture that came for the current file; null while its icon() shows.
    const QImage &image() const { return m_image; }
    const QString &lastKey() const { return m_lastKey; }

    bool isRenaming(const QUrl &url) const { return m_renameURL && *m_renameURL == url; }
    /// Whether any file is being renamed in this tile (a record pool never reuses it then).
    bool isRenaming() const { return m_renameURL.has_value(); }
    /// Starts, keeps or ends the rename of `item`. Starting sets the draft to the name and
    /// selects the whole name of a folder, the name without its extension of a file; the same
    /// URL again keeps what was typed.
    void setRenaming(bool renaming, const FileItem &item);
    QString renameDraft;
    /// The selected part of the draft: start and length.
    std::pair<int, int> renameSelection{0, 0};

    /// The shared pointer the tile's loads hold weakly (set by whoever made the record).
    std::weak_ptr<GridCellView> self;

    /// The name laid out at `width` as paint() draws it, kept while neither the name nor the
    /// width changes.
    const QList<StyledLine> &nameLines(double width) const;

private:
    double nameHeight(double width) const;
    /// The picture fitted in `square`, made once per image, size and ratio.
    const QPixmap &pictureIn(const QSizeF &square, double ratio) const;

    FileItem m_item;
    double m_iconSize = 64;
    bool m_selected = false;
    bool m_busy = false;
    double m_alpha = 1;
    std::optional<GitStatusService::Status> m_git;
    CloudBadgeControl m_cloud;
    QFont m_nameFont;
    CellNameString m_name;
    std::optional<QString> m_info;
    QFont m_infoFont;
    TagDotsLayerView m_tagDots;
    IconImage m_icon;
    QImage m_image;
    QString m_lastKey;
    QString m_lastIdentity;
    CellThumbnailRequest m_request;
    std::optional<QUrl> m_renameURL;

    // What the last paint drew, kept until what it shows changes.
    struct PaintMemo {
        QPixmap picture;        ///< the image or the icon, at its drawn size and pixel ratio
        qint64 pictureSource = 0; ///< the image's cache key, or 0 for the icon
        QSizeF pictureSize;
        double pictureRatio = 0;
        double nameWidth = -1;
        QList<StyledLine> nameLines;
    };
    mutable PaintMemo m_memo;
};

} // namespace wf
