#pragma once

#include "window/CrumbRole.h"

#include <QtWidgets/QLayout>

#include <vector>

namespace wf {

/// The address bar's crumb row: the chips of a location with a chevron between two, an
/// ellipsis shown only while leading crumbs are folded away, and a clear filler after the last
/// chip. When room runs short the leading crumbs fold one at a time; the last chip always shows.
///
/// Children declare their role with setRole() (a child without one is a chip). Folded children
/// are moved out of sight rather than hidden, since hiding a child inside setGeometry() would
/// start another layout pass. The row asks for no width of its own (minimumSize() is 0 × 22),
/// so it never widens the bar that holds it. GUI thread.
class TrailingCrumbsLayout : public QLayout
{
    Q_OBJECT
public:
    explicit TrailingCrumbsLayout(QWidget *parent = nullptr);
    ~TrailingCrumbsLayout() override;

    /// Declares the role of a widget of the row (before or after it is added).
    static void setRole(QWidget *widget, CrumbRole::Kind role);
    /// The role a widget declared; chip when it declared none.
    static CrumbRole::Kind role(const QWidget *widget);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect &rect) override;

private:
    std::vector<QLayoutItem *> m_items;
};

} // namespace wf
