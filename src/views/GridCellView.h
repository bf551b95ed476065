#pragma once

#include "model/FileItem.h"
#include "views/CellThumbnails.h"
#include "views/GridOptions.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <memory>
#include <optional>

namespace wf {

/// One tile of the icon grid: a record per tile on screen, kept in a CellRecordPool keyed by
/// URL and reused as tiles scroll. It holds the tile's thumbnail request and its rename draft;
/// its frames come from one pure function, layout(), that painting and clicks share.
/// GUI thread only.
// TODO(stand-in): configure() (selection, alpha, git dot, badge, name and information line)
// and paint() come next; the record holds the thumbnail protocol, the rename state and the
// geometry so far.
class GridCellView
{
public:
    /// The grid settings every tile lays itself out with; the grid host writes them.
    static GridOptions::Values &sharedOptions();

    struct ThumbnailKey {
        QString identity; ///< "path#mtime"
        QString key;      ///< "identity#bucket"
    };
    /// The identity of the file version and the key of the picture asked for it. Pure.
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
        std::optional<qint64> size;
        std::optional<qint64> packageSize;   ///< never on Linux: applications are plain files
        std::optional<QString> folderCount;  ///< the folder's item count, written, when known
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
    GridCellView(const GridCellView &) = delete;
    GridCellView &operator=(const GridCellView &) = delete;

    /// Asks for the picture of `item` at `iconSize`: nothing for the key already asked; a new
    /// file version shows its cached or type icon at once; a new bucket alone keeps the current
    /// image until the new one comes. The request is loadCellThumbnail().
    void requestThumbnail(const FileItem &item, double iconSize);
    /// Shows `image` when `key` is still the cell's; drops it otherwise (or when the cell went).
    static void applyThumbnail(const QImage &image, const std::weak_ptr<GridCellView> &cell, const QString &key);
    const QImage &image() const { return m_image; }
    const QString &lastKey() const { return m_lastKey; }

    bool isRenaming(const QUrl &url) const { return m_renameURL && *m_renameURL == url; }
    /// Starts, keeps or ends the rename of `item`. Starting sets the draft to the name and
    /// selects the whole name of a folder, the name without its extension of a file; the same
    /// URL again keeps what was typed.
    void setRenaming(bool renaming, const FileItem &item);
    QString renameDraft;
    /// The selected part of the draft: start and length.
    std::pair<int, int> renameSelection{0, 0};

    /// The shared pointer the tile's loads hold weakly (set by whoever made the record).
    std::weak_ptr<GridCellView> self;

private:
    QImage m_image;
    QString m_lastKey;
    QString m_lastIdentity;
    CellThumbnailRequest m_request;
    std::optional<QUrl> m_renameURL;
};

} // namespace wf
