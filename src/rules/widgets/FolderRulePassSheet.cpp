#include "rules/widgets/FolderRulePassSheet.h"
#include "rules/widgets/SheetReturnKey.h"

#include "model/icons/FileIcons.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "rules/widgets/RuleCapsule.h"
#include "rules/widgets/RuleCard.h"
#include "rules/widgets/RuleElidedText.h"
#include "rules/widgets/RuleGroup.h"
#include "rules/widgets/RuleTextLabel.h"
#include "rules/widgets/RuleSentenceText.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "rules/widgets/SheetTextButton.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ControlInk.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

using Pass = FolderRulesService::Pass;
using TextRun = PassSheetModel::TextRun;

/// The rule list follows its content up to this height, then scrolls.
constexpr int kMostListHeight = 400;

/// A note's runs as rich text, each run escaped.
QString noteHtml(const QList<TextRun> &runs)
{
    QString html;
    for (const TextRun &run : runs) {
        const QString text = run.text.toHtmlEscaped();
        html += run.semibold ? QStringLiteral("<span style=\"font-weight:600\">%1</span>").arg(text) : text;
    }
    return html;
}

RuleNoteCard *noteCard(const QList<TextRun> &runs, QWidget *parent)
{
    auto *card = new RuleNoteCard(PassSheetModel::plainText(runs), ControlColors::systemOrange(), nullptr, parent);
    card->setRichText(noteHtml(runs), PassSheetModel::plainText(runs));
    return card;
}

