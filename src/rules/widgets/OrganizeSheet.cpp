#include "rules/widgets/OrganizeSheet.h"

namespace wf {

OrganizeSheet::OrganizeSheet(const AppState::OrganizeRequest &request, QWidget *parent)
    : WindowSheet(tr("Organize"), parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("organizeSheet"));
}

} // namespace wf
