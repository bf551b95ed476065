#pragma once

#include "ui/widgets/StandInPage.h"

namespace wf {

/// The start page, Home, of a pane: places, volumes, servers and the Recent section.
// TODO(stand-in): the page shows only its title until the start page is built; its location is StartPage::pageURL().
class StartPageView : public StandInPage
{
    Q_OBJECT
public:
    explicit StartPageView(BrowserState *state, QWidget *parent = nullptr)
        : StandInPage(state, QStringLiteral("startPage"), parent)
    {
    }
};

} // namespace wf
