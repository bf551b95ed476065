#pragma once

#include "ui/widgets/StandInPage.h"

namespace wf {

/// The Activity page: the history of what the app did to files.
// TODO(stand-in): the page shows only its title until the Activity page is built.
class ActivityView : public StandInPage
{
    Q_OBJECT
public:
    explicit ActivityView(BrowserState *state, QWidget *parent = nullptr)
        : StandInPage(state, QStringLiteral("activity"), parent)
    {
    }
};

} // namespace wf
