#include "activity/widgets/ActivityInspector.h"

#include "activity/ActivityInspectorValues.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityRowValues.h"
#include "activity/ActivityUndoNote.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityCopyablePath.h"
#include "activity/widgets/ActivityInspectorLists.h"
#include "activity/widgets/ActivityInspectorParts.h"
#include "activity/widgets/ActivityTextLabel.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/RetireWidget.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

namespace wf {

namespace {

/// The width inside the scroll area's insets, and the room of a facts value beside its label.
constexpr int kContentWidth = ActivityInspector::kWidth - 32;
constexpr int kFactLabelWidth = 52;
constexpr int kFactValueWidth = kContentWidth - 24 - kFactLabelWidth - 10;
/// What the header's title has beside the icon tile, the close button and their gaps.
constexpr int kTitleWidth = kContentWidth - 36 - 20 - 2 * 10 - 4;
/// The explanation and the note wrap to as many lines as they need, up to a bound that keeps a
/// reason of thousands of characters from pushing everything else away.
constexpr int kLongTextLines = 12;

QColor colorOf(ActivityInspectorColor color)
{
    switch (color) {
    case ActivityInspectorColor::secondary: return ActivityColors::secondary();
    case ActivityInspectorColor::success: return ActivityColors::success();
    case ActivityInspectorColor::warning: return ActivityColors::warning();
    case ActivityInspectorColor::error: return ActivityColors::error();
    }
    return ActivityColors::secondary();
}

/// The header's close button: "xmark" on a faint circle.
class CloseButton : public QPushButton
{
public:
    explicit CloseButton(QWidget *parent)
        : QPushButton(parent)
    {
        setObjectName(QStringLiteral("activity.inspector.close"));
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ActivityColors::text(), isDown() ? 0.12 : 0.06));
        painter.drawEllipse(QRectF(rect()));
        const QPixmap mark = symbolPixmap(QStringLiteral("xmark"), 10, ActivityColors::secondary(), devicePixelRatioF());
        const QSizeF size = mark.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), mark);
    }
};

/// The footer: a hairline across its top.
class Footer : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 0.5), ControlColors::separator());
    }
};

/// A folder or location of the facts card: its place icon and display name over the trail of
/// its parent, copied when clicked.
QWidget *pathValue(const QString &path, const std::shared_ptr<platform::TimeSource> &clock, QWidget *parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *name = new ActivityElidedText(activityDisplaySafe(activityDisplayName(path)), controlFont(12, QFont::Medium),
                                        ActivityColors::text(), Qt::ElideMiddle, content);
    name->setObjectName(QStringLiteral("activity.inspector.pathName"));
    name->setIcon(cellIconPixmap(activityPlaceIcon(path), 13, parent->devicePixelRatioF()), 2.5);
    column->addWidget(name);
    auto *trail = new ActivityElidedText(activityDisplaySafe(activityBreadcrumb(platform::deletingLastPathComponent(path))),
                                         controlFont(11), ActivityColors::secondary(), Qt::ElideLeft, content);
    trail->setObjectName(QStringLiteral("activity.inspector.pathTrail"));
    column->addWidget(trail);
    return new ActivityCopyablePath(path, content, parent, clock);
}

QString factName(ActivityInspectorFact::Line line)
{
    using Line = ActivityInspectorFact::Line;
    switch (line) {
    case Line::status: return QStringLiteral("status");
    case Line::rule: return QStringLiteral("rule");
    case Line::why: return QStringLiteral("why");
    case Line::agent: return QStringLiteral("agent");
    case Line::fromApp:
    case Line::from: return QStringLiteral("from");
    case Line::to: return QStringLiteral("to");
    case Line::now: return QStringLiteral("now");
    case Line::size: return QStringLiteral("size");
    }
    return {};
}

} // namespace

ActivityInspector::ActivityInspector(ActivityRowItem row, QList<ActivityRowFacts> facts, QList<ActivityEntry> related,
                                     ActivityInspectorActions actions, QWidget *parent, ActivityInspectorClock clock)
    : QFrame(parent)
    , m_row(std::move(row))
    , m_facts(std::move(facts))
    , m_related(std::move(related))
    , m_actions(std::move(actions))
    , m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("activity.inspector"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // The colours are taken while building, so a theme change builds the content again.
    followTheme(this, [this] { rebuild(); });
    connect(&FolderRulesService::shared(), &FolderRulesService::rulesChanged, this, &ActivityInspector::rebuild);
    rebuild();
}

ActivityInspector::~ActivityInspector() = default;

