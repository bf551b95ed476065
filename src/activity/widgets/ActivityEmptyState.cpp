#include "activity/widgets/ActivityEmptyState.h"

#include "activity/widgets/ActivityTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButton.h"
#include "views/SymbolPixmap.h"
#include "window/ActivityPageModel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kDetailWidth = 360;

QLabel *centredLabel(qreal pixels, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = activityTextLabel(QString(), pixels, weight, ControlColors::secondary(), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ActivityEmptyState::ActivityEmptyState(ActivityPageModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("activity.empty"));
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(10);
    stack->setContentsMargins(0, 0, 0, 60);
    stack->addStretch(1);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("activity.empty.symbol"));
    m_symbol->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_symbol);
    m_title = centredLabel(15, QFont::DemiBold, this);
    m_title->setObjectName(QStringLiteral("activity.empty.title"));
    stack->addWidget(m_title);
    m_detail = centredLabel(12, QFont::Normal, this);
    m_detail->setObjectName(QStringLiteral("activity.empty.detail"));
    m_detail->setWordWrap(true);
    m_detail->setFixedWidth(kDetailWidth);
    stack->addWidget(m_detail, 0, Qt::AlignHCenter);
    m_clear = new PillButton(tr("Clear Filters"), PillButton::Style::secondary, this);
    m_clear->setObjectName(QStringLiteral("activity.clearFilters"));
    stack->addSpacing(4);
    stack->addWidget(m_clear, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->clearFilters();
    });
    refresh();
}

void ActivityEmptyState::refresh()
{
    if (!m_model)
        return;
    const ActivityPageModel::EmptyState state = m_model->emptyState();
    if (state.symbol != m_shownSymbol) {
        m_shownSymbol = state.symbol;
        m_symbol->setPixmap(symbolPixmap(state.symbol, 40, ControlColors::tertiary(), devicePixelRatioF()));
    }
    m_title->setText(state.title);
    m_detail->setText(state.detail);
    // A wrapped label centred in a column gets no height for its lines on its own (and an
    // empty one answers none at all).
    if (!state.detail.isEmpty())
        m_detail->setFixedHeight(m_detail->heightForWidth(kDetailWidth));
    m_detail->setVisible(!state.detail.isEmpty());
    m_clear->setVisible(m_model->isNarrowed());
}

} // namespace wf
