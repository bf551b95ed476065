#include "rules/widgets/FolderRulesList.h"

#include "rules/FolderRulesService.h"
#include "rules/widgets/FolderRuleEditor.h"
#include "rules/widgets/RuleSamplesView.h"
#include "rules/widgets/FolderRuleHistorySheet.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PlainTextButton.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

QLabel *textLabel(const QString &text, qreal size, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(controlFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

FolderRulesList::FolderRulesList(const QUrl &folder, QPointer<BrowserState> pane, std::optional<Route> route, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_pane(std::move(pane))
    , m_route(std::move(route))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("folderRulesList"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    connect(&FolderRulesService::shared(), &FolderRulesService::rulesChanged, this, [this] {
        if (!m_route)
            rebuild();
    });
    rebuild();
}

QString FolderRulesList::pageTitle(Route::Kind kind)
{
    switch (kind) {
    //: Rules page title: the rule editor
    case Route::Kind::editor: return tr("Rule");
    //: Rules page title: the history of passes
    case Route::Kind::history: return tr("History");
    //: Rules page title: the example rules
    case Route::Kind::samples: return tr("Samples");
    }
    return {};
}

void FolderRulesList::setRoute(const std::optional<Route> &route)
{
    if (route == m_route)
        return;
    m_route = route;
    rebuild();
    Q_EMIT routeChanged();
}

void FolderRulesList::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Later, since a button of the page may be what asked; gone from view and from
            // the children at once.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (m_route && m_route->kind == Route::Kind::history) {
        auto *history = new FolderRuleHistorySheet(m_folder, [this] { setRoute(std::nullopt); }, this);
        m_column->addWidget(history, 1);
        return;
    }
    if (m_route && m_route->kind == Route::Kind::editor) {
        // The rule is read again by its id; one gone meanwhile opens a new rule.
        std::optional<FolderRule> existing;
        if (m_route->existingRuleID)
            existing = FolderRulesService::shared().rule(m_route->existingRuleID->toString(QUuid::WithoutBraces).toUpper());
        // A sample picked on the samples page is where a new rule starts.
        const std::optional<FolderRule> prefill = existing ? std::nullopt : std::exchange(m_startingRule, std::nullopt);
        auto *editor = new FolderRuleEditor(m_folder, existing, prefill, [this] { setRoute(std::nullopt); }, {}, this);
        m_column->addWidget(editor, 1);
        return;
    }
    if (m_route && m_route->kind == Route::Kind::samples) {
        auto *samples = new RuleSamplesView(
            m_folder,
            [this](const FolderRule &rule) {
                m_startingRule = rule;
                setRoute(Route{Route::Kind::editor});
            },
            [this] { setRoute(Route{Route::Kind::editor}); }, [this] { setRoute(std::nullopt); }, this);
        m_column->addWidget(samples, 1);
        return;
    }
    if (m_route) {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("folderRulesList.page"));
        auto *rows = new QVBoxLayout(page);
        rows->setContentsMargins(16, 12, 16, 12);
        //: The rules pages' way back to the list
        auto *back = new PlainTextButton(tr("Back"), controlFont(12, QFont::Medium), &ControlColors::accent, page);
        back->setObjectName(QStringLiteral("folderRulesList.back"));
        connect(back, &QAbstractButton::clicked, this, [this] { setRoute(std::nullopt); });
        rows->addWidget(back, 0, Qt::AlignLeft);
        QLabel *title = textLabel(pageTitle(m_route->kind), 14, QFont::DemiBold, ControlColors::primary(), page);
        title->setObjectName(QStringLiteral("folderRulesList.title"));
        rows->addWidget(title, 0, Qt::AlignHCenter);
        rows->addStretch(1);
        m_column->addWidget(page, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("folderRulesList.rules"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    for (const FolderRule &rule : FolderRulesService::shared().rulesIn(m_folder)) {
        QLabel *row = textLabel(rule.headline(), 12.5, QFont::Normal,
                                rule.enabled ? ControlColors::primary() : ControlColors::tertiary(), list);
        row->setObjectName(QStringLiteral("folderRulesList.rule"));
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    m_column->addWidget(scroll, 1);
}

} // namespace wf
