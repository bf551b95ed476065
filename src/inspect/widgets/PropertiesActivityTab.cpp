#include "inspect/widgets/PropertiesActivityTab.h"

#include "ui/widgets/StandInPage.h"


namespace wf {

PropertiesActivityTab::PropertiesActivityTab(const FileItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("propertiesActivityTab"));
    setMinimumHeight(120);
    showStandInTitle(this, tr("Activity"));
}

} // namespace wf
