#pragma once

#include "ui/ThemePreview.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

class QPainter;

namespace wf {

/// A window in miniature, drawn in a preview's colours: a 32 px sidebar column with four bars,
/// and a content column of six rows, the third selected. A backdrop is painted as a gradient
/// from the top trailing to the bottom leading corner behind both columns, the content column
/// then left clear. A value.
struct MiniWindow {
    static constexpr int kSidebarWidth = 32;

    ThemePreview preview;

    void draw(QPainter &painter, const QRectF &rect) const;
};

/// One choice of the Appearance page's card groups: a miniature window 78 px high (split into
/// two halves when the card has a trailing preview), clipped to radius 8 with a faint inner
/// outline in the separator colour, and the title under it on one line. A selected card draws
/// an accent ring around the miniature and its title in semibold primary text.
///
/// The card keeps no state: the page sets whether it is selected (the button's checked state,
/// which assistive tools read) and runs `select` on a click, Space or Return. GUI thread.
class ThemeCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kPreviewHeight = 78;
    static constexpr int kRingInset = 3;

    ThemeCard(const QString &title, const ThemePreview &preview, const std::optional<ThemePreview> &trailingPreview,
              std::function<void()> select, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    ThemePreview preview() const { return m_preview; }
    std::optional<ThemePreview> trailingPreview() const { return m_trailing; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    /// Where the miniature is drawn, in the card's coordinates.
    QRect previewRect() const;
    /// The title as drawn: elided to one line of the card's width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { } // the page decides, not the click
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QFont titleFont() const;

    QString m_title;
    ThemePreview m_preview;
    std::optional<ThemePreview> m_trailing;
    bool m_keyboardFocus = false;
};

/// The cards of one group in as many columns as fit, each 116 to 160 px wide, 14 px apart
/// across and down, aligned to the leading edge. Tab enters the group at its selected card
/// (else its first), the arrow keys move among its cards. GUI thread.
class ThemeCardGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumColumn = 116;
    static constexpr int kMaximumColumn = 160;
    static constexpr int kSpacing = 14;

    /// Takes ownership of the cards.
    explicit ThemeCardGrid(const QList<ThemeCard *> &cards, QWidget *parent = nullptr);

    QList<ThemeCard *> cards() const { return m_cards; }
    /// How many columns fit in `width`, and how wide each is.
    static int columnCount(int width);
    static int columnWidth(int width);
    /// Makes the selected card (else the first) the one Tab reaches; call after the selection
    /// changed.
    void resetTabStop();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void makeTabStop(ThemeCard *card);
    int rowHeight() const;

    QList<ThemeCard *> m_cards;
};

} // namespace wf
