#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class BrowserState;

/// The bar of kind chips above a listing. It reads "Wrenfold.settings.compactHeader" itself.
// TODO(stand-in): shows nothing; the chips and the column view's filters come with the toolbar
// and filter chips work.
class FilterChipsBar : public QWidget
{
    Q_OBJECT
public:
    /// The chips of `state`; a column listing passes its folder (none in list mode).
    FilterChipsBar(BrowserState *state, std::optional<QUrl> columnListing, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    const std::optional<QUrl> &columnListing() const { return m_columnListing; }

private:
    QPointer<BrowserState> m_state;
    std::optional<QUrl> m_columnListing;
};

} // namespace wf
