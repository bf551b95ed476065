#include "inspect/widgets/PropertiesSharingTab.h"

#include "ui/widgets/StandInPage.h"


namespace wf {

PropertiesSharingTab::PropertiesSharingTab(const FileItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("propertiesSharingTab"));
    setMinimumHeight(120);
    showStandInTitle(this, tr("Sharing"));
}

} // namespace wf
