#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class BrowserState;

/// The pane header above a listing: the folder's title and its controls. It reads
/// "Wrenfold.settings.compactHeader" itself.
// TODO(stand-in): shows nothing; the header's title, path and controls come with the address
// bar and pane header work.
class BrowserHeader : public QWidget
{
    Q_OBJECT
public:
    /// The header of `state`; `isInline` when it sits inside a column listing, whose folder is
    /// `columnListing` (none in list mode).
    BrowserHeader(BrowserState *state, bool isInline, std::optional<QUrl> columnListing, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    bool isInline() const { return m_inline; }
    const std::optional<QUrl> &columnListing() const { return m_columnListing; }

private:
    QPointer<BrowserState> m_state;
    bool m_inline = false;
    std::optional<QUrl> m_columnListing;
};

} // namespace wf