void ActivityInspector::rebuild()
{
    const ActivityInspectorValues values(m_row, m_facts);
    retireWidget(m_scroll->takeWidget());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("activity.inspector.content"));
    content->setAutoFillBackground(false);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(16, 14, 16, 12);
    sections->setSpacing(14);
    sections->addWidget(buildHeader(values, content));
    sections->addWidget(buildFacts(values, content));
    if (values.showsFailure())
        sections->addWidget(buildFailure(values, content));
    const auto showAll = [this] {
        m_showsAllFiles = true;
        rebuild();
    };
    sections->addWidget(activityInspectorMainSection(values, m_showsAllFiles, m_actions, showAll, m_clock.time, content));
    if (QWidget *related = activityInspectorRelatedSection(values, m_related, m_actions, m_clock.zone, content))
        sections->addWidget(related);
    sections->addStretch(1);
    m_scroll->setWidget(content);

    if (m_footer)
        layout()->removeWidget(m_footer);
    retireWidget(m_footer);
    m_footer = buildFooter(values);
    layout()->addWidget(m_footer);
}

QWidget *ActivityInspector::buildHeader(const ActivityInspectorValues &values, QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("activity.inspector.header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *tile = new ActivitySymbolView(values.headerSymbol(), 17, values.headerColor(), QSize(36, 36), header);
    tile->setObjectName(QStringLiteral("activity.inspector.icon"));
    tile->setFill(ControlColors::withOpacity(ActivityColors::text(), 0.06), 9);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Names can be thousands of characters long: three lines at most leave room for the rest.
    QLabel *title = activityWrappedLabel(values.title(), controlFont(13, QFont::DemiBold), ActivityColors::text(), kTitleWidth,
                                         kTitleLines, header);
    title->setObjectName(QStringLiteral("activity.inspector.title"));
    texts->addWidget(title);
    const QDateTime now = m_clock.now ? m_clock.now() : QDateTime::currentDateTime();
    QLabel *subtitle = activityWrappedLabel(values.subtitle(now, m_clock.zone), controlFont(12), ActivityColors::secondary(), kTitleWidth, 2, header);
    subtitle->setObjectName(QStringLiteral("activity.inspector.subtitle"));
    subtitle->setToolTip(activityPlainToolTip(values.subtitleToolTip(now)));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(4);

    auto *close = new CloseButton(header);
    //: Activity inspector: close it
    const QString closeText = tr("Close");
    close->setAccessibleName(activityAccessibleText(closeText));
    close->setToolTip(closeText);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget *ActivityInspector::buildFacts(const ActivityInspectorValues &values, QWidget *parent)
{
    using Line = ActivityInspectorFact::Line;
    auto *card = new ActivityInspectorCard(parent);
    card->setObjectName(QStringLiteral("activity.inspector.facts"));
    for (const ActivityInspectorFact &fact : values.factLines()) {
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("activity.inspector.fact.") + factName(fact.line));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(10);
        QLabel *label = activityTextLabel(fact.label, 12, QFont::Normal, ActivityColors::secondary(), line);
        label->setObjectName(QStringLiteral("activity.inspector.factLabel"));
        label->setFixedWidth(kFactLabelWidth);
        row->addWidget(label, 0, Qt::AlignTop);
        QWidget *value = nullptr;
        switch (fact.line) {
        case Line::status: {
            const ActivityInspectorStatus status = values.status();
            const QColor color = colorOf(status.color);
            value = new QWidget(line);
            value->setObjectName(QStringLiteral("activity.inspector.status"));
            auto *pair = new QHBoxLayout(value);
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(4);
            auto *symbol = new ActivitySymbolView(status.symbol, 11, color, QSize(13, 13), value);
            symbol->setObjectName(QStringLiteral("activity.inspector.statusSymbol"));
            pair->addWidget(symbol);
            QLabel *text = activityTextLabel(status.text, 12, QFont::Normal, color, value);
            text->setObjectName(QStringLiteral("activity.inspector.statusText"));
            pair->addWidget(text, 1);
            break;
        }
        case Line::rule: {
            value = new QWidget(line);
            auto *pair = new QHBoxLayout(value);
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(6);
            auto *name = new ActivityElidedText(fact.text, controlFont(12, QFont::DemiBold), ActivityColors::text(), Qt::ElideRight, value);
            name->setObjectName(QStringLiteral("activity.inspector.factValue"));
            pair->addWidget(name, 1);
            if (FolderRulesService::shared().rule(fact.ruleID)) {
                pair->addSpacing(4);
                //: Activity inspector: open the rule that acted
                auto *edit = new PlainTextButton(tr("Edit Rule…"), controlFont(12), [] { return ActivityColors::accent(); }, value);
                edit->setObjectName(QStringLiteral("activity.inspector.editRule"));
                connect(edit, &QAbstractButton::clicked, this, [this, id = fact.ruleID] {
                    if (m_actions.editRule)
                        m_actions.editRule(id);
                });
                pair->addWidget(edit);
            }
            break;
        }
        case Line::from:
        case Line::to:
        case Line::now:
            value = pathValue(fact.path, m_clock.time, line);
            break;
        case Line::why:
        case Line::agent:
        case Line::fromApp:
        case Line::size: {
            const QFont::Weight weight = fact.line == Line::agent ? QFont::DemiBold
                                         : fact.line == Line::fromApp ? QFont::Medium
                                                                      : QFont::Normal;
            value = activityWrappedLabel(fact.text, controlFont(12, weight), ActivityColors::text(), kFactValueWidth, 4, line);
            break;
        }
        }
        if (value->objectName().isEmpty())
            value->setObjectName(QStringLiteral("activity.inspector.factValue"));
        row->addWidget(value, 1);
        card->column()->addWidget(line);
    }
    return card;
}

QWidget *ActivityInspector::buildFailure(const ActivityInspectorValues &values, QWidget *parent)
{
    //: Activity inspector: why some or all files of the action failed
    auto *section = new ActivityInspectorSection(tr("What went wrong"), QStringLiteral("activity.inspector.failure"), parent);
    QLabel *cause = activityWrappedLabel(values.leadEntry().attentionExplanation(), controlFont(12), ActivityColors::text(),
                                         kContentWidth - 24, kLongTextLines, section->card());
    cause->setObjectName(QStringLiteral("activity.inspector.cause"));
    cause->setContentsMargins(0, 6, 0, 6);
    section->card()->column()->addWidget(cause);
    if (values.isResolved()) {
        //: Activity inspector: a problem the user already set aside
        QLabel *dismissed = activityTextLabel(tr("Dismissed from Needs Attention"), 11.5, QFont::Normal, ActivityColors::secondary(), section->card());
        dismissed->setObjectName(QStringLiteral("activity.inspector.dismissed"));
        dismissed->setContentsMargins(0, 0, 0, 6);
        section->card()->column()->addWidget(dismissed);
    }
    return section;
}

QWidget *ActivityInspector::buildFooter(const ActivityInspectorValues &values)
{
    auto *footer = new Footer(this);
    footer->setObjectName(QStringLiteral("activity.inspector.footer"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    if (const std::optional<ActivityUndoNote> note = activityUndoNote(m_row, m_facts)) {
        auto *line = new QWidget(footer);
        line->setObjectName(QStringLiteral("activity.inspector.note"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *symbol = new ActivitySymbolView(note->isReassuring ? QStringLiteral("checkmark.shield") : QStringLiteral("info.circle"),
                                              12, ActivityColors::secondary(), QSize(14, 14), line);
        symbol->setObjectName(QStringLiteral("activity.inspector.noteSymbol"));
        row->addWidget(symbol, 0, Qt::AlignTop);
        QLabel *text = activityWrappedLabel(note->text, controlFont(12), ActivityColors::secondary(), kContentWidth - 14 - 8,
                                            kLongTextLines, line);
        text->setObjectName(QStringLiteral("activity.inspector.noteText"));
        row->addWidget(text, 1);
        column->addWidget(line);
    }

    std::optional<FolderRule> rule;
    if (const std::optional<QString> id = values.ruleID())
        rule = FolderRulesService::shared().rule(*id);
    const QList<ActivityInspectorButton> buttons = values.buttons(rule ? std::optional(rule->enabled) : std::nullopt);
    if (buttons.isEmpty())
        return footer;
    auto *holder = new QWidget(footer);
    auto *flow = new FlowLayout(holder, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignRight);
    using Kind = ActivityInspectorButton::Kind;
    for (const ActivityInspectorButton &made : buttons) {
        auto *button = new PillStyleButton(made.title, PillButtonStyle{.compact = true}, holder);
        button->setObjectName(made.objectName);
        std::function<void()> run;
        switch (made.kind) {
        case Kind::pauseRule:
            // Read when drawn: the rebuild that follows the change shows the other title.
            run = [id = rule->id, enabled = rule->enabled] { FolderRulesService::shared().setRule(id, !enabled); };
            break;
        case Kind::dismiss:
            run = [action = m_actions.resolve] {
                if (action)
                    action(true);
            };
            break;
        case Kind::copyElsewhere: run = m_actions.copyElsewhere; break;
        case Kind::retry: run = m_actions.retry; break;
        case Kind::show: run = m_actions.show; break;
        case Kind::undoAll: run = m_actions.undoAll; break;
        case Kind::redo: run = m_actions.redo; break;
        case Kind::undo: run = m_actions.undo; break;
        }
        connect(button, &QPushButton::clicked, this, [run = std::move(run)] {
            if (run)
                run();
        });
        flow->addWidget(button);
    }
    column->addWidget(holder);
    return footer;
}

void ActivityInspector::setFloating(bool floating)
{
    if (m_floating == floating)
        return;
    m_floating = floating;
    update();
}

QPushButton *ActivityInspector::button(const QString &name) const
{
    for (QWidget *part : {m_scroll->widget(), m_footer}) {
        if (!part)
            continue;
        if (auto *found = part->findChild<QPushButton *>(name))
            return found;
    }
    return nullptr;
}

void ActivityInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = palette().color(QPalette::Window);
    if (m_floating) {
        // A card over the list: rounded, with a border at 70 % of the separator colour.
        QColor border = ControlColors::separator();
        border.setAlphaF(border.alphaF() * 0.7);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        return;
    }
    painter.fillRect(rect(), fill);
    painter.setPen(QPen(ControlColors::separator(), 0.5));
    painter.drawLine(QPointF(0.25, 0), QPointF(0.25, height()));
}

} // namespace wf
