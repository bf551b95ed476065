#include "rules/widgets/FolderRuleHistorySheet.h"

#include "platform/Beep.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "rules/PassSheetModel.h"
#include "rules/RuleWording.h"
#include "rules/widgets/RuleCard.h"
#include "rules/widgets/SheetReturnKey.h"
#include "rules/widgets/RuleElidedText.h"
#include "rules/widgets/RuleGroup.h"
#include "rules/widgets/RuleTextLabel.h"
#include "rules/widgets/RulesPageHeader.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

namespace wf {

namespace {

using Record = FolderRulesHistory::Record;

/// The entries the newest record lists before "and %n more".
constexpr qsizetype kListedEntries = 3;

/// The record's symbol at 11 semibold on a 28 px circle.
class RecordIcon : public QWidget
{
public:
    RecordIcon(QString symbol, bool newest, QWidget *parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_newest(newest)
    {
        setFixedSize(28, 28);
        followTheme(this);
    }

    bool isNewest() const { return m_newest; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = m_newest ? ControlColors::accent() : ControlColors::secondary();
        const QColor fill = m_newest ? ControlColors::withOpacity(ControlColors::accent(), 0.14)
                                     : ControlColors::withOpacity(ControlColors::primary(), 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        const QPixmap symbol = symbolPixmap(m_symbol, 11, ink, devicePixelRatioF(), true);
        const QSizeF size = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
    }

private:
    QString m_symbol;
    bool m_newest;
};

QString detailText(const Record &record, const QDateTime &now, bool leftAlone)
{
    //: Rules history row detail: when, then the trigger
    const QString when = FolderRuleHistorySheet::tr("%1 · %2").arg(ruleWording::passTimeText(record.date, now),
                                                                  FolderRulesHistory::title(record.trigger));
    if (!leftAlone)
        return when;
    //: Rules history row detail of an undone pass whose items the rules leave alone; then when it ran
    return FolderRuleHistorySheet::tr("Undone — these items are left where they are · %1").arg(when);
}

QString countText(qint64 count)
{
    //: Rules history row count; plural-aware
    return platform::countedText("FolderRuleHistorySheet", QT_TRANSLATE_NOOP("FolderRuleHistorySheet", "%n items"), "1 item", count);
}

/// Where an entry went: its result, else the Trash (the same word a trash rule shows).
QString resultText(const FolderRulesHistory::Entry &entry)
{
    if (entry.result)
        return *entry.result;
    FolderRule trash;
    trash.action = FolderRule::Action::of(FolderRule::Action::Type::trash);
    return trash.destinationName();
}

} // namespace

FolderRuleHistorySheet::FolderRuleHistorySheet(const QUrl &folder, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_onBack(std::move(onBack))
    , m_history(FolderRulesService::shared().history())
{
    setObjectName(QStringLiteral("ruleHistory"));
    setMinimumWidth(380);
    setMaximumWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    //: Rules history title
    auto *header = new RulesPageHeader(tr("History"),
                                       //: Back button to the rules list
                                       tr("Rules"), [this] { goBack(); }, this);
    header->setObjectName(QStringLiteral("ruleHistory.header"));
    header->backButton()->setObjectName(QStringLiteral("ruleHistory.back"));
    auto *headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(18, 16, 18, 10);
    headerBox->addWidget(header);
    column->addLayout(headerBox);

    const QString name = platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(folder)));
    //: Rules history subtitle; the folder name
    QLabel *subtitle = ruleTextLabel(tr("What the rules of %1 did.").arg(name), 12, QFont::Normal,
                                 [] { return ControlColors::secondary(); }, this);
    subtitle->setObjectName(QStringLiteral("ruleHistory.subtitle"));
    subtitle->setWordWrap(true);
    auto *subtitleBox = new QVBoxLayout;
    subtitleBox->setContentsMargins(18, 0, 18, 10);
    subtitleBox->addWidget(subtitle);
    column->addLayout(subtitleBox);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ruleHistory.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setMinimumHeight(260);
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("ruleHistory.records"));
    m_list->setAutoFillBackground(false);
    m_blocks = new QVBoxLayout(m_list);
    m_blocks->setContentsMargins(18, 0, 18, 0);
    m_blocks->setSpacing(6);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    column->addSpacing(8);
    column->addWidget(new Divider(Qt::Horizontal, this));
    QLabel *footnote = ruleTextLabel(
        //: Rules history footnote
        tr("Only the latest pass can be undone. If you moved something by hand afterwards, it stays where you put it."), 11,
        QFont::Normal, [] { return ControlColors::secondary(); }, this);
    footnote->setObjectName(QStringLiteral("ruleHistory.footnote"));
    footnote->setWordWrap(true);
    auto *footnoteBox = new QVBoxLayout;
    footnoteBox->setContentsMargins(18, 12, 18, 12);
    footnoteBox->addWidget(footnote);
    column->addLayout(footnoteBox);

