#pragma once

#include "ui/widgets/CapsuleIconButton.h"

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

namespace wf {

class AppState;

/// The toolbar's Compare item: compares the focused pane with the next one (a single pane
/// first splits in two), and stops comparing when pressed again. Disabled with a single pane,
/// or while either of the two panes shows no folder that can be compared (the start page, a
/// page of the app); shown active while the window compares. GUI thread.
class CompareToolbarButton : public CapsuleIconButton
{
    Q_OBJECT
public:
    explicit CompareToolbarButton(AppState *app, QWidget *parent = nullptr);

    /// Reads the window again: enabled and active state. Called on every change it follows.
    void refresh();

private:
    void followPanes();

    QPointer<AppState> m_app;
    QList<QMetaObject::Connection> m_paneWatches;
};

} // namespace wf
