#include "remote/widgets/ServerFailureCard.h"

#include "app/ServerSheetModel.h"
#include "remote/widgets/ServerSheetDisclosure.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"

#include <QtWidgets/QBoxLayout>

namespace wf {

ServerFailureCard::ServerFailureCard(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_card(new ServerStatusCard(ServerStatusCard::Kind::error, [] { return ControlColors::systemRed(); }, this))
    , m_disclosure(new ServerSheetDisclosure(tr("Show technical detail"), this))
{
    setObjectName(QStringLiteral("server.failure"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_card);
    m_disclosure->setObjectName(QStringLiteral("server.technicalDetail"));
    column->addWidget(m_disclosure, 0, Qt::AlignLeft);
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] { m_model.setShowTechnical(!m_model.showTechnical()); });
    connect(&model, &ServerSheetModel::failureChanged, this, &ServerFailureCard::refresh);
    connect(&model, &ServerSheetModel::showTechnicalChanged, this, &ServerFailureCard::refresh);
    refresh();
}

void ServerFailureCard::refresh()
{
    const std::optional<RemoteFailure> &failure = m_model.failure();
    if (!failure) {
        hide();
        return;
    }
    const bool open = m_model.showTechnical();
    m_card->setTitle(failure->title);
    m_card->setMessage(failure->advice);
    m_card->setDetail(open ? std::optional(failure->technical + QStringLiteral(" \u00B7 ") + failure->code) : std::nullopt);
    m_disclosure->setChecked(open);
    m_disclosure->setText(open ? tr("Hide technical detail") : tr("Show technical detail"));
    m_disclosure->setAccessibleName(m_disclosure->text());
    m_disclosure->updateGeometry();
    // Shown once its texts are in: the alert of its appearing carries them.
    show();
}

} // namespace wf
