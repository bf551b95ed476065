#pragma once

#include "diskspace/DiskMapLayout.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>

class QListWidget;
class QToolButton;
class QVariantAnimation;

namespace wf {

class DiskNode;

/// A crumb of the disk map's path: the folder's name (and for the volume, its drive symbol) in
/// 12 pt; the folder in focus in semibold primary on a faint capsule, the others in secondary.
/// A push button underneath, so that the keyboard and a screen reader reach it as one.
class DiskMapCrumb : public QPushButton
{
    Q_OBJECT
public:
    DiskMapCrumb(const QString &title, const QString &symbol, bool isFocus, QWidget *parent = nullptr);
    bool isFocusCrumb() const { return m_isFocus; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    QString m_symbol;
    bool m_isFocus;
};

/// The Blocks / Rings switch: two symbol segments of 26 × 22 on a faint chip, the chosen one
/// white on an accent capsule that slides to it.
class DiskMapStylePill : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlideMilliseconds = 320;

    explicit DiskMapStylePill(QWidget *parent = nullptr);

    /// Which segment is chosen: 0 for blocks, 1 for rings. A change slides the capsule.
    void setChosen(int index);
    int chosen() const { return m_chosen; }
    QAbstractButton *segment(int index) const;
    /// Where the capsule is drawn now.
    QRectF capsuleRect() const;
    bool isSliding() const;

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QAbstractButton *> m_segments;
    int m_chosen = 0;
    QRectF m_slideFrom;
    QPointer<QVariantAnimation> m_slide;
};

/// An item in the tray: its icon, its name and its size on a faint capsule, and a button that
/// takes it out again. It slides in when collected and out when it leaves, with the spring.
class DiskMapTrayChip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNameWidth = 180;

    DiskMapTrayChip(DiskNode *node, const QString &name, const QString &size, const QPixmap &icon, QWidget *parent = nullptr);
    /// The item, by identity only: a chip that leaves may outlive its tree.
    DiskNode *node() const { return m_node; }
    QAbstractButton *removeButton() const { return m_remove; }
    bool isLeaving() const { return m_leaving; }
    /// How much of the chip shows: 0 before it has come in, 1 at rest.
    double presence() const { return m_presence; }

    /// Slides in from nothing.
    void arrive();
    /// Slides out to nothing and deletes itself; it takes no clicks meanwhile.
    void leave();

    QSize sizeHint() const override;
    /// At rest, a chip in a tray too narrow for all of them gives up its name's width down to a
    /// few letters (the name is then elided), never its size or its ×.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont labelFont() const;
    QSize restingSize() const;
    /// What the chip takes besides its name.
    double widthBesidesName() const;
    /// The name's width in the chip as it stands.
    double nameWidth() const;
    void run(double from, double to);

    DiskNode *m_node;
    QString m_name;
    QString m_size;
    QPixmap m_icon;
    QAbstractButton *m_remove;
    bool m_leaving = false;
    double m_presence = 1;
    QPointer<QVariantAnimation> m_motion;
};

/// The rows of the largest-items list: the item's colour dot, its name over a bar in
/// proportion to the largest item, its size, and the row's selected or hovered fill. The rows
/// stay items of the list, which a screen reader reads.
class LargestRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    /// What each row holds beside its name (the display text).
    enum Role { nodeRole = Qt::UserRole, colorRole, fractionRole, sizeTextRole, selectedRole };
    static constexpr int kRowHeight = 6 + 16 + 3 + 3 + 6;

    explicit LargestRowDelegate(QListWidget *list);
    /// The row the pointer is over, else -1; its eye button stands at its end.
    int hoveredRow() const { return m_hovered; }
    void setHoveredRow(int row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QListWidget *m_list;
    int m_hovered = -1;
};

} // namespace wf
