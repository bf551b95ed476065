#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// The Filters panel of a pane's search options, beside the pane's content. GUI thread only.
// TODO(stand-in): the filter groups, the scope, the count badge and Reset; an empty panel so far
class SearchOptionsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 280;

    explicit SearchOptionsPanel(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<BrowserState> m_state;
};

} // namespace wf
