#pragma once

#include "model/FileItem.h"
#include "model/icons/IconImage.h"
#include "views/CellDecorations.h"
#include "views/CellThumbnails.h"
#include "views/GuideColors.h"
#include "views/NameCellLayout.h"
#include "views/NameCellOutline.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <functional>
#include <optional>

class QPainter;

namespace wf {

/// The Name cell of the list: what one row shows. One record is kept per visible row, keyed
/// by the item's URL and reused for another item as rows scroll; configure() fills it and the
/// list's delegate paints it with paint(). The thumbnail and the rename draft live here, so
/// that they outlive the views Qt makes and destroys (the rename field, a model reset).
///
/// GUI thread only.
class FileTableNameCell : public QObject
{
    Q_OBJECT
public:
    using Guide = NameCellGuide;
    using Outline = NameCellOutline;

    /// What configure() takes for one row.
    struct Configuration {
        FileItem item;
        bool dimmed = false;   ///< drawn faded
        bool renaming = false; ///< the item is being renamed in place
        int refreshToken = 0;  ///< the pane's refresh counter: a new one asks for new thumbnails
        QString highlight{};   ///< the search text to mark in the name
        double iconSize = 18;
        double fontSize = 12;
        std::optional<Outline> outline{};
        std::function<void(const QString &name)> onCommitRename{};
        std::function<void()> onCancelRename{};
    };

    enum class InitialSelection { fullName, stemOnly };

    explicit FileTableNameCell(QObject *parent = nullptr);

    void configure(const Configuration &configuration);

    /// How the row is drawn besides its record.
    struct PaintState {
        bool selected = false;
        bool focused = false; ///< the table has the keyboard (selected rows are emphasized)
        double devicePixelRatio = 2;
        double animationPhase = 0; ///< 0…1, for the spinner and the busy bar
    };

    /// Draws the cell into `rect` (the row's full height in the Name column).
    void paint(QPainter &painter, const QRectF &rect, const PaintState &state) const;

    /// Frames for a cell size, the same ones paint() uses.
    NameCellLayout layout(const QSizeF &size) const;

    // What configure() decided, read by painting, hit testing and accessibility.
    const FileItem &item() const { return m_item; }
    double iconSize() const { return m_iconSize; }
    const std::optional<Outline> &outline() const { return m_outline; }
    const QFont &font() const { return m_font; }
    const CellNameString &name() const { return m_name; }
    /// The thumbnail when one came for the current key, else the icon shown at once.
    const IconImage &icon() const { return m_icon; }
    const QImage &thumbnail() const { return m_thumbnail; }
    std::optional<QColor> gitDotColor() const { return m_gitDot; }
    bool showsOpeningSpinner() const { return m_openingSpinner; }
    bool showsBusyBar() const { return m_busyBar; }
    double alpha() const { return m_alpha; }
    const QList<QColor> &tagColors() const { return m_tagDots.colors; }
    bool showsCloudBadge() const { return !m_cloud.isHidden(); }
    const CloudBadgeControl &cloudBadge() const { return m_cloud; }
    /// A click on the badge's frame (layout().cloudBadge) reaches the badge here.
    void tapCloudBadge() { m_cloud.tapped(); }
    const GuideColors &guideColors() const { return m_guideColors; }
    /// "Collapse" or "Expand" for a row with a triangle, else empty; and its value, "1" or "0".
    QString disclosureAccessibleText() const;
    QString disclosureAccessibleValue() const;
    const std::optional<QString> &lastThumbKey() const { return m_lastThumbKey; }

    // The rename field's side.
    bool isRenaming() const { return m_renameHostUrl.has_value(); }
    const QString &renameDraft() const { return m_renameDraft; }
    void setRenameDraft(const QString &text) { m_renameDraft = text; }
    InitialSelection renameSelection() const;
    bool renameSplitsExtension() const { return !m_item.isDirectory; }
    /// Hands the draft to the commit callback and empties it.
    void commitRename();
    /// Empties the draft and calls the cancel callback.
    void cancelRename();

    /// The thumbnail key of an item: path # modification time # icon size # refresh token, then
    /// "#device:inode" where the item reader found the file under its name.
    static QString thumbnailKey(const FileItem &item, double iconSize, int refreshToken);

Q_SIGNALS:
    /// Something drawn changed outside configure() (a thumbnail came).
    void changed();

private:
    void requestThumbnail(const QString &key);
    void setUpRename(bool renaming);

    FileItem m_item;
    double m_iconSize = 18;
    std::optional<Outline> m_outline;
    QFont m_font;
    CellNameString m_name;
    IconImage m_icon;
    QImage m_thumbnail;
    std::optional<QColor> m_gitDot;
    QColor m_gitDotBorder;
    bool m_openingSpinner = false;
    bool m_busyBar = false;
    double m_alpha = 1;
    TagDotsLayerView m_tagDots;
    CloudBadgeControl m_cloud;
    GuideColors m_guideColors;
    std::optional<QString> m_lastThumbKey;
    CellThumbnailRequest m_thumbTask;
    std::optional<QUrl> m_renameHostUrl;
    QString m_renameDraft;
    std::function<void(const QString &)> m_onCommitRename;
    std::function<void()> m_onCancelRename;

    // What the last paint drew, kept while configure() changes nothing that shows in them.
    struct PaintMemo {
        QPixmap icon;
        double iconRatio = 0;
        QImage guides;
        double guidesHeight = -1;
        double guidesRatio = 0;
        QPixmap chevron;
        QRgb chevronColor = 0;
        double chevronRatio = 0;
        StyledLine name;
    };
    mutable PaintMemo m_memo;
};

} // namespace wf
