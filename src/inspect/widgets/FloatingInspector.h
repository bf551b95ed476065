#pragma once

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>

#include <functional>

class QAbstractButton;

namespace wf {

class BrowserState;

/// The preview of a pane's selection in a panel floating over the pane's content, with a close
/// button that calls `onClose`. GUI thread only.
// TODO(stand-in): the preview of the selection and its properties; an empty panel so far
class FloatingInspector : public GlassPanel
{
    Q_OBJECT
public:
    static constexpr QSize panelSize{260, 320};

    FloatingInspector(BrowserState *state, std::function<void()> onClose, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    QAbstractButton *closeButton() const { return m_close; }

private:
    QPointer<BrowserState> m_state;
    QAbstractButton *m_close;
};

} // namespace wf
