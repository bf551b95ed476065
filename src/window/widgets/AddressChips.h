#pragma once

#include "window/BreadcrumbModel.h"
#include "window/SegmentRow.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

class QVariantAnimation;

namespace wf {

class EasedFade;

/// One piece of the address bar's segment row, drawn from a RowPiece: a crumb, a page's or a
/// tag's label, the search title, a phone's or a server's chips, or a chevron between two.
///
/// Clickable chips (crumbs, host, server folders, phone, "Photos") take the pointer over their
/// whole padded rectangle: entering sets the bar's hoveredSegment to the chip's URL and
/// leaving clears it, a click goes to BreadcrumbModel::chipClicked() and a middle click to
/// BreadcrumbModel::openInNewTab(). While the bar's
/// hoveredSegment is the chip's URL a capsule in the text colour at 8 % lies behind it; a
/// change of hover repaints only the chips whose tint changed. Those chips and the Network
/// button are stops for the keyboard, tinted while they have it, where Return and Space click.
/// Colours are read when the chip is made: the row makes its chips again when the theme
/// changes. GUI thread.
class RowChip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPaddingX = 8;
    static constexpr int kPaddingY = 3;
    static constexpr double kHoverTint = 0.08;

    RowChip(const RowPiece &piece, BreadcrumbModel *model, QWidget *parent = nullptr);

    const RowPiece &piece() const { return m_piece; }
    /// The chip's text ("Search results in …" for the search title); empty for a chevron.
    const QString &text() const { return m_piece.text; }
    /// What the chip's label draws at its present width: the text, or the text cut to fit.
    QString shownText() const;
    /// Whether the hover capsule is drawn.
    bool isTinted() const { return m_tinted; }
    /// What a click on the chip does; nothing for a label.
    void activate();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void build();
    void followHover();

    RowPiece m_piece;
    QPointer<BreadcrumbModel> m_model;
    QWidget *m_label = nullptr;
    bool m_tinted = false;
    bool m_pressed = false;
};

/// The clear area after the row's content: a click on it goes to
/// BreadcrumbModel::handleFillerClick(). In the crumbs it takes what the layout leaves; in the
/// scroller it is at least 60 px wide and takes any width the chips leave, which keep their
/// whole widths first. At least 22 px high. GUI thread.
class RowFiller : public QWidget
{
    Q_OBJECT
public:
    RowFiller(BreadcrumbModel *model, bool inScroller, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<BreadcrumbModel> m_model;
    bool m_inScroller;
};

/// The bar's reload button, "breadcrumb.reload": "arrow.clockwise" in the secondary text colour
/// in a 30 × 36 area, on a 22 px circle of the regular material with a faint separator
/// outline that shows only while the pointer is over the bar (barHovered) or the button
/// (reloadHovered), fading in and out over 0.12 s. A click goes to BreadcrumbModel::reloadClicked(). GUI thread.
class ReloadButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 30;
    static constexpr int kHeight = 36;
    static constexpr int kCircle = 22;
    static constexpr int kCircleFadeMilliseconds = 120;

    explicit ReloadButton(BreadcrumbModel *model, QWidget *parent = nullptr);

    /// Whether the circle is meant to show (it fades in and out over kCircleFadeMilliseconds).
    bool showsCircle() const;
    /// The circle's opacity now.
    qreal circleOpacity() const;
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPointer<BreadcrumbModel> m_model;
    EasedFade *m_circle;
};

/// The bar's history button, "breadcrumb.history": "chevron.down" in a 24 × 22 area, in the
/// accent colour and turned upside down while the history panel is open (the turn takes
/// 120 ms, easing out), in the secondary text colour otherwise. A click goes to
/// BreadcrumbModel::historyClicked(). GUI thread.
class HistoryButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 24;
    static constexpr int kHeight = 22;
    static constexpr int kTurnMilliseconds = 120;

    explicit HistoryButton(BreadcrumbModel *model, QWidget *parent = nullptr);

    /// The chevron's turn in degrees: 0 closed, 180 open.
    double angle() const { return m_angle; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followHistory();

    QPointer<BreadcrumbModel> m_model;
    double m_angle = 0;
    QVariantAnimation *m_turn;
};

} // namespace wf
