#include "rules/widgets/OrganizeSheet.h"
#include "rules/widgets/SheetReturnKey.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/Beep.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/FolderRulesService.h"
#include "rules/OrganizeMoves.h"
#include "rules/widgets/FolderRulesList.h"
#include "rules/widgets/RuleTextLabel.h"
#include "rules/widgets/RuleCard.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/FadeOutSnapshot.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/RoundButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

using Tab = OrganizeSheet::Tab;
using Rule = OrganizeService::Rule;

/// A one-line or wrapping text in a colour read again whenever the theme changes.
QLabel *text(const QString &content, qreal size, QFont::Weight weight, std::function<QColor()> color, QWidget *parent)
{
    return ruleTextLabel(content, size, weight, std::move(color), parent);
}

/// A symbol at `points` in a colour read again whenever the theme changes.
QLabel *symbol(const QString &name, int points, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAccessibleName(QString()); // decoration only: the text beside it says it all
    const auto redraw = [label, name, points, color] {
        label->setPixmap(symbolPixmap(name, points, color(), label->devicePixelRatioF()));
    };
    redraw();
    followTheme(label, redraw);
    return label;
}

/// The header's close button: "xmark" on a 22 × 22 circle of the text colour at 7 %.
class CloseButton : public RoundButton
{
public:
    explicit CloseButton(QWidget *parent)
        : RoundButton(parent)
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        //: Organize sheet: the header's close button, read by screen readers
        setAccessibleName(OrganizeSheet::tr("Close"));
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.07));
        painter.drawEllipse(QRectF(rect()));
        // The cross drawn, not looked up: theme icons of that name come inside a circle of
        // their own, which at 9 px reads as a dot.
        const QPointF centre = QRectF(rect()).center();
        const qreal arm = 3.5;
        painter.setPen(QPen(ControlColors::secondary(), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
        painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

/// A plan row's file count: the number on a capsule of the hovered-control fill.
class CountBadge : public QLabel
{
public:
    CountBadge(qsizetype count, QWidget *parent)
        : QLabel(QLocale().toString(count), parent)
    {
        setFont(controlFont(11));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(7, 1, 7, 1);
        const auto recolor = [this] {
            QPalette palette = this->palette();
            palette.setColor(QPalette::WindowText, ControlColors::secondary());
            setPalette(palette);
        };
        recolor();
        followTheme(this, recolor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeService::controlHoverStyle());
            const QRectF capsule = QRectF(rect());
            painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        }
        QLabel::paintEvent(event);
    }
};

QVariantList tabOptions()
{
    return {int(Tab::organize), int(Tab::rules)};
}

QString tabTitle(const QVariant &value)
{
    if (value.toInt() == int(Tab::rules)) {
        //: Organize sheet tab: the folder's automatic rules
        return OrganizeSheet::tr("Rules");
    }
    //: Organize sheet tab: sort the folder once
    return OrganizeSheet::tr("Organize", "tab");
}

QString folderName(const QUrl &parent)
{
    if (const std::optional<QString> page = virtualPageTitle(parent))
        return *page;
    const QString path = parent.isLocalFile() ? platform::localPathOrEmpty(parent) : parent.path();
    const QString name = platform::lastPathComponent(path);
    return platform::displayText(name.isEmpty() ? path : name);
}

bool animates()
{
    // Offscreen (the tests) shows the end at once.
    return QGuiApplication::platformName() != u"offscreen";
}

} // namespace

OrganizeSheet::OrganizeSheet(const AppState::OrganizeRequest &request, AppState *app, QWidget *parent)
    //: Organize sheet: its window title, read by screen readers
    : WindowSheet(tr("Organize"), OwnChrome{}, parent)
    , m_request(request)
    , m_app(app)
    , m_tab(request.initialTab)
    , m_route(request.rulesRoute)
    , m_canHoldRules(FolderRulesService::isLocalRulesFolder(request.parent))
    , m_plan(OrganizeService::groups(request.items, Rule::kind))
{
    setObjectName(QStringLiteral("organizeSheet"));
    fillWithWindowStyle();

    m_header = makeHeader();
    content()->addWidget(m_header);
    m_headerDivider = new Divider(Qt::Horizontal, this);
    content()->addWidget(m_headerDivider);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(makeOrganizePage());
    m_rulesPage = new QWidget(m_pages);
    auto *rulesColumn = new QVBoxLayout(m_rulesPage);
    m_rulesList = new FolderRulesList(request.parent, request.state, m_route, m_rulesPage);
    rulesColumn->addWidget(m_rulesList, 1);
    m_pages->addWidget(m_rulesPage);
    content()->addWidget(m_pages, 1);
    connect(m_rulesList, &FolderRulesList::routeChanged, this, [this] {
        if (m_route == m_rulesList->route())
            return;
        m_route = m_rulesList->route();
        showTab(false);
    });

    showPlan();
    resize(m_tab == Tab::rules && m_canHoldRules ? kMaximumWidth : kOrganizeWidth, kHeight);
    m_narrow = isNarrow(width());
    showChooser();
    showTab(false);
}

