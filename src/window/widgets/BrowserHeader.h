#pragma once

#include "window/ColumnListing.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace wf {

class BrowserState;

/// The pane header above a listing: the folder's title and how many items it shows. It reads
/// "Wrenfold.settings.compactHeader" itself.
// TODO(stand-in): the header's path, controls and compact form come with the address bar and
// pane header work; only the title and the count exist so far.
class BrowserHeader : public QWidget
{
    Q_OBJECT
public:
    /// The header of `state`; `isInline` when it sits inside a column listing. With a
    /// `columnListing` (columns mode) the count is the listing's, else the pane's shown items.
    BrowserHeader(BrowserState *state, bool isInline, std::optional<ColumnListing> columnListing, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    bool isInline() const { return m_inline; }
    const std::optional<ColumnListing> &columnListing() const { return m_columnListing; }
    void setColumnListing(const std::optional<ColumnListing> &listing);

    /// "Empty", "1 item" or "N items", N in the person's locale.
    static QString countText(int count);
    QString title() const;
    /// The count text shown now; none while the first listing of the folder is read.
    QString shownCountText() const;

private:
    void refresh();

    QPointer<BrowserState> m_state;
    bool m_inline = false;
    std::optional<ColumnListing> m_columnListing;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace wf