/// The header's 36 px tile: the symbol on its colour at 14 %.
class IconTile : public QWidget
{
public:
    IconTile(QString symbol, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_color(std::move(color))
    {
        setFixedSize(36, 36);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_color();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(color, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        const double ratio = devicePixelRatioF();
        const QPixmap symbol = symbolPixmap(m_symbol, 15, color, ratio);
        const QSizeF size = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
    }

private:
    QString m_symbol;
    std::function<QColor()> m_color;
};

/// The icon of a row's item: the cached one or its type's at once, the resolved one when the
/// pool has it.
QLabel *itemIcon(const FolderRulesService::Match &match, const QUrl &url, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(16, 16);
    label->setAccessibleName(QString()); // the row's name says what it is
    const auto it = std::ranges::find_if(match.items, [&url](const FileItem &item) { return item.url == url; });
    if (it == match.items.cend())
        return label;
    const auto show = [label](const IconImage &icon) {
        label->setPixmap(icon.toIcon().pixmap(QSize(16, 16), label->devicePixelRatioF()));
    };
    const std::optional<IconImage> cached = url.isLocalFile() ? FileIcons::cachedIcon(platform::canonicalUrl(url)) : std::nullopt;
    show(cached ? *cached : FileIcons::icon(it->utType, it->isDirectory));
    if (!cached && url.isLocalFile()) {
        FileIcons::loadIcon(url, [guard = QPointer<QLabel>(label), show](const IconImage &icon) {
            if (guard && !icon.isNull())
                show(icon);
        });
    }
    return label;
}

} // namespace

FolderRulePassSheet::FolderRulePassSheet(const Pass &pass, QPointer<platform::UndoManager> undoManager, QWidget *parent)
    : WindowSheet(PassSheetModel(pass).title(), OwnChrome{}, parent)
    , m_model(pass)
    , m_undoManager(std::move(undoManager))
{
    setObjectName(QStringLiteral("folderRulePassSheet"));
    fillWithWindowStyle();
    setMinimumWidth(360);
    setMaximumWidth(540);

    QVBoxLayout *column = content();
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(makeHeader());
    if (const QList<TextRun> spike = m_model.spikeNote(); !spike.isEmpty()) {
        RuleNoteCard *card = noteCard(spike, this);
        card->setObjectName(QStringLiteral("rulePass.spike"));
        column->addWidget(card);
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("rulePass.list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus); // its controls are reached, and scrolled to, by Tab
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    auto *sections = new QVBoxLayout(m_list);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    for (qsizetype index = 0; index < pass.matches.size(); ++index)
        sections->addWidget(makeSection(index));
    sections->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    if (const QList<TextRun> caveat = m_model.oneWayCaveat(); !caveat.isEmpty()) {
        RuleNoteCard *card = noteCard(caveat, this);
        card->setObjectName(QStringLiteral("rulePass.caveat"));
        column->addWidget(card);
    }
    column->addWidget(makeButtons());

    resize(540, 10);
    fitList();
    orderTabs();
    // It opens on its default button (the first that can be pressed while that is off), never
    // on a check box a Return or Space would change unseen.
    const auto pressable = std::ranges::find_if(m_buttons, [](const QAbstractButton *button) { return button->isEnabled(); });
    if (QAbstractButton *first = m_confirm->isEnabled() ? m_confirm : (pressable != m_buttons.end() ? *pressable : nullptr))
        first->setFocus(Qt::OtherFocusReason);
    planRenames();
}

FolderRulePassSheet::~FolderRulePassSheet() = default;

QWidget *FolderRulePassSheet::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("rulePass.header"));
    const bool spikes = m_model.spikeRule().has_value();
    auto *tile = new IconTile(spikes ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("wand.and.stars"),
                              spikes ? std::function<QColor()>(&ControlColors::systemOrange) : std::function<QColor()>(&ControlColors::accent),
                              header);
    tile->setObjectName(spikes ? QStringLiteral("rulePass.spikeTile") : QStringLiteral("rulePass.tile"));
    QLabel *title = ruleTextLabel(m_model.title(), 15, QFont::DemiBold, [] { return ControlColors::primary(); }, header);
    title->setObjectName(QStringLiteral("rulePass.title"));
    title->setWordWrap(true);
    QLabel *subtitle = ruleTextLabel(m_model.subtitle(), 12, QFont::Normal, [] { return ControlColors::secondary(); }, header);
    subtitle->setObjectName(QStringLiteral("rulePass.subtitle"));
    subtitle->setWordWrap(true);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(tile, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    return header;
}

QWidget *FolderRulePassSheet::makeSection(qsizetype index)
{
    const FolderRulesService::Match &match = pass().matches.at(index);
    auto *section = new RuleGroup(m_model.sectionName(index), m_list);
    section->setObjectName(QStringLiteral("rulePass.section"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    if (m_model.followsOn(index)) {
        //: Rules preview: a rule that sees the same files after the one above
        QLabel *andThen = ruleTextLabel(tr("And then,"), 12.5, QFont::Normal, [] { return ControlColors::secondary(); }, section);
        andThen->setObjectName(QStringLiteral("rulePass.andThen"));
        head->addWidget(andThen, 0, Qt::AlignVCenter);
    }
    auto *sentence = new RuleSentenceText(match.rule, 12.5, false, QString(), section);
    sentence->setObjectName(QStringLiteral("rulePass.sentence"));
    sentence->setWordWrap(false); // one line: the section's group name reads it whole
    sentence->setMinimumWidth(1);
    sentence->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(sentence, 1, Qt::AlignVCenter);
    auto *count = new RuleCountBadge(match.items.size(), section);
    count->setObjectName(QStringLiteral("rulePass.count"));
    head->addWidget(count, 0, Qt::AlignVCenter);
    column->addLayout(head);

    auto *card = new RuleCard(section);
    card->setObjectName(QStringLiteral("rulePass.items"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    column->addWidget(card);
    m_sections.push_back({match.rule.id, card, rows});

    if (m_model.offersStopAsking(index)) {
        //: Rules preview checkbox
        auto *stop = new QCheckBox(tr("Don't ask again for this rule"), section);
        stop->setObjectName(QStringLiteral("rulePass.stopAsking"));
        stop->setFont(controlFont(11.5));
        drawInSecondaryColour(stop);
        m_sections.back().stopAsking = stop;
        connect(stop, &QCheckBox::toggled, this, [this, id = match.rule.id](bool on) {
            if (on)
                m_stopAsking.insert(id);
            else
                m_stopAsking.remove(id);
        });
        column->addWidget(stop, 0, Qt::AlignLeft);
    }
    showRows(index);
    return section;
}

void FolderRulePassSheet::showRows(qsizetype index)
{
    Section &section = m_sections.at(size_t(index));
    section.seeAll = nullptr;
    while (QLayoutItem *item = section.rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden first, so that a focused "See all" hands the focus on.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const FolderRulesService::Match &match = pass().matches.at(index);
    const auto planned = m_plannedNames.constFind(index);
    const std::optional<QHash<QUrl, QString>> names =
        planned == m_plannedNames.cend() ? std::nullopt : std::optional<QHash<QUrl, QString>>(*planned);
    const PassSheetModel::Rows rows = m_model.rows(index, m_expanded.contains(section.ruleID), names);
    for (const PassSheetModel::ItemRow &shown : rows.shown) {
        auto *row = new QWidget(section.card);
        row->setObjectName(QStringLiteral("rulePass.row"));
        row->setAccessibleName(PassSheetModel::rowName(shown));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 6, 12, 6);
        line->setSpacing(8);
        line->addWidget(itemIcon(match, shown.url, row), 0, Qt::AlignVCenter);
        auto *name = new RuleElidedText(shown.name, controlFont(12), [] { return ControlColors::primary(); }, row);
        name->setObjectName(QStringLiteral("rulePass.name"));
        line->addWidget(name, 1, Qt::AlignVCenter);
        if (shown.size) {
            QLabel *size = ruleTextLabel(*shown.size, 11.5, QFont::Normal, [] { return ControlColors::secondary(); }, row);
            size->setObjectName(QStringLiteral("rulePass.size"));
            line->addWidget(size, 0, Qt::AlignVCenter);
        }
        auto *destination = new RuleElidedText(shown.destination, controlFont(11.5, QFont::Medium),
                                               shown.toTrash ? std::function<QColor()>(&ControlColors::systemRed)
                                                             : std::function<QColor()>(&ControlColors::accent),
                                               row);
        destination->setObjectName(QStringLiteral("rulePass.destination"));
        destination->setAlignment(Qt::AlignRight);
        destination->setMaximumWidth(160);
        line->addWidget(destination, 0, Qt::AlignVCenter);
        section.rows->addWidget(row);
    }
    if (rows.hidden > 0) {
        auto *more = new QWidget(section.card);
        more->setObjectName(QStringLiteral("rulePass.more"));
        auto *line = new QHBoxLayout(more);
        line->setContentsMargins(12, 6, 12, 6);
        line->setSpacing(6);
        QLabel *count = ruleTextLabel(PassSheetModel::moreText(rows.hidden), 11.5, QFont::Normal,
                                  [] { return ControlColors::secondary(); }, more);
        count->setObjectName(QStringLiteral("rulePass.moreCount"));
        line->addWidget(count, 0, Qt::AlignVCenter);
        //: Rules preview: show every item
        auto *seeAll = new PlainTextButton(tr("See all"), controlFont(11.5, QFont::Medium), &ControlColors::accent, more);
        seeAll->setObjectName(QStringLiteral("rulePass.seeAll"));
        seeAll->setFocusPolicy(Qt::StrongFocus);
        connect(seeAll, &QAbstractButton::clicked, this, [this, id = section.ruleID] { expand(id); });
        section.seeAll = seeAll;
        line->addWidget(seeAll, 0, Qt::AlignVCenter);
        line->addStretch(1);
        section.rows->addWidget(more);
    }
}

QWidget *FolderRulePassSheet::makeButtons()
{
    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("rulePass.buttons"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *footnote = new RuleElidedText(m_model.footnote(), controlFont(11.5), &ControlColors::secondary, buttons);
    footnote->setObjectName(QStringLiteral("rulePass.footnote"));
    footnote->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(footnote, 1, Qt::AlignVCenter);
    if (m_model.offersPause()) {
        //: Rules preview button
        auto *pause = new SheetTextButton(tr("Pause the rule"), SheetTextButton::Role::none, buttons);
        pause->setObjectName(QStringLiteral("rulePass.pause"));
        connect(pause, &QAbstractButton::clicked, this, &FolderRulePassSheet::pauseRule);
        m_buttons.append(pause);
        row->addWidget(pause, 0, Qt::AlignVCenter);
    }
    //: Rules preview cancel button
    auto *notNow = new SheetTextButton(tr("Not now"), SheetTextButton::Role::none, buttons);
    notNow->setObjectName(QStringLiteral("rulePass.notNow"));
    connect(notNow, &QAbstractButton::clicked, this, &FolderRulePassSheet::notNow);
    m_buttons.append(notNow);
    row->addWidget(notNow, 0, Qt::AlignVCenter);
    m_confirm = new GlassPillButton(m_model.confirmTitle(), {.prominent = true}, buttons);
    m_confirm->setObjectName(QStringLiteral("rulePass.confirm"));
    m_confirm->setFocusPolicy(Qt::StrongFocus);
    connect(m_confirm, &QAbstractButton::clicked, this, &FolderRulePassSheet::confirm);
    m_buttons.append(m_confirm);
    row->addWidget(m_confirm, 0, Qt::AlignVCenter);
    return buttons;
}

void FolderRulePassSheet::fitList()
{
    m_list->adjustSize();
    const int wanted = m_list->sizeHint().height();
    m_scroll->setFixedHeight(std::min(wanted, kMostListHeight));
    if (QLayout *layout = this->layout()) {
        layout->activate();
        const int width = std::clamp(this->width(), 360, 540);
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
        resize(width, std::max(height, layout->totalMinimumSize().height()));
    }
}

void FolderRulePassSheet::orderTabs()
{
    QList<QWidget *> order;
    for (const Section &section : m_sections) {
        if (section.seeAll)
            order.append(section.seeAll);
        if (section.stopAsking)
            order.append(section.stopAsking);
    }
    for (QAbstractButton *button : std::as_const(m_buttons))
        order.append(button);
    for (qsizetype at = 1; at < order.size(); ++at)
        QWidget::setTabOrder(order.at(at - 1), order.at(at));
}

void FolderRulePassSheet::planRenames()
{
    const QDateTime now = FolderRulesService::shared().currentDate();
    for (qsizetype index = 0; index < pass().matches.size(); ++index) {
        const FolderRulesService::Match &match = pass().matches.at(index);
        if (match.rule.action.type != FolderRule::Action::Type::rename)
            continue;
        // The plan reads the folder (what names are taken): off the GUI thread.
        QFuture<QHash<QUrl, QString>> planning =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [rule = match.rule, items = match.items, now] {
                return PassSheetModel::plannedNames(rule, items, now);
            });
        platform::whenFinished(planning, this, [this, index](const QHash<QUrl, QString> &names) {
            m_plannedNames.insert(index, names);
            showRows(index);
            orderTabs();
            Q_EMIT renamesPlanned();
        });
    }
}

void FolderRulePassSheet::expand(const QString &ruleID)
{
    if (m_expanded.contains(ruleID))
        return;
    m_expanded.insert(ruleID);
    for (size_t index = 0; index < m_sections.size(); ++index) {
        if (m_sections[index].ruleID == ruleID)
            showRows(qsizetype(index));
    }
    fitList();
    orderTabs();
}

void FolderRulePassSheet::setApplying(bool applying)
{
    if (m_applying == applying)
        return;
    m_applying = applying;
    m_confirm->setEnabled(!applying);
    Q_EMIT applyingChanged();
}

void FolderRulePassSheet::confirm()
{
    // Once: a second press, or Return, while the first run waits for its lock would run the
    // pass twice.
    if (m_applying)
        return;
    setApplying(true);
    FolderRulesService &rules = FolderRulesService::shared();
    for (const QString &id : std::as_const(m_stopAsking)) {
        if (std::optional<FolderRule> rule = rules.rule(id)) {
            rule->askBeforeRunning = false;
            rules.update(*rule);
        }
    }
    [](QPointer<FolderRulePassSheet> sheet, QPointer<FolderRulesService> service, Pass pass,
       QPointer<platform::UndoManager> undo) -> QCoro::Task<> {
        QCoro::Task<> running = service->run(std::move(pass), undo, true, false);
        co_await std::move(running);
        // The window takes the sheet away once the run clears the pending pass.
        if (sheet)
            sheet->runReturned();
    }(this, &rules, pass(), m_undoManager);
}

void FolderRulePassSheet::runReturned()
{
    const std::optional<Pass> &pending = FolderRulesService::shared().pendingPass();
    // Refused (the folder is busy): the pass still waits, and closing would decline it.
    if (pending && pending->id == pass().id) {
        setApplying(false);
        return;
    }
    // Ran: the sheet is done, and its confirmation stays off until it goes.
    QDialog::accept();
}

void FolderRulePassSheet::notNow()
{
    FolderRulesService &rules = FolderRulesService::shared();
    const std::optional<Pass> &pending = rules.pendingPass();
    // A pass that runs already is no longer the sheet's to decline.
    if (!m_applying || (pending && pending->id == pass().id))
        rules.declinePass(pass());
    QDialog::reject();
}

void FolderRulePassSheet::pauseRule()
{
    FolderRulesService &rules = FolderRulesService::shared();
    if (const std::optional<FolderRule> spiking = m_model.spikeRule()) {
        // The rule as stored now: one deleted meanwhile is not made again, one paused stays so.
        if (std::optional<FolderRule> stored = rules.rule(spiking->id); stored && stored->enabled) {
            stored->enabled = false;
            stored->pausedSince = rules.currentDate();
            rules.update(*stored);
        }
    }
    notNow();
}

void FolderRulePassSheet::keyPressEvent(QKeyEvent *event)
{
    switch (sheetReturn(this, event)) {
    case SheetReturn::other: break;
    case SheetReturn::pressedFocused: event->accept(); return;
    case SheetReturn::forDefault:
        // The confirm button is the default one, and does nothing while it is off.
        if (m_confirm->isEnabled())
            confirm();
        event->accept();
        return;
    }
    WindowSheet::keyPressEvent(event);
}

void FolderRulePassSheet::reject()
{
    notNow();
}

} // namespace wf
