#include "rules/widgets/BatchRenameSheet.h"

namespace wf {

BatchRenameSheet::BatchRenameSheet(const BatchRenameRequest &request, QWidget *parent)
    : WindowSheet(tr("Rename %n Items", nullptr, int(request.urls.size())), parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("batchRenameSheet"));
}

} // namespace wf
