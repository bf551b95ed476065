#pragma once

#include "model/icons/IconImage.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <variant>

class QPainter;
class QVariantAnimation;

namespace wf {

/// The tile of the start page's grids: an icon square, a title over a subtitle, on a rounded
/// card that shows hover and selection. A click calls onSelect; a double click selects on its
/// first click and calls action on its second, as assistive tools' default action does. The
/// card keeps no state but its hover; the grid that made it says what it shows. Right clicks
/// are the grid's (RightClickCatcher). GUI thread.
class StartCard : public QWidget
{
    Q_OBJECT
public:
    /// A symbol drawn in its tint at three quarters of the icon square.
    struct Symbol {
        QString name;
        QColor tint;
    };
    /// An item's icon; none while it loads, drawn as a placeholder of the same size.
    struct System {
        std::optional<IconImage> image;
    };
    using Icon = std::variant<Symbol, System>;

    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 10;
    static constexpr int kIconGap = 12;
    static constexpr int kTextGap = 2;
    static constexpr double kRadius = 10;
    static constexpr double kPlaceholderRadius = 5;
    static constexpr int kHoverMilliseconds = 120;

    StartCard(Icon icon, int iconSize, QString title, QString subtitle, bool selected, std::function<void()> onSelect,
              std::function<void()> action, QWidget *parent = nullptr);

    const Icon &icon() const { return m_icon; }
    void setIcon(Icon icon);
    int iconSide() const { return m_iconSize; }
    void setIconSide(int side);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString subtitle() const { return m_subtitle; }
    QFont titleFont() const;
    QFont subtitleFont() const;
    void setSubtitle(const QString &subtitle);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    /// How far the hover look has come, 0 (resting) to 1 (hovered).
    double hoverProgress() const { return m_hover; }
    /// The icon square inside the card.
    QRectF iconRect() const;

    /// What assistive tools' default action does: action.
    void performAction();
    /// What a click does: onSelect.
    void performSelect();
    void setSelectAction(std::function<void()> onSelect) { m_onSelect = std::move(onSelect); }
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    /// The rounded card with its fill and outline for the selection and the hover.
    void paintCard(QPainter &painter) const;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);
    bool onCard(const QPointF &point) const;

    Icon m_icon;
    int m_iconSize;
    QString m_title;
    QString m_subtitle;
    bool m_selected;
    std::function<void()> m_onSelect;
    std::function<void()> m_action;
    bool m_hovered = false;
    double m_hover = 0;
    bool m_pressed = false;
    QVariantAnimation *m_hoverAnimation;
};

} // namespace wf
