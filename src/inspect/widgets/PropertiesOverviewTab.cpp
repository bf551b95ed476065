#include "inspect/widgets/PropertiesOverviewTab.h"

#include "ui/widgets/StandInPage.h"


namespace wf {

PropertiesOverviewTab::PropertiesOverviewTab(const FileItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("propertiesOverviewTab"));
    setMinimumHeight(120);
    showStandInTitle(this, tr("Overview"));
}

} // namespace wf