QWidget *OrganizeSheet::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("organize.header"));
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(16, 12, 16, 12);
    // Drawn beneath the title and the close button, centred in the whole row.
    if (m_canHoldRules) {
        m_tabs = new CapsuleSegments(tabOptions(), int(m_tab), &tabTitle, {}, false, false, header);
        m_tabs->setObjectName(QStringLiteral("organize.tabs"));
        //: Organize sheet: the tab chooser, read by screen readers
        m_tabs->setAccessibleName(tr("Organize or rules"));
        connect(m_tabs, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
            setTab(value.toInt() == int(Tab::rules) ? Tab::rules : Tab::organize);
        });
        grid->addWidget(m_tabs, 0, 0, Qt::AlignCenter);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *title = new QWidget(header);
    title->setMaximumWidth(150);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(symbol(QStringLiteral("folder.fill"), 12, &ControlColors::accent, title));
    const QString name = folderName(m_request.parent);
    QLabel *nameLabel = text(QString(), 13, QFont::Medium, [] { return ControlColors::primary(); }, title);
    nameLabel->setObjectName(QStringLiteral("organize.folderName"));
    nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, 150 - 12 - 6));
    nameLabel->setAccessibleName(name);
    titleRow->addWidget(nameLabel);
    row->addWidget(title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(8);
    auto *close = new CloseButton(header);
    close->setObjectName(QStringLiteral("organize.close"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignVCenter);
    grid->addLayout(row, 0, 0);
    return header;
}

QWidget *OrganizeSheet::makeOrganizePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("organize.page"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QVariantList rules;
    for (const Rule rule : allCases<Rule>())
        rules.append(rawValue(rule));
    m_chooserWide = new QWidget(page);
    auto *wide = new QHBoxLayout(m_chooserWide);
    wide->setContentsMargins(16, 12, 16, 12);
    m_ruleSegments = new CapsuleSegments(rules, rawValue(m_rule), [](const QVariant &value) {
        return OrganizeService::title(fromRawValue<Rule>(value.toString()).value_or(Rule::kind));
    }, {}, false, false, m_chooserWide);
    m_ruleSegments->setObjectName(QStringLiteral("organize.rules"));
    //: Organize sheet: the rule chooser, read by screen readers
    m_ruleSegments->setAccessibleName(tr("Organize by"));
    connect(m_ruleSegments, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
        if (const std::optional<Rule> rule = fromRawValue<Rule>(value.toString()))
            setRule(*rule);
    });
    wide->addWidget(m_ruleSegments, 0, Qt::AlignLeft);
    wide->addStretch(1);
    column->addWidget(m_chooserWide);

    m_chooserNarrow = new QWidget(page);
    auto *narrow = new QHBoxLayout(m_chooserNarrow);
    narrow->setContentsMargins(16, 10, 16, 10);
    narrow->setSpacing(8);
    //: Organize sheet picker label in a narrow window
    QLabel *menuLabel = text(tr("Organize by"), 12, QFont::Normal, [] { return ControlColors::primary(); }, m_chooserNarrow);
    m_ruleMenu = new QComboBox(m_chooserNarrow);
    m_ruleMenu->setObjectName(QStringLiteral("organize.ruleMenu"));
    for (const Rule rule : allCases<Rule>())
        m_ruleMenu->addItem(OrganizeService::title(rule), rawValue(rule));
    m_ruleMenu->setAccessibleName(menuLabel->text());
    menuLabel->setBuddy(m_ruleMenu);
    connect(m_ruleMenu, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<Rule> rule = fromRawValue<Rule>(m_ruleMenu->itemData(index).toString()))
            setRule(*rule);
    });
    narrow->addWidget(menuLabel);
    narrow->addWidget(m_ruleMenu);
    narrow->addStretch(1);
    column->addWidget(m_chooserNarrow);
    column->addWidget(new Divider(Qt::Horizontal, page));

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("organize.planScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_planColumn = new QWidget(scroll);
    m_planColumn->setObjectName(QStringLiteral("organize.plan"));
    m_planColumn->setAutoFillBackground(false);
    m_planRows = new QVBoxLayout(m_planColumn);
    m_planRows->setContentsMargins(16, 16, 16, 16);
    m_planRows->setSpacing(10);
    scroll->setWidget(m_planColumn);
    column->addWidget(scroll, 1);

    m_cardHolder = makeCard();
    column->addWidget(m_cardHolder);
    column->addWidget(new Divider(Qt::Horizontal, page));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(10);
    m_summary = text(QString(), 11.5, QFont::Normal, &ControlColors::secondary, page);
    m_summary->setObjectName(QStringLiteral("organize.summary"));
    footer->addWidget(m_summary, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    //: Cancel button
    m_cancel = new PlainTextButton(tr("Cancel"), controlFont(13, QFont::Medium), [] { return ControlColors::primary(); }, page);
    m_cancel->setObjectName(QStringLiteral("organize.cancel"));
    m_cancel->setFocusPolicy(Qt::TabFocus);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel, 0, Qt::AlignVCenter);
    //: Organize sheet confirm button
    m_organize = new GlassPillButton(tr("Organize", "confirm button"), GlassPillButton::Options{.prominent = true}, page);
    m_organize->setObjectName(QStringLiteral("organize.confirm"));
    m_organize->setFocusPolicy(Qt::TabFocus);
    connect(m_organize, &QAbstractButton::clicked, this, &OrganizeSheet::apply);
    footer->addWidget(m_organize, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    return page;
}

QWidget *OrganizeSheet::makeCard()
{
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("organize.keepCard"));
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(16, 0, 16, 12);
    auto *card = new RuleCard(holder);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    QLabel *badge = symbol(QStringLiteral("folder.badge.gearshape"), 20, &ControlColors::accent, card);
    badge->setFixedWidth(30);
    badge->setAlignment(Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    //: Organize sheet card title
    texts->addWidget(text(tr("Keep it this way"), 13, QFont::DemiBold, [] { return ControlColors::primary(); }, card));
    m_cardSubtitle = text(QString(), 11.5, QFont::Normal, &ControlColors::secondary, card);
    m_cardSubtitle->setObjectName(QStringLiteral("organize.keepCard.subtitle"));
    m_cardSubtitle->setWordWrap(true);
    texts->addWidget(m_cardSubtitle);
    row->addLayout(texts, 1);
    //: Organize sheet card button
    auto *add = new GlassPillButton(tr("Add rules"), GlassPillButton::Options{.size = GlassPillButton::ControlSize::small}, card);
    add->setObjectName(QStringLiteral("organize.addRules"));
    add->setFocusPolicy(Qt::TabFocus);
    connect(add, &QAbstractButton::clicked, this, &OrganizeSheet::addFolderRules);
    row->addWidget(add, 0, Qt::AlignVCenter);
    outer->addWidget(card);
    return holder;
}

bool OrganizeSheet::offersRules() const
{
    return (m_rule == Rule::kind || m_rule == Rule::fileExtension) && !m_plan.isEmpty() && m_canHoldRules;
}

void OrganizeSheet::setTab(Tab tab)
{
    if (tab == Tab::rules && !m_canHoldRules)
        return;
    if (tab == m_tab)
        return;
    m_tab = tab;
    if (m_tabs)
        m_tabs->setSelection(int(tab));
    // The sheet widens for the rules and narrows back about its centre, so that it stays
    // centred over the window it belongs to rather than growing away to the right.
    const int wanted = tab == Tab::rules ? kMaximumWidth : kOrganizeWidth;
    const int grown = wanted - width();
    const QPoint at = pos();
    resize(wanted, height());
    if (isVisible() && grown != 0)
        move(at - QPoint(grown / 2, 0));
    showTab(true);
}

void OrganizeSheet::setRule(Rule rule)
{
    if (rule == m_rule)
        return;
    m_rule = rule;
    m_plan = OrganizeService::groups(m_request.items, rule);
    m_ruleSegments->setSelection(rawValue(rule));
    m_ruleMenu->setCurrentIndex(m_ruleMenu->findData(rawValue(rule)));
    showPlan();
}

void OrganizeSheet::setRulesRoute(const std::optional<Route> &route)
{
    if (route == m_route)
        return;
    m_route = route;
    m_rulesList->setRoute(route);
    showTab(false);
}

void OrganizeSheet::showPlan()
{
    while (QLayoutItem *item = m_planRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (m_plan.isEmpty()) {
        // 20 below the top of the plan, its own margin included.
        m_planRows->addSpacing(20 - m_planRows->contentsMargins().top());
        QLabel *empty = text(m_canHoldRules
                                 //: Organize sheet empty state when the folder has rules available
                                 ? tr("Nothing loose to sort here. Rules can still keep this folder tidy as files arrive.")
                                 //: Organize sheet empty state
                                 : tr("Nothing to organize: no loose files here."),
                             12, QFont::Normal, &ControlColors::secondary, m_planColumn);
        empty->setObjectName(QStringLiteral("organize.empty"));
        empty->setWordWrap(true);
        m_planRows->addWidget(empty);
    }
    for (const OrganizeService::Group &group : std::as_const(m_plan)) {
        auto *row = new QWidget(m_planColumn);
        row->setObjectName(QStringLiteral("organize.planRow"));
        row->setAccessibleName(QStringLiteral("%1, %2").arg(group.bucket, QLocale().toString(group.items.size())));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(symbol(QStringLiteral("folder.fill"), 12, &ControlColors::accent, row), 0, Qt::AlignVCenter);
        QLabel *bucket = text(platform::displayText(group.bucket), 12.5, QFont::Medium, [] { return ControlColors::primary(); }, row);
        bucket->setObjectName(QStringLiteral("organize.bucket"));
        line->addWidget(bucket, 0, Qt::AlignVCenter);
        line->addStretch(1);
        auto *count = new CountBadge(group.items.size(), row);
        count->setObjectName(QStringLiteral("organize.count"));
        line->addWidget(count, 0, Qt::AlignVCenter);
        m_planRows->addWidget(row);
    }
    m_planRows->addStretch(1);
    // Shown now, not a turn later, so that a picture taken at once has them.
    for (QWidget *child : m_planColumn->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->show();
    m_planRows->activate();

    const qsizetype files = OrganizeService::fileCount(m_plan);
    //: Organize sheet plan summary: the files count, then the folders count
    m_summary->setText(m_plan.isEmpty() ? QString()
                                        : tr("%1 → %2").arg(
                                              //: Organize sheet plan summary, its files; plural-aware
                                              tr("%Ln files", nullptr, int(files)),
                                              //: Organize sheet plan summary, its folders; plural-aware
                                              tr("%Ln folders", nullptr, int(m_plan.size()))));
    m_cardSubtitle->setText(platform::countedText("OrganizeSheet", "Adds %n rules, one per folder, so new files get sorted on their own.",
                                                  "Adds 1 rule, so new files get sorted on their own.", m_plan.size()));
    m_cardHolder->setVisible(offersRules());
    m_organize->setEnabled(files > 0 && !m_applying);
}

void OrganizeSheet::showChooser()
{
    m_chooserWide->setVisible(!m_narrow);
    m_chooserNarrow->setVisible(m_narrow);
}

void OrganizeSheet::showTab(bool animated)
{
    const bool page = m_tab == Tab::rules && m_route;
    if (animated && animates() && m_pages->isVisible())
        FadeOutSnapshot::cover(m_pages);
    m_header->setVisible(!page);
    m_headerDivider->setVisible(!page);
    m_pages->setCurrentIndex(m_tab == Tab::rules ? 1 : 0);
    // A rules page fills the sheet; the list sits inside the sheet's margins.
    m_rulesPage->layout()->setContentsMargins(page ? QMargins() : QMargins(16, 12, 16, 12));
    fitFrame();
}

void OrganizeSheet::fitFrame()
{
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    if (m_tab == Tab::rules && m_route) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(kHeight);
    }
}

void OrganizeSheet::apply()
{
    if (m_applying || OrganizeService::fileCount(m_plan) == 0)
        return;
    // A request whose pane has gone does nothing.
    if (!m_request.state) {
        platform::beep();
        return;
    }
    m_applying = true;
    m_organize->setEnabled(false);
    QPointer<platform::UndoManager> undo = m_app ? &m_app->undoManager() : nullptr;
    [](QPointer<OrganizeSheet> self, QList<OrganizeService::Group> plan, QUrl parent, QPointer<BrowserState> pane,
       QPointer<platform::UndoManager> undoManager) -> QCoro::Task<> {
        QCoro::Task<> moving = OrganizeMoves::apply(std::move(plan), std::move(parent), std::move(pane), std::move(undoManager));
        co_await std::move(moving);
        if (!self)
            co_return;
        self->m_applying = false;
        self->accept();
    }(this, m_plan, m_request.parent, m_request.state, undo);
}

void OrganizeSheet::addFolderRules()
{
    if (!offersRules())
        return;
    FolderRulesService &service = FolderRulesService::shared();
    for (const FolderRule &rule : FolderRulesService::rulesFromPlan(m_plan, m_rule, m_request.parent))
        service.add(rule);
    setTab(Tab::rules);
}

void OrganizeSheet::resizeEvent(QResizeEvent *event)
{
    WindowSheet::resizeEvent(event);
    const bool narrow = isNarrow(width());
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    showChooser();
}

void OrganizeSheet::keyPressEvent(QKeyEvent *event)
{
    switch (sheetReturn(this, event)) {
    case SheetReturn::other: break;
    case SheetReturn::pressedFocused: event->accept(); return;
    case SheetReturn::forDefault:
        if (m_tab != Tab::organize)
            break;
        // Organize is the default button, refused while it is off.
        if (m_organize->isEnabled())
            apply();
        else
            platform::beep();
        event->accept();
        return;
    }
    WindowSheet::keyPressEvent(event);
}

} // namespace wf
