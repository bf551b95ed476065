#pragma once

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtWidgets/QLayout>

#include <optional>

namespace wf {

/// Lays its items out like words: each at its size hint, in order, on lines no wider than the
/// width offered. An item starts a new line only when the line holds one already and would
/// grow past the width (an exact fit stays); an item wider than the width sits alone. Lines
/// are aligned left, centred or right and `verticalSpacing` apart. Its height follows its
/// width. The tab order of its widgets follows the layout's order (reading order) whenever an
/// item is added, inserted or taken. GUI thread.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 6, int verticalSpacing = 6);
    ~FlowLayout() override;

    /// The items of each line, by index, for items of `sizes` in `width` (none: one line). Pure.
    static QList<QList<int>> lines(const QList<QSize> &sizes, std::optional<int> width, int horizontalSpacing);
    /// Each item's top-left corner, aligned within `width` by `alignment`. Pure.
    static QList<QPoint> positions(const QList<QSize> &sizes, std::optional<int> width, int horizontalSpacing,
                                   int verticalSpacing, Qt::Alignment alignment = Qt::AlignLeft);
    /// The size the items take: `width` (or the widest line) by the lines' heights and gaps. Pure.
    static QSize size(const QList<QSize> &sizes, std::optional<int> width, int horizontalSpacing, int verticalSpacing);

    int horizontalSpacing() const { return m_horizontal; }
    int verticalSpacing() const { return m_vertical; }
    void setSpacings(int horizontal, int vertical);

    void addItem(QLayoutItem *item) override;
    /// Puts `widget` at `index` (clamped to the items there are), as addWidget() does at the end.
    void insertWidget(int index, QWidget *widget);
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSize> sizes() const;
    void orderTabs();

    QList<QLayoutItem *> m_items;
    int m_horizontal;
    int m_vertical;
};

} // namespace wf
