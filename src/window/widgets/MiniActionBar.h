#pragma once

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>

namespace wf {

class AppState;
class BrowserState;

/// The mini layout's action bar, a capsule floating over the bottom of a pane. GUI thread only.
// TODO(stand-in): the actions; an empty capsule so far
class MiniActionBar : public GlassCapsule
{
    Q_OBJECT
public:
    static constexpr QSize barSize{160, 36};

    MiniActionBar(AppState *app, BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }

private:
    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
};

} // namespace wf
