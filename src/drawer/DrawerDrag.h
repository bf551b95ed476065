#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QUrl>
#include <QtGui/QPixmap>

#include <optional>

namespace wf {

/// Tells a click on a Drawer row from a drag of it: a press that ends within 3 px of where it
/// began is a click; once the pointer goes further the drag starts, once, and the press can no
/// longer click. Positions in any one coordinate system. A value; any thread.
class DrawerDragGesture
{
public:
    /// How far the pointer may move and the press still be a click.
    static constexpr double kClickSlop = 3;

    /// What a move or a release asks of the caller.
    enum class Outcome { nothing, startDrag, click };

    void press(QPointF at) { m_downAt = at; }
    /// startDrag exactly once per press, when the pointer is more than kClickSlop away and
    /// there is something to drag; nothing otherwise.
    Outcome move(QPointF at, bool hasSomethingToDrag);
    /// click when the press is still pending; it then ends.
    Outcome release();
    /// Forgets a pending press (the widget lost the mouse).
    void cancel() { m_downAt.reset(); }
    bool isPressed() const { return m_downAt.has_value(); }

private:
    std::optional<QPointF> m_downAt;
};

struct IconImage;

/// A file's icon as the Drawer shows it: the icon cache's, else one made without resolving a
/// folder's own icon and kept in the cache where the maker allows. GUI thread.
IconImage drawerFileIcon(const QUrl &url);

/// What a drag out of the Drawer carries and shows. GUI thread.
namespace DrawerDrag {

/// The drag's one picture: each URL's icon at 32 × 32, the first at the origin and each further
/// one 4 px right and 4 px down. The hot spot is the first icon's centre, (16, 16). Icons come
/// from the file-icon cache, else are made and, where the maker allows, stored.
QPixmap picture(const QList<QUrl> &urls, double ratio);
inline constexpr QPoint kHotSpot{16, 16};
inline constexpr int kIconSize = 32;
inline constexpr int kFanStep = 4;

} // namespace DrawerDrag
} // namespace wf
