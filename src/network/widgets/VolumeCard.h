#pragma once

#include "network/VolumesCache.h"
#include "sidebar/widgets/StartCard.h"

#include <QtGui/QColor>

class QMenu;

namespace wf {

/// A mounted volume on the start page: its drive symbol, its name ("Startup disk" after the
/// root's), a capacity bar coloured by how full it is and "X free of Y", on a start card 260 px
/// wide. A click selects it, a double click and the assistive default action open it, and a
/// right click offers "Eject “name”" for a volume the person may eject or unmount.
///
/// Keyboard: the card takes focus by Tab; Space selects it, Return opens it, the Menu key or
/// Shift+F10 opens its menu, and the arrow keys move to the neighbouring cards. GUI thread.
class VolumeCard : public StartCard
{
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kPaddingX = 14;
    static constexpr int kPaddingY = 11;
    static constexpr int kIconFrame = 32;
    static constexpr int kIconPoints = 24;
    static constexpr int kTextSpacing = 4;
    static constexpr int kNameSpacing = 6;
    static constexpr double kBarWidth = 188;
    static constexpr double kBarHeight = 5;

    VolumeCard(const VolumesCache::Volume &volume, bool selected, std::function<void()> onSelect,
               std::function<void()> onOpen, QWidget *parent = nullptr);

    const VolumesCache::Volume &volume() const { return m_volume; }
    /// Shows another reading of the same volume (its URL stays).
    void setVolume(const VolumesCache::Volume &volume);
    /// "X free of Y", each in MB, GB or TB.
    static QString capacityText(const VolumesCache::Volume &volume);
    /// The name, " · " and capacityText(), as plain text.
    static QString toolTipText(const VolumesCache::Volume &volume);
    /// The used share of the volume, (total − free, at least 0) ÷ total, not capped; 0 for a
    /// total below one byte.
    static double usedFraction(const VolumesCache::Volume &volume);
    /// The bar's colour: the accent below 0.8 used, orange up to 0.92, red from there on; the
    /// accent when the total is below one byte.
    static QColor barColor(const VolumesCache::Volume &volume);
    /// The symbol: the internal drive for the root and every fixed or network volume, the
    /// external drive for a removable one.
    static QString symbolName(const VolumesCache::Volume &volume);
    /// "Startup disk" for the root; empty for every other volume.
    static QString startupText(const VolumesCache::Volume &volume);
    /// The width of the bar's used part, in px: kBarWidth × the used share capped at 1.
    static double usedWidth(const VolumesCache::Volume &volume);

    /// What the right click offers, added to `menu`: nothing for the root, nor for a volume
    /// that is neither ejectable nor removable.
    void fillMenu(QMenu &menu) const;
    /// Opens the menu at `globalPosition` when it has anything.
    void showMenu(const QPoint &globalPosition);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QFont nameFont() const;
    QFont startupFont() const;
    QFont freeFont() const;

    VolumesCache::Volume m_volume;
};

} // namespace wf
