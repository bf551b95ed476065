#pragma once

#include <QtWidgets/QLayout>

namespace wf {

/// The start page's card grid: equal columns 10 to 240 wide, 10 apart, rows 10 apart, as many
/// columns as the width fits with each as wide as the widest card's texts ask (150 to 240,
/// startCardColumnCount(), 3 until the first geometry) and never more than there are cards; cards leading-aligned, each row as tall as its tallest card.
/// Its height follows its width. GUI thread.
class StartCardGridLayout : public QLayout
{
    Q_OBJECT
public:
    explicit StartCardGridLayout(QWidget *parent = nullptr);
    ~StartCardGridLayout() override;

    /// The columns the last geometry fits (before the cards' count caps them).
    int columnCount() const { return m_columnCount; }
    /// The columns laid out: the fitting count capped by the cards.
    int columns() const;
    /// The width the widest card asks for, at least 150.
    int cardWidth() const;
    /// Each column's width at `width`.
    int columnWidth(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    /// Lays the items out in `rect` with `columns` columns (when `apply`), answering the height.
    int layOut(const QRect &rect, int columns, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_columnCount;
};

} // namespace wf
