#pragma once

#include "diskspace/DiskMapLayout.h"

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace wf {

class CountUp;

class DiskNode;

/// What the disk map does with an item its parts show: open it, offer its menu at a point on
/// the screen, or drag it.
struct DiskMapActions {
    std::function<void(DiskNode *)> tap;
    std::function<void(DiskNode *, QPoint)> menu;
    std::function<void(DiskNode *)> drag;
};

/// The colour of a map colour in the system look.
QColor diskMapColor(DiskMapColor color);

/// `base` at `points` in `weight`, as the map's texts are set. Any thread.
QFont diskMapFont(QFont base, double points, QFont::Weight weight = QFont::Normal);
/// The largest size from `most` down to `least` points, in whole points, at which `text` set as
/// diskMapFont() is at most `width` wide; `least` when none is (the text is then elided). Any
/// thread.
double fittedPoints(const QFont &base, QFont::Weight weight, const QString &text, double width, double most, double least);

/// The disk map's springs and fades. Switched off, every change shows at once: for measuring
/// how soon a new layout is painted, and for tests that look at where a change ends.
namespace DiskMapMotion {
/// A folder opening or closing, an item joining or leaving the tray.
constexpr int kSpringMs = 500;
bool enabled();
void setEnabled(bool enabled);
/// A run from 0 to 1 over `milliseconds` that settles past its end and back, as a spring
/// does; not started.
QVariantAnimation *spring(QObject *parent, int milliseconds);
} // namespace DiskMapMotion

/// The map's parts draw the focus folder's items; a change of the focus, the selection or the
/// tree (through its revision) lays them out again. GUI thread.
class DiskMapCanvas : public QWidget
{
    Q_OBJECT
public:
    DiskMapCanvas(DiskMapActions actions, QWidget *parent = nullptr);

    void setFocusNode(DiskNode *focus, quint64 treeRevision);
    DiskNode *focusNode() const { return m_focus; }
    void setSelectedNode(DiskNode *node);
    /// What the pointer is over: the hovered item's id, empty for none.
    QString hoveredID() const { return m_hovered; }
    /// The hover card's text ("name", "size · n items"), empty while none shows.
    QStringList hoverCardLines() const;
    /// Whether the layout on screen is older than the newest one asked for.
    bool isLayingOut() const { return m_shownGeneration != m_layoutGeneration; }
    /// How far the change to the folder on screen has come: 1 once it rests, and at once
    /// without motion.
    double changeProgress() const;
    /// The change running, none once it rests.
    QVariantAnimation *change() const;

    /// The colours and font the pool draws a picture in, read on the GUI thread.
    struct Palette {
        QColor colors[8]; ///< by DiskMapColor
        QColor separator;
        QColor text;
        QColor secondary;
        QFont font;
        bool operator==(const Palette &other) const;
    };

Q_SIGNALS:
    /// A new layout is on screen.
    void laidOut();

protected:
    virtual void layOut() = 0;
    /// The item at a point and its node (none for a merged or rest item); nothing outside.
    virtual std::optional<std::pair<QString, DiskNode *>> itemAt(QPointF point) const = 0;
    /// The hover card's name, size and file count for the hovered item.
    virtual std::optional<std::tuple<QString, qint64, std::optional<qint64>>> cardFor(const QString &id) const = 0;

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    /// Lays out now when on screen, else once it shows.
    void layOutWhenShown();
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintHoverCard(QPainter &painter) const;
    /// Where an item of the finished layout is drawn; empty for none.
    virtual QRectF boundsOf(const QString &id) const = 0;
    /// Where the hover card and its shadow are drawn; empty while none shows.
    QRectF hoverCardArea() const;
    /// Moves the hover to `hovered` under `pointer`, repainting only what changes: the items
    /// that gain or lose the hover, and the card where it was and where it goes.
    void setHover(const QString &hovered, std::optional<QPointF> pointer);
    Palette currentPalette() const;
    /// Whether a picture drawn in `palette` looks as the theme now draws; when not, a new one
    /// is asked for, once per palette.
    bool pictureFits(const QImage &picture, const Palette &palette);
    /// Takes the layout of request `generation` for `focus` on screen, unless a newer one was
    /// asked for. A new folder crosses over from `shown`, the picture on screen until now.
    bool takeLayout(quint64 generation, DiskNode *focus, const QImage &shown);

    DiskMapActions m_actions;
    DiskNode *m_focus = nullptr;
    DiskNode *m_selected = nullptr;
    quint64 m_revision = 0;
    /// The newest layout asked for: an older one that ends later is dropped.
    quint64 m_layoutGeneration = 0;
    /// The layout on screen.
    quint64 m_shownGeneration = 0;
    QString m_hovered;
    std::optional<QPointF> m_pointer;
    std::optional<QPointF> m_pressAt;
    /// The folder of the layout on screen, and the picture of the one before while the change
    /// from it runs.
    DiskNode *m_shownFocus = nullptr;
    QImage m_leaving;
    QPointer<QVariantAnimation> m_change;
    std::optional<Palette> m_redrawnFor;
    /// A change came while hidden: laid out once shown.
    bool m_waiting = false;
};

/// The blocks: the folder's largest items as tiles, and the largest of each big folder inside.
class TreemapView : public DiskMapCanvas
{
    Q_OBJECT
public:
    using DiskMapCanvas::DiskMapCanvas;
    const QList<TreemapCanvas::Placed> &placed() const { return m_placed; }

protected:
    void layOut() override;
    std::optional<std::pair<QString, DiskNode *>> itemAt(QPointF point) const override;
    std::optional<std::tuple<QString, qint64, std::optional<qint64>>> cardFor(const QString &id) const override;
    QRectF boundsOf(const QString &id) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<TreemapCanvas::Placed> m_placed;
    /// The tiles of m_placed filled, bordered and labelled, as the pool drew them; the hovered
    /// and the selected tile are drawn over it.
    QImage m_picture;
    Palette m_picturePalette;
    /// The hovered and the selected tile as drawn over the picture, for the picture and
    /// the state they were drawn for.
    struct ByHand {
        QRect bounds;
        QString hovered;
        DiskNode *selected = nullptr;
        qint64 picture = 0;
        QImage image;
    };
    ByHand m_byHand;
};

/// The rings: the folder's items on the inner ring, theirs on the outer one, around a centre
/// that names the folder and goes up a level.
class SunburstView : public DiskMapCanvas
{
    Q_OBJECT
public:
    SunburstView(DiskMapActions actions, std::function<void()> goUp, QWidget *parent = nullptr);
    /// The centre's first line, and whether it goes up (not at the root).
    void setTitle(const QString &title, bool canGoUp);
    const QList<Sunburst::Arc> &arcs() const { return m_arcs; }

protected:
    void layOut() override;
    std::optional<std::pair<QString, DiskNode *>> itemAt(QPointF point) const override;
    std::optional<std::tuple<QString, qint64, std::optional<qint64>>> cardFor(const QString &id) const override;
    QRectF boundsOf(const QString &id) const override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool inCentre(QPointF point) const;
    QRectF centreArea() const;
    void paintCentre(QPainter &painter, const Sunburst::Geometry &geometry, QPointF centre) const;
    /// The sectors' outlines for the present size, made once per layout and size.
    const QList<QPainterPath> &paths() const;

    std::function<void()> m_goUp;
    QString m_title;
    bool m_canGoUp = false;
    /// The centre's size, counting to the focus's when it changes.
    CountUp *m_centreSize;
    /// A finished layout: the sectors, their outlines and the picture of them filled.
    struct Picture {
        QList<Sunburst::Arc> arcs;
        QList<QPainterPath> paths;
        QImage image;
        Palette palette;
        QSize size;
    };

    QList<Sunburst::Arc> m_arcs;
    mutable QList<QPainterPath> m_paths;
    mutable QSize m_pathsSize;
    Picture m_picture;
};

} // namespace wf
