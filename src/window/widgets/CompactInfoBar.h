#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class BrowserState;

/// The one-line bar under a narrow pane that describes its selected item: the first selected
/// item of the listing, by name. GUI thread only.
// TODO(stand-in): the item's kind, size, dates, tags and image metadata; the name alone so far
class CompactInfoBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 28;

    explicit CompactInfoBar(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    /// What the bar says now.
    QString text() const;

private:
    void refresh();

    QPointer<BrowserState> m_state;
    QLabel *m_name;
};

} // namespace wf
