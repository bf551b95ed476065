#pragma once

#include "model/KindFilter.h"
#include "window/ColumnListing.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

namespace wf {

class BrowserState;

/// The bar of kind chips above a listing: one checkable chip per offered kind, titled with the
/// kind's title, the chosen one checked. It reads "Wrenfold.settings.compactHeader" itself.
// TODO(stand-in): the list's own chips (from the pane's filters) and the compact form come with
// the toolbar and filter chips work; only a columns view's chips exist so far.
class FilterChipsBar : public QWidget
{
    Q_OBJECT
public:
    /// The chips of `state`; a columns view passes its listing (none in list mode).
    FilterChipsBar(BrowserState *state, std::optional<ColumnListing> columnListing, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    const std::optional<ColumnListing> &columnListing() const { return m_columnListing; }
    void setColumnListing(const std::optional<ColumnListing> &listing) { m_columnListing = listing; }

    /// The kinds a columns view offers and the chosen one; the chips are rebuilt only when the
    /// kinds change.
    void setColumnFilters(const QList<KindFilter> &filters, KindFilter chosen);
    const QList<KindFilter> &columnFilters() const { return m_filters; }
    KindFilter columnFilter() const { return m_chosen; }
    /// The person chose a chip.
    std::function<void(KindFilter)> onColumnFilterChosen;

    /// The chip of `filter`, or null when it is not offered.
    QAbstractButton *chip(KindFilter filter) const;

private:
    QPointer<BrowserState> m_state;
    std::optional<ColumnListing> m_columnListing;
    QList<KindFilter> m_filters;
    KindFilter m_chosen = KindFilter::all;
    QHBoxLayout *m_layout = nullptr;
    QButtonGroup *m_group = nullptr;
};

} // namespace wf
