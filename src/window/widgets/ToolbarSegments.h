#pragma once

#include "model/ViewMode.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// One segment of the toolbar's segmented controls: a symbol in a 30 px circle, or a symbol
/// and a title (12 px) padded 11 in a 30 px capsule. The on-accent colour while selected, else
/// the text colour at 0.8; the control draws the disc behind it. Checked while selected, so a
/// screen reader tells which segment is chosen. GUI thread.
class ToolbarSegment : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    ToolbarSegment(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    QColor foreground() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;

private:
    QString m_symbol;
    QString m_title; ///< empty: the symbol alone
};

/// A row of segments 2 px apart, padded 3 on the faint chip, with the selection colour's disc
/// behind the selected one; the disc slides to a new selection on a damped spring (response
/// 0.28 s, damping 0.85). GUI thread.
class ToolbarSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kSpringResponse = 0.28;
    static constexpr double kSpringDamping = 0.85;
    static constexpr int kSlideMilliseconds = 450;

    QList<ToolbarSegment *> segments() const { return m_segments; }
    ToolbarSegment *selectedSegment() const;
    /// Where the disc is drawn now.
    QRectF discRect() const { return m_disc; }
    bool isSliding() const { return m_slide.state() == QAbstractAnimation::Running; }

protected:
    explicit ToolbarSegmentedControl(QWidget *parent = nullptr);
    ToolbarSegment *addSegment(const QString &symbol, const QString &title);
    /// Marks segment `index` selected (-1: none); the disc slides there when `animated`.
    void select(int index, bool animated);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF targetRect() const;

    QList<ToolbarSegment *> m_segments;
    QRectF m_disc;
    QVariantAnimation m_slide;
};

/// The toolbar's view modes: grid, list, columns, gallery ("view.grid" …), only grid and list
/// on the Network page, where a pane in columns or gallery shows grid. Tooltip and accessible
/// name are the mode's title; a click chooses the mode for the pane. GUI thread.
class ViewModeControl : public ToolbarSegmentedControl
{
    Q_OBJECT
public:
    explicit ViewModeControl(BrowserState *state, QWidget *parent = nullptr);

    /// The mode shown selected: the pane's, grid for columns and gallery on the Network page.
    ViewMode effectiveMode() const;
    static QString symbolFor(ViewMode mode);

private:
    void follow(bool animated);

    QPointer<BrowserState> m_state;
    QList<ViewMode> m_modes;
};

/// The Free Up Space page's switch between "Suggestions" and "Disk map", following the pane's
/// showsDiskMap. GUI thread.
class FreeUpSpaceSwitch : public ToolbarSegmentedControl
{
    Q_OBJECT
public:
    explicit FreeUpSpaceSwitch(BrowserState *state, QWidget *parent = nullptr);

private:
    void follow(bool animated);

    QPointer<BrowserState> m_state;
};

} // namespace wf
