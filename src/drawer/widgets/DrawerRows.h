#pragma once

#include "model/FileItem.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class DrawerDragSource;
class DrawerService;
class ThumbnailView;

/// One file of the Drawer's lists, 40 px high: its 32 px thumbnail, its name (the term's
/// matches marked, cut in the middle) over a detail line, and a chevron for a folder the
/// Drawer can enter. A highlighted row is an inset rounded rectangle of the selection colour
/// with on-accent text; a striped one the alternate row colour, inset under a theme and
/// full width under the system look. A drag source over the whole row turns presses into its
/// click or a drag of the file.
///
/// Reads to a screen reader as a list item named by the file, described by the detail and
/// selected while highlighted. Object name "drawer.row". GUI thread.
class DrawerFileRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr int kPadding = 16;
    static constexpr int kThumbnail = 32;
    static constexpr int kSpacing = 10;
    static constexpr int kInset = 10;

    /// How a row is drawn: the pieces its card hands it.
    struct Look {
        FileItem item;
        QString detail;
        QString term;
        bool highlighted = false;
        bool striped = false;
    };

    DrawerFileRow(DrawerService &drawer, QWidget *parent = nullptr);

    /// Shows another item, or the same one in another state; rows are reused as a list scrolls.
    void setLook(const Look &look, std::function<void()> onClick);
    const Look &look() const { return m_look; }
    const FileItem &item() const { return m_look.item; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_look.highlighted; }
    /// Whether the row ends in a chevron: a folder the Drawer enters.
    bool isEnterable() const { return m_look.item.isBrowsableFolder(); }

    /// The name's marked ranges as painted last, in the drawn text's units (tests).
    QList<std::pair<int, int>> markedRanges() const;
    /// Tells a screen reader that the keyboard highlight is on this row.
    void announceFocus();

    DrawerDragSource *dragSource() const { return m_source; }
    QSize sizeHint() const override { return {240, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    ThumbnailView *m_thumbnail;
    DrawerDragSource *m_source;
};

} // namespace wf
