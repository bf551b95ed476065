#pragma once

#include "model/icons/IconImage.h"
#include "sidebar/SidebarMetrics.h"
#include "sidebar/SidebarSections.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

// The building blocks of the sidebar editor. None holds model state: every flag, text and
// action comes from the editor. GUI thread only.

/// The fill of the editor's cards, chips and footer: opaque white on the light side, white at
/// 8 % on the dark side (ControlColors::scheme(), read at every paint).
QColor cardFill();

/// A section's card: its content stacked, on a radius-12 card of cardFill with a faint shadow,
/// an accent border inside the edge (55 % when highlighted, 0 otherwise), and when
/// `insertionAbove` a 2 px accent line across its width from 5 to 3 px above its top.
class SidebarEditorCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kRadius = 12;
    /// Room above the card for the insertion line.
    static constexpr int kLineRoom = 5;

    explicit SidebarEditorCard(QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool insertionAbove() const { return m_insertionAbove; }
    void setInsertionAbove(bool above);
    /// The card's own rectangle, below the room for the line.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    bool m_highlighted = false;
    bool m_insertionAbove = false;
};

/// An editable row: the drag handle "line.3.horizontal" in a 12 px column (invisible without
/// `handle`, so labels line up), the label (at 40 % when dimmed, elided before the trailing
/// control shrinks), a gap of at least 4, the trailing control at its own size; padding 12,
/// at least 27 high; when `insertionAbove`, a 2 px accent line inset 10 across its top edge.
class SidebarEditorRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr int kMinimumHeight = 27;
    static constexpr int kHandleColumn = 12;
    static constexpr int kSpacing = 8;

    SidebarEditorRow(bool handle, bool dimmed, bool insertionAbove, QWidget *label, QWidget *trailing,
                     QWidget *parent = nullptr);

    QWidget *label() const { return m_label; }
    QWidget *trailing() const { return m_trailing; }
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);
    bool hasHandle() const { return m_handle; }
    bool insertionAbove() const { return m_insertionAbove; }
    void setInsertionAbove(bool above);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_handle;
    bool m_dimmed;
    bool m_insertionAbove;
    QWidget *m_label;
    QWidget *m_trailing;
};

/// The chip that brings a hidden section back: "plus" and the title on a capsule of cardFill.
class HiddenSectionChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 26;

    HiddenSectionChip(const QString &id, const QString &title, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_action;
};

/// The eye on a row: checked is shown ("eye", "Hide from the sidebar"), unchecked hidden
/// ("eye.slash", "Show in the sidebar"). A named check box for assistive technology.
class EyeToggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit EyeToggle(bool shown, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {26, 22}; }
    QString symbol() const;
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTexts();
};

/// The red minus: "minus.circle.fill" in 26 × 22; tooltip and accessible name `label`, verbatim.
class MinusButton : public QAbstractButton
{
    Q_OBJECT
public:
    MinusButton(const QString &label, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {26, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_action;
};

/// A row's icon and name, 8 px apart, sized by the sidebar icon size: a symbol in its tint, a
/// template in the text colour, a file or system icon from the cache or else an empty frame until
/// fileIcon delivers it (never made on the GUI thread); the name at 88 %, elided in the middle.
class SidebarEditorLabel : public QWidget
{
    Q_OBJECT
public:
    struct Metrics {
        double iconFrame;
        double symbol;
        double name;
    };
    static Metrics metricsFor(SidebarIconSize size);

    explicit SidebarEditorLabel(SidebarItem item, QWidget *parent = nullptr);

    const SidebarItem &item() const { return m_item; }
    bool hasFileIcon() const { return m_icon.has_value(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void iconLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarItem m_item;
    std::optional<IconImage> m_icon;
};

} // namespace wf
