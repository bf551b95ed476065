#pragma once

#include "model/SystemColors.h"
#include "ui/widgets/ControlInk.h"

#include <QtGui/QFont>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QUrl;

namespace wf {

class CountUp;

class BrowserState;

/// Opens the folder holding `item` in a new tab of the pane's window and selects `item` there
/// once it has loaded. Nothing without a pane or a window. GUI thread.
void showInNewTab(BrowserState *state, const QUrl &item);

/// What the Free Up Space page's banner, cards and panel sit on: a rounded fill of radius 12
/// in the faintest control fill, edged inside by the separator at 60 %. Colours are read while
/// painting. GUI thread.
class CardSurface : public QWidget
{
    Q_OBJECT
public:
    explicit CardSurface(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// A card kind's symbol in its tint, centred on a rounded square (radius 7) of the tint at
/// 14 %. GUI thread.
class SuggestionKindTile : public QWidget
{
    Q_OBJECT
public:
    SuggestionKindTile(const QString &symbol, SystemColor tint, int glyph, int side, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    SystemColor m_tint;
    int m_glyph;
};

/// One line of text cut where it does not fit: at its end (a title) or at its start (a path,
/// whose end says the most). The whole text stays its accessible name and tooltip. GUI thread.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    ElidingLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent = nullptr);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_full;
    Qt::TextElideMode m_mode;
};

/// A label in the system font at `pixels`, plain text; `secondary` draws it in the secondary
/// text colour, kept when the theme changes. GUI thread.
QLabel *makeLabel(const QString &text, qreal pixels, QFont::Weight weight, bool secondary, QWidget *parent);
/// Shows `format(bytes)` in `label`, counting there from `from` when one is given: the figure
/// that was on screen before the page was rebuilt. A screen reader hears the final text at once.
/// Answers the count, a child of the label. GUI thread.
CountUp *countInto(QLabel *label, std::optional<qint64> from, qint64 bytes, std::function<QString(qint64)> format);
/// A flat button drawn as a link: the accent colour, an optional leading symbol, no frame;
/// keyboard focus shows the style's focus frame. GUI thread.
QPushButton *makeLinkButton(const QString &text, const QString &symbol, qreal pixels, QFont::Weight weight, QWidget *parent);

/// The card grids of the page: columns of at least 270 (or the widest item's minimum width)
/// and at most 420 wide, 14 apart, as many as fit; each row as high as its tallest item (heightForWidth). The columns stand
/// centred or at the leading edge when they do not fill the width. GUI thread.
class CardGridLayout : public QLayout
{
public:
    CardGridLayout(int rowSpacing, Qt::Alignment columns, QWidget *parent = nullptr);
    ~CardGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    /// Removes and deletes every item and its widget.
    void clear();

private:
    /// Lays the items out at `rect` (when `apply`), answering the height taken.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_rowSpacing;
    Qt::Alignment m_columns;
};

} // namespace wf
