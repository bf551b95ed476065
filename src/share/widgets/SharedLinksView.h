#pragma once

#include "ui/widgets/StandInPage.h"

namespace wf {

/// The page of links sent from the app, with its inspector.
// TODO(stand-in): the page shows only its title until the shared links page is built.
class SharedLinksView : public StandInPage
{
    Q_OBJECT
public:
    explicit SharedLinksView(BrowserState *state, QWidget *parent = nullptr)
        : StandInPage(state, QStringLiteral("sharedLinks"), parent)
    {
    }
};

} // namespace wf
