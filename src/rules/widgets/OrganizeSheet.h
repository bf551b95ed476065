#pragma once

#include "app/AppState.h"
#include "ui/widgets/WindowSheet.h"

namespace wf {

/// The sheet that suggests how to organize a folder. GUI thread only.
// TODO(stand-in): the suggested rules and sorting the folder by them; it shows its title and a Close button
class OrganizeSheet : public WindowSheet
{
    Q_OBJECT
public:
    explicit OrganizeSheet(const AppState::OrganizeRequest &request, QWidget *parent = nullptr);

    const AppState::OrganizeRequest &request() const { return m_request; }

private:
    AppState::OrganizeRequest m_request;
};

} // namespace wf
