#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;

namespace wf {

class BrowserState;
class PreviewPanel;

/// The side preview in a card floating over a pane's content: 250 px wide, rounded (14), on the
/// theme's window colour with a faint border and a soft shadow, inside 12 px of room that the
/// shadow falls into. Its header reads "Information" with a close button ("Hide inspector")
/// that calls `onClose`. The pane places it, as high as its content. GUI thread only.
class FloatingInspector : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 250;
    static constexpr int outsidePadding = 12;
    /// The widget's width: the card and the room around it.
    static constexpr int totalWidth = cardWidth + 2 * outsidePadding;

    FloatingInspector(BrowserState *state, std::function<void()> onClose, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    QAbstractButton *closeButton() const { return m_close; }
    PreviewPanel *panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<BrowserState> m_state;
    QAbstractButton *m_close;
    PreviewPanel *m_panel;
};

} // namespace wf