    connect(&m_history, &FolderRulesHistory::recordsChanged, this, &FolderRuleHistorySheet::showRecords);
    showRecords();
}

QSize FolderRuleHistorySheet::sizeHint() const
{
    return {560, QWidget::sizeHint().height()};
}

void FolderRuleHistorySheet::goBack()
{
    if (m_onBack) {
        m_onBack();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->reject();
    else
        window()->close();
}

QString FolderRuleHistorySheet::blockName(const Record &record, const QDateTime &now)
{
    const bool leftAlone = FolderRulesService::shared().history().isLeftAlone(record);
    return QStringList{record.summary.join(QStringLiteral(" · ")), detailText(record, now, leftAlone), countText(record.itemCount)}.join(
        QStringLiteral(", "));
}

void FolderRuleHistorySheet::keyPressEvent(QKeyEvent *event)
{
    if (sheetReturn(this, event) == SheetReturn::pressedFocused) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FolderRuleHistorySheet::showRecords()
{
    while (QLayoutItem *item = m_blocks->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Later, since an Undo of the list may be what asked; out of view and of the focus
            // chain at once.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    m_records = m_history.records(m_folder);
    const QDateTime now = FolderRulesService::shared().currentDate();
    for (qsizetype index = 0; index < m_records.size(); ++index)
        m_blocks->addWidget(makeBlock(m_records.at(index), index == 0, now));
    m_blocks->addStretch(1);
}

QWidget *FolderRuleHistorySheet::makeBlock(const Record &record, bool newest, const QDateTime &now)
{
    auto *block = new RuleGroup(blockName(record, now), m_list);
    block->setObjectName(QStringLiteral("ruleHistory.block"));
    auto *outer = new QVBoxLayout(block);
    outer->setContentsMargins(0, 0, 0, 0);
    // Only the newest record stands on a card.
    QWidget *surface = block;
    if (newest) {
        auto *card = new RuleCard(block);
        card->setObjectName(QStringLiteral("ruleHistory.card"));
        outer->addWidget(card);
        surface = card;
    }
    auto *column = newest ? new QVBoxLayout(surface) : outer;
    const int padding = newest ? 12 : 6;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new RecordIcon(record.symbol, newest, surface);
    icon->setObjectName(newest ? QStringLiteral("ruleHistory.newestIcon") : QStringLiteral("ruleHistory.icon"));
    head->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *summary = new LineLimitedLabel(record.summary.join(QStringLiteral(" · ")), 2, [] { return ControlColors::primary(); }, surface);
    summary->setObjectName(QStringLiteral("ruleHistory.summary"));
    summary->setFont(controlFont(12.5, QFont::DemiBold));
    texts->addWidget(summary);
    QLabel *detail = ruleTextLabel(detailText(record, now, m_history.isLeftAlone(record)), 11, QFont::Normal, [] { return ControlColors::secondary(); }, surface);
    detail->setObjectName(QStringLiteral("ruleHistory.detail"));
    // An undone pass's line is long: it wraps in the card, so that the buttons beside it stay in.
    detail->setWordWrap(true);
    texts->addWidget(detail);
    head->addLayout(texts, 1);
    QLabel *count = ruleTextLabel(countText(record.itemCount), 11.5, QFont::Normal, [] { return ControlColors::secondary(); }, surface);
    count->setObjectName(QStringLiteral("ruleHistory.count"));
    head->addWidget(count, 0, Qt::AlignVCenter);
    if (m_history.canUndo(record)) {
        //: Island notice button
        auto *undo = new GlassPillButton(tr("Undo"), {.size = GlassPillButton::ControlSize::small}, surface);
        undo->setObjectName(QStringLiteral("ruleHistory.undo"));
        undo->setFocusPolicy(Qt::StrongFocus);
        connect(undo, &QAbstractButton::clicked, this, [this, record] {
            // The window's undo may have moved on since the button was made: a refusal is heard.
            if (m_history.canUndo(record))
                m_history.undo(record);
            else
                platform::beep();
            // An undo through the window's manager changes no record: what it may offer does.
            showRecords();
        });
        head->addWidget(undo, 0, Qt::AlignVCenter);
    } else if (m_history.isLeftAlone(record)) {
        //: Rules history button: let the rules take an undone pass's items again
        auto *redo = new GlassPillButton(tr("Redo"), {.size = GlassPillButton::ControlSize::small}, surface);
        redo->setObjectName(QStringLiteral("ruleHistory.redo"));
        redo->setFocusPolicy(Qt::StrongFocus);
        connect(redo, &QAbstractButton::clicked, this, [this, record] {
            FolderRulesService::shared().takeAgain(record);
            showRecords();
        });
        head->addWidget(redo, 0, Qt::AlignVCenter);
    }
    column->addLayout(head);

    if (newest && !record.entries.isEmpty()) {
        auto *entries = new QVBoxLayout;
        entries->setContentsMargins(38, 0, 0, 0); // under the text column: 28 of icon, 10 of spacing
        entries->setSpacing(3);
        const QFont font = controlFont(11.5);
        const QFont medium = controlFont(11.5, QFont::Medium);
        for (qsizetype at = 0; at < std::min(record.entries.size(), kListedEntries); ++at) {
            const FolderRulesHistory::Entry &entry = record.entries.at(at);
            auto *row = new QWidget(surface);
            row->setObjectName(QStringLiteral("ruleHistory.entry"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            auto *name = new RuleElidedText(entry.name, font, &ControlColors::secondary, row);
            name->setObjectName(QStringLiteral("ruleHistory.entryName"));
            line->addWidget(name, 0, Qt::AlignVCenter);
            auto *arrow = new QLabel(row);
            const auto drawArrow = [arrow] {
                arrow->setPixmap(symbolPixmap(QStringLiteral("arrow.right"), 8, ControlColors::secondary(), arrow->devicePixelRatioF(), true));
            };
            drawArrow();
            followTheme(arrow, drawArrow);
            line->addWidget(arrow, 0, Qt::AlignVCenter);
            auto *result = new RuleElidedText(resultText(entry), medium, &ControlColors::secondary, row);
            result->setObjectName(QStringLiteral("ruleHistory.entryResult"));
            line->addWidget(result, 0, Qt::AlignVCenter);
            line->addStretch(1);
            row->setAccessibleName(entry.name + QStringLiteral(" → ") + resultText(entry));
            entries->addWidget(row);
        }
        if (record.entries.size() > kListedEntries) {
            QLabel *more = ruleTextLabel(PassSheetModel::moreText(record.entries.size() - kListedEntries), 11.5, QFont::Normal,
                                     [] { return ControlColors::secondary(); }, surface);
            more->setObjectName(QStringLiteral("ruleHistory.more"));
            entries->addWidget(more);
        }
        column->addLayout(entries);
    }
    return block;
}

} // namespace wf
