#include "operations/widgets/TransferActivityCard.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "operations/FileTransferService.h"
#include "operations/TransferSummary.h"
#include "operations/TransferText.h"
#include "operations/widgets/BottomIslandRow.h"
#include "operations/widgets/DialogKeySensor.h"
#include "operations/widgets/IslandActivityRow.h"
#include "operations/widgets/TransferCapsule.h"
#include "operations/widgets/TransferGauges.h"
#include "operations/widgets/TransferRow.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

namespace wf {

namespace {

constexpr int kInset = 14;

/// A divider line with room on either side.
QWidget *insetDivider(int leading, int trailing, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("island.divider"));
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(leading, 0, trailing, 0);
    layout->addWidget(new Divider(Qt::Horizontal, holder));
    return holder;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(controlFont(11));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(palette);
    return label;
}

/// A scroll area exactly as tall as its list, up to a limit.
class CappedScrollArea : public QScrollArea
{
public:
    CappedScrollArea(int cap, QWidget *parent)
        : QScrollArea(parent)
        , m_cap(cap)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const int content = widget() ? widget()->sizeHint().height() : 0;
        return {QScrollArea::sizeHint().width(), std::min(content, m_cap)};
    }
    void fit() { setFixedHeight(sizeHint().height()); }

private:
    int m_cap;
};

} // namespace

int TransferActivityCard::recentCount(int active)
{
    return active < 4 ? 5 - active : 2;
}

TransferActivityCard::TransferActivityCard(FileTransferService &service, QWidget *parent)
    : GlassPanel(26, std::nullopt, parent)
    , m_service(&service)
    , m_ring(new TransferRing(QStringLiteral("arrow.up"), ControlColors::accent(), this))
    , m_count(secondaryLabel(QString(), this))
    , m_sections(new QVBoxLayout)
    , m_speed(secondaryLabel(QString(), this))
{
    setObjectName(QStringLiteral("island.card"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kInset, 12, kInset, 10);
    header->setSpacing(12);
    header->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    //: Transfer island expanded title
    auto *title = new QLabel(tr("Activity"), this);
    title->setFont(controlFont(14, QFont::DemiBold));
    titles->addWidget(title);
    m_count->setObjectName(QStringLiteral("island.transferCount"));
    titles->addWidget(m_count);
    header->addLayout(titles);
    header->addStretch(1);
    auto *collapse = new IslandCircleButton(QStringLiteral("chevron.down"), tr("Collapse"), std::nullopt, this);
    collapse->setObjectName(QStringLiteral("island.collapse"));
    connect(collapse, &QAbstractButton::clicked, this, [this] {
        if (m_service && m_service->isIslandExpanded())
            m_service->setIslandExpanded(false);
    });
    header->addWidget(collapse, 0, Qt::AlignVCenter);
    stack->addLayout(header);
    // Escape folds the panel away, as Collapse does; Return belongs to the view beneath.
    new DialogKeySensor(this, [this] {
        if (m_service && m_service->isIslandExpanded())
            m_service->setIslandExpanded(false);
    }, {});

    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(0);
    stack->addLayout(m_sections);

    stack->addWidget(insetDivider(kInset, kInset, this));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(kInset, 10, kInset, 10);
    m_speed->setObjectName(QStringLiteral("island.speed"));
    footer->addWidget(m_speed, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    //: Transfer island footer: open the Activity page
    auto *seeAll = new PillStyleButton(tr("See All Activity"), PillButtonStyle{.compact = true}, this);
    seeAll->setObjectName(QStringLiteral("island.seeAllActivity"));
    connect(seeAll, &QAbstractButton::clicked, this, &TransferActivityCard::seeAllActivity);
    footer->addWidget(seeAll, 0, Qt::AlignVCenter);
    stack->addLayout(footer);

    connect(&service, &FileTransferService::operationsChanged, this, &TransferActivityCard::rebuild);
    connect(&service, &FileTransferService::preparingCountChanged, this, &TransferActivityCard::rebuild);
    connect(&ActivityLog::shared(), &ActivityLog::recentChanged, this, &TransferActivityCard::rebuild);
    rebuild();
}

void TransferActivityCard::rebuild()
{
    if (!m_service)
        return;
    const QList<FileTransferOperation> &operations = m_service->operations();
    const int preparing = m_service->preparingCount();
    const TransferSummary summary = TransferSummary::make(operations, preparing > 0, nullptr, m_service->preparesOnlyLinks());
    m_ring->setSymbol(summary.symbol);
    m_ring->setTint(transferTintColor(summary.tint));
    m_ring->setIndeterminate(summary.isIndeterminate);
    m_ring->setProgress(summary.progress);
    m_speed->setText(summary.totalSpeedLine);

    QList<const FileTransferOperation *> active;
    for (const FileTransferOperation &operation : operations) {
        if (!isFinished(operation.status))
            active.append(&operation);
    }
    //: Transfer island header; plural-aware count of running transfers
    m_count->setText(TransferText::countedText("TransferActivityCard", "%n transfers in progress",
                                               "1 transfer in progress", active.size()));
    m_count->setVisible(!active.isEmpty());

    while (QLayoutItem *item = m_sections->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_list = nullptr;
    if (preparing > 0) {
        m_sections->addWidget(insetDivider(kInset, kInset, this));
        m_sections->addWidget(new PreparingRow(this));
    }
    if (!active.isEmpty()) {
        m_sections->addWidget(insetDivider(kInset, kInset, this));
        auto *list = new CappedScrollArea(kListHeight, this);
        list->setObjectName(QStringLiteral("island.transferList"));
        auto *rows = new QWidget(list);
        rows->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (qsizetype i = 0; i < active.size(); ++i) {
            if (i > 0)
                column->addWidget(insetDivider(58, kInset, rows));
            column->addWidget(new TransferRow(*active[i], *m_service, rows));
        }
        list->setWidget(rows);
        rows->setAutoFillBackground(false); // the card's panel shows through
        list->fit();
        m_list = list;
        m_sections->addWidget(list);
    }
    const QList<ActivityEntry> &recent = ActivityLog::shared().recent();
    const int shown = std::min(int(recent.size()), recentCount(int(active.size())));
    if (shown > 0) {
        m_sections->addWidget(insetDivider(kInset, kInset, this));
        auto *entries = new QWidget(this);
        auto *column = new QVBoxLayout(entries);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
        for (int i = 0; i < shown; ++i)
            column->addWidget(new IslandActivityRow(recent[i], entries));
        m_sections->addWidget(entries);
    }
    updateGeometry();
    adjustSize();
}

AppState *TransferActivityCard::windowState() const
{
    // The card's own window first: the first registered window may lie behind this one.
    if (BottomIslandRow *row = BottomIslandRow::containing(this); row && row->app())
        return row->app();
    const QList<WindowEntry *> &windows = WindowRegistry::shared().windows();
    return windows.isEmpty() ? nullptr : qobject_cast<AppState *>(windows.front()->appState());
}

void TransferActivityCard::seeAllActivity()
{
    // Found before collapsing, which replaces this card with the capsule.
    QPointer<AppState> app = windowState();
    if (m_service && m_service->isIslandExpanded())
        m_service->setIslandExpanded(false);
    BrowserState *browser = app ? app->activeBrowser() : nullptr;
    if (!browser) {
        platform::beep();
        return;
    }
    browser->navigate(ActivityLog::activityURL(platform::fileUrl(QStringLiteral("/"))), true, false);
}

} // namespace wf
