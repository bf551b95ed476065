/*
 * Shows the rules of one folder and lets the user search, reorder, edit, import and export them.
 * FolderRulesList holds an optional route: without one the list page is visible, with one a page
 * for history, samples or the editor takes its place. refresh() fills the list page, and runs when
 * the service reports a change, the search changes or a page is left. It builds new rows each time
 * and hands them to a FolderRulesRows, which interprets clicks, drags and keys and asks for a move
 * by signal; the service then makes the move.
 */
#include "rules/widgets/FolderRulesList.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/AlertService.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"
#include "rules/FolderRulesService.h"
#include "rules/RuleStore.h"
#include "rules/RuleWording.h"
#include "rules/RulesImport.h"
#include "rules/widgets/FolderRuleEditor.h"
#include "rules/widgets/FolderRuleHistorySheet.h"
#include "rules/widgets/FolderRuleRow.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleSamplesView.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/RoundedFill.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QCoro/QCoroFuture>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace wf {

using Command = rulesList::MenuEntry::Command;

namespace {

QLabel *textLabel(const QString &text, qreal size, QFont::Weight weight, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(controlFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color());
    label->setPalette(palette);
    return label;
}

QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    // The rows inside take the focus; the area itself is no stop of its own for Tab.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget() makes the viewport the content's parent and switches the content's background
    // fill on. Turning the fill off therefore has to come after this call, or the list would cover
    // what lies behind it.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

/// The 56 × 56 tile of the empty state: the symbol in accent on accent at 12 %.
class EmptyTile : public QWidget
{
public:
    explicit EmptyTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(56, 56);
        auto *glyph = new SymbolGlyph(QStringLiteral("wand.and.stars"), 22, &ControlColors::systemAccent, this);
        // Centres the 22 px glyph in the tile: (56 − 22) / 2 = 17 on each side.
        glyph->setGeometry(17, 17, 22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::systemAccent(), 0.12));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

} // namespace

// ---- The rows ----------------------------------------------------------------------------

FolderRulesRows::FolderRulesRows(bool reorders, QWidget *parent)
    : QWidget(parent)
    , m_reorders(reorders)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 4, 0);
    // Reorderable rows touch, so that neighbours meet at their separators. Search results have no
    // separators and get 4 px between them instead.
    m_column->setSpacing(reorders ? 0 : 4);
    // The stretch keeps a short list at the top instead of spreading its rows over the height.
    // setItems() removes it with the rest and adds it again.
    m_column->addStretch(1);
    setAccessibleRole(this, QAccessible::List);
    //: Accessible name of the list of a folder's rules
    setAccessibleName(tr("Rules"));
}

// Replaces the whole content and adopts the widgets passed in, which may come without a parent.
// Besides rows they can be the group headers and the count line of a search.
void FolderRulesRows::setItems(const QList<QWidget *> &widgets)
{
    // A press or drag in progress refers to a row and an offset of the old content, so it is
    // dropped before the rows go.
    m_pressed = nullptr;
    m_dragging = false;
    m_dropAt = -1;
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Later, since the row may be what asked for the change.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    for (QWidget *widget : widgets) {
        widget->setParent(this);
        if (auto *row = qobject_cast<FolderRuleRow *>(widget)) {
            // Lets eventFilter() see the row's keys before the row does, for moving it with Ctrl
            // and the arrow keys.
            row->installEventFilter(this);
            // Each row on its own separators, 6 above and below.
            row->setContentsMargins(0, 2, 0, 2);
        }
        m_column->addWidget(widget);
        widget->show();
    }
    m_column->addStretch(1);
}

// Goes through the layout rather than the children, so the order is the one on screen and rows
// awaiting deletion are not found. Headers, the count line and the stretch are passed over, which
// makes an index here an index among rule rows alone.
QList<FolderRuleRow *> FolderRulesRows::rows() const
{
    QList<FolderRuleRow *> found;
    for (int at = 0; at < m_column->count(); ++at) {
        if (auto *row = qobject_cast<FolderRuleRow *>(m_column->itemAt(at)->widget()))
            found << row;
    }
    return found;
}

FolderRuleRow *FolderRulesRows::rowAt(const QPoint &pos) const
{
    for (FolderRuleRow *row : rows()) {
        if (row->geometry().contains(pos))
            return row;
    }
    return nullptr;
}

// Returns a gap between rows, from 0 (before the first) to the row count (after the last), counted
// while the dragged row is still in its place. The middle of each row decides: with three touching
// rows 40 px tall, y = 50 gives 1 and y = 70 gives 2.
int FolderRulesRows::dropOffset(int y) const
{
    const QList<FolderRuleRow *> shown = rows();
    for (int at = 0; at < shown.size(); ++at) {
        if (y < shown.at(at)->geometry().center().y())
            return at;
    }
    return int(shown.size());
}

void FolderRulesRows::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = rowAt(event->position().toPoint());
    m_pressAt = event->position().toPoint();
    m_dragging = false;
    if (m_pressed)
        m_pressed->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void FolderRulesRows::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !m_reorders || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    // manhattanLength() adds both distances: with a drag distance of 10, moving 4 right and 5 down
    // makes 9 and still counts as a click. Once a drag has begun the test is skipped, so going
    // back to the start does not turn it into a click again.
    if (!m_dragging && (at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    m_dropAt = dropOffset(at.y());
    update();
    event->accept();
}

void FolderRulesRows::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    // Press and drag state is reset before anything is emitted or called, because the receiver may
    // rebuild the rows through setItems(). The weak pointer covers a row deleted in the meantime.
    QPointer<FolderRuleRow> row = std::exchange(m_pressed, nullptr);
    event->accept();
    if (std::exchange(m_dragging, false)) {
        // Gaps from and from + 1 are those just above and below the row itself: for row 1,
        // dropping at 1 or 2 leaves the order as it is. A row no longer in the list gives −1 and
        // moves nothing.
        const int from = int(rows().indexOf(row.data()));
        const int to = std::exchange(m_dropAt, -1);
        update();
        // Dropped on its own place: nothing moves.
        if (from >= 0 && to != from && to != from + 1)
            Q_EMIT moveRequested(from, to);
        return;
    }
    // A click counts only if the button is let go over the row it was pressed on. In a list that
    // does not reorder no drag ever begins, so this test also catches a press that has wandered
    // off.
    if (row && row->geometry().contains(event->position().toPoint()))
        row->activate();
}

void FolderRulesRows::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Separators on every edge of the reorderable rows.
    if (m_reorders) {
        painter.setPen(QPen(ControlColors::separator(), 1));
        for (FolderRuleRow *row : rows()) {
            painter.drawLine(row->geometry().topLeft(), row->geometry().topRight());
            painter.drawLine(row->geometry().bottomLeft(), row->geometry().bottomRight());
        }
    }
    if (m_dragging && m_dropAt >= 0) {
        // The line marks the gap that m_dropAt names: the top edge of the row that would follow,
        // or the bottom of the last row when the offset equals the row count.
        const QList<FolderRuleRow *> shown = rows();
        const int y = m_dropAt < shown.size() ? shown.at(m_dropAt)->geometry().top() : (shown.isEmpty() ? 0 : shown.last()->geometry().bottom());
        painter.setPen(QPen(ControlColors::accent(), 2));
        painter.drawLine(0, y, width(), y);
    }
    QWidget::paintEvent(event);
}

// Sends the same signal as a drop, so the second number is a gap counted before the row is taken
// out. Moving row 1 up sends (1, 0); moving it down sends (1, 3), since gap 2 is its own lower
// edge.
bool FolderRulesRows::eventFilter(QObject *watched, QEvent *event)
{
    if (m_reorders && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *row = qobject_cast<FolderRuleRow *>(watched);
        if (row && key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            const int from = int(rows().indexOf(row));
            const int count = int(rows().size());
            if (key->key() == Qt::Key_Up && from > 0)
                Q_EMIT moveRequested(from, from - 1);
            else if (key->key() == Qt::Key_Down && from >= 0 && from + 1 < count)
                Q_EMIT moveRequested(from, from + 2);
            // Swallowed even at the ends of the list, where nothing can move, so that the key does
            // not go on to another handler.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The list ------------------------------------------------------------------------------

FolderRulesList::FolderRulesList(const QUrl &folder, QPointer<BrowserState> pane, std::optional<Route> route, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_pane(std::move(pane))
    , m_route(std::move(route))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("folderRulesList"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The list page has to exist before showRoute() runs, which shows or hides it even when the
    // list starts on another page.
    buildListPage();
    FolderRulesService &service = FolderRulesService::shared();
    // While a page covers the list, neither rule nor history changes are followed; showRoute()
    // refreshes when the page is left, so the list is up to date by the time it is seen.
    connect(&service, &FolderRulesService::rulesChanged, this, [this] {
        if (!m_route)
            refresh();
    });
    connect(&service.history(), &FolderRulesHistory::recordsChanged, this, [this] {
        if (!m_route)
            refresh();
    });
    showRoute();
}

FolderRulesList::~FolderRulesList() = default;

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

QString FolderRulesList::folderName() const
{
    return rulesList::folderName(ruleStore::folderPath(m_folder));
}

void FolderRulesList::setRoute(const std::optional<Route> &route)
{
    // Setting the route that is already shown keeps the open page; without this test it would be
    // torn down and built again, and routeChanged sent for nothing.
    if (route == m_route)
        return;
    m_route = route;
    showRoute();
    Q_EMIT routeChanged();
}

bool FolderRulesList::isSearching() const
{
    // Works on a copy and trims only for the test: an “a” between spaces is a search, two spaces
    // are none. query() hands the text on as typed.
    QString text = m_search->text();
    // Spaces and tabs only make no search.
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return !text.isEmpty();
}

QString FolderRulesList::query() const
{
    return m_search->text();
}

void FolderRulesList::setQuery(const QString &query)
{
    m_search->setText(query);
}

void FolderRulesList::setSearchesEverywhere(bool everywhere)
{
    if (everywhere == m_everywhere)
        return;
    // Stored before the control is set: should that send selectionChanged, this method is entered
    // again with an equal value and returns at the top.
    m_everywhere = everywhere;
    m_scope->setSelection(everywhere);
    refresh();
}

// Replaces whatever page is open with the one m_route names, so m_route has to be set first. The
// list page is only hidden, not destroyed, and is filled anew when it comes back.
void FolderRulesList::showRoute()
{
    if (m_page) {
        // Later, since a button of the page may be what asked; gone from view at once.
        m_page->hide();
        m_page->setParent(nullptr);
        m_page->deleteLater();
        m_page = nullptr;
    }
    m_listPage->setVisible(!m_route);
    if (!m_route) {
        refresh();
        return;
    }
    const auto back = [this] { setRoute(std::nullopt); };
    switch (m_route->kind) {
    case Route::Kind::history: m_page = new FolderRuleHistorySheet(m_folder, back, this); break;
    case Route::Kind::editor: {
        // The rule is read again by its id: one changed meanwhile opens as it is now, one gone
        // opens a new rule.
        std::optional<FolderRule> existing;
        if (m_route->existing)
            existing = FolderRulesService::shared().rule(m_route->existing->id);
        // A prefill counts only when there is no stored rule to edit. Duplicates and samples
        // arrive as a prefill without an existing rule, so they open as new rules.
        m_page = new FolderRuleEditor(m_folder, existing, existing ? std::nullopt : m_route->prefill, back, {}, this);
        break;
    }
    case Route::Kind::samples:
        // Choosing a sample opens the editor with it as prefill; the second callback opens the
        // editor empty. Both replace this page while its own handler may still be running, which
        // the late deletion above allows for.
        m_page = new RuleSamplesView(
            m_folder, [this](const FolderRule &rule) { setRoute(Route{Route::Kind::editor, std::nullopt, rule}); },
            [this] { setRoute(Route{Route::Kind::editor}); }, back, this);
        break;
    }
    m_column->addWidget(m_page, 1);
    m_page->show();
}

// Runs once, from the constructor. Texts that depend on the folder or its history are left empty
// here; refresh() fills them and decides which parts are visible.
void FolderRulesList::buildListPage()
{
    m_listPage = new QWidget(this);
    m_listPage->setObjectName(QStringLiteral("folderRulesList.list"));
    auto *page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 8, 0, 0);
    page->setSpacing(0);

    // The search row.
    m_searchRow = new QWidget(m_listPage);
    m_searchRow->setObjectName(QStringLiteral("rules.searchRow"));
    auto *searchLine = new QHBoxLayout(m_searchRow);
    searchLine->setContentsMargins(0, 0, 0, 10);
    searchLine->setSpacing(8);
    auto *box = new RoundedFill([] { return ControlColors::withOpacity(ControlColors::primary(), 0.06); }, 8, m_searchRow);
    auto *boxLine = new QHBoxLayout(box);
    boxLine->setContentsMargins(9, 6, 9, 6);
    boxLine->setSpacing(6);
    boxLine->addWidget(new SymbolGlyph(QStringLiteral("magnifyingglass"), 11, &ControlColors::secondary, box));
    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("rules.search"));
    m_search->setFrame(false);
    m_search->setFont(controlFont(12.5));
    //: Rules search placeholder
    m_search->setPlaceholderText(tr("Search the rules"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    boxLine->addWidget(m_search, 1);
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, 16, box);
    m_clear->setObjectName(QStringLiteral("rules.clearSearch"));
    //: The button that empties the rules search, read by screen readers
    m_clear->setAccessibleName(tr("Clear the search"));
    m_clear->setFocusPolicy(Qt::StrongFocus);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_search->clear();
        // clear() has just led to a refresh that hid this button, so the focus is moved to the
        // field, where typing can go on.
        m_search->setFocus(Qt::OtherFocusReason);
    });
    boxLine->addWidget(m_clear);
    searchLine->addWidget(box, 1);
    m_scope = new CapsuleSegments(
        {false, true}, false,
        [](const QVariant &value) {
            //: Rules search scope
            return value.toBool() ? tr("All folders") : tr("Here");
        },
        {}, false, false, m_searchRow);
    m_scope->setObjectName(QStringLiteral("rules.scope"));
    //: The rules search's scope, read by screen readers
    m_scope->setAccessibleName(tr("Search in"));
    connect(m_scope, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) { setSearchesEverywhere(value.toBool()); });
    searchLine->addWidget(m_scope);
    page->addWidget(m_searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });

    m_subtitle = textLabel({}, 12, QFont::Normal, &ControlColors::secondary, m_listPage);
    m_subtitle->setObjectName(QStringLiteral("rules.subtitle"));
    m_subtitle->setContentsMargins(0, 0, 0, 8);
    page->addWidget(m_subtitle);

    // Holds three pages, the rows, the search results and the empty state, of which refresh()
    // chooses one. Rows and results are separate lists because only the first can be reordered.
    m_body = new QStackedWidget(m_listPage);
    m_rows = new FolderRulesRows(true, this);
    m_rows->setObjectName(QStringLiteral("rules.rows"));
    // Whether the row has the focus is asked before the move, as a rebuild after it replaces the
    // row. value() gives null for an index out of range, hence the test in front.
    connect(m_rows, &FolderRulesRows::moveRequested, this, [this](int from, int to) { moveRow(from, to, m_rows->rows().value(from) && m_rows->rows().value(from)->hasFocus()); });
    m_rowsScroll = scrolling(m_rows, m_body);
    m_body->addWidget(m_rowsScroll);
    m_results = new FolderRulesRows(false, this);
    m_results->setObjectName(QStringLiteral("rules.results"));
    m_resultsScroll = scrolling(m_results, m_body);
    m_body->addWidget(m_resultsScroll);

    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("rules.empty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(10);
    empty->addStretch(1);
    empty->addWidget(new EmptyTile(m_empty), 0, Qt::AlignHCenter);
    m_emptyTitle = textLabel({}, 15, QFont::DemiBold, [] { return ControlColors::primary(); }, m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("rules.emptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    m_emptyTitle->setContentsMargins(0, 4, 0, 0);
    empty->addWidget(m_emptyTitle);
    QLabel *body = textLabel(
        //: Folder rules empty state body
        tr("A rule tidies this folder every time you open it. Before touching anything, it shows you what it is about to do."),
        12.5, QFont::Normal, &ControlColors::secondary, m_empty);
    body->setAlignment(Qt::AlignHCenter);
    body->setMaximumWidth(340);
    empty->addWidget(body, 0, Qt::AlignHCenter);
    //: Folder rules button
    m_emptyNewRule = new GlassPillButton(tr("New rule"), GlassPillButton::Options{true}, m_empty);
    m_emptyNewRule->setObjectName(QStringLiteral("rules.emptyNewRule"));
    connect(m_emptyNewRule, &QAbstractButton::clicked, this, [this] { newRule(); });
    empty->addSpacing(6);
    empty->addWidget(m_emptyNewRule, 0, Qt::AlignHCenter);
    auto *example = new QLabel(m_empty);
    // The text contains bold tags, so both inserted words are escaped; an angle bracket or
    // ampersand in a translation would otherwise be read as markup. Both go in with one arg()
    // call, which does not look for placeholders inside inserted text.
    example->setTextFormat(Qt::RichText);
    example->setFont(controlFont(11.5));
    QPalette examplePalette = example->palette();
    examplePalette.setColor(QPalette::WindowText, ControlColors::secondary());
    example->setPalette(examplePalette);
    //: Folder rules empty state example: the first placeholder is a kind of file (Images), the second an action (move to Images)
    example->setText(tr("For example: If %1 then %2")
                         .arg(QStringLiteral("<b>%1</b>").arg(tr("Images").toHtmlEscaped()),
                              //: Folder rules empty state example action
                              QStringLiteral("<b>%1</b>").arg(tr("move to Images").toHtmlEscaped())));
    example->setObjectName(QStringLiteral("rules.example"));
    empty->addWidget(example, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_body->addWidget(m_empty);
    page->addWidget(m_body, 1);

    // The footer.
    auto *footer = new QWidget(m_listPage);
    footer->setObjectName(QStringLiteral("rules.footer"));
    auto *footerLine = new QHBoxLayout(footer);
    footerLine->setContentsMargins(0, 10, 0, 0);
    footerLine->setSpacing(10);
    auto *clock = new SymbolGlyph(QStringLiteral("clock"), 12, &ControlColors::accent, footer);
    footerLine->addWidget(clock);
    //: Folder rules button
    m_history = new PlainTextButton(tr("History"), controlFont(12, QFont::Medium), &ControlColors::accent, footer);
    m_history->setObjectName(QStringLiteral("rules.history"));
    connect(m_history, &QAbstractButton::clicked, this, [this] { setRoute(Route{Route::Kind::history}); });
    footerLine->addSpacing(-6);
    footerLine->addWidget(m_history);
    //: The rules list's menu button, read by screen readers
    m_menu = new RuleEllipsisLabel(tr("More"), footer);
    m_menu->setObjectName(QStringLiteral("rules.menu"));
    new RuleChipMenu(
        260,
        [this] {
            QList<RuleMenuEntry> entries;
            for (const rulesList::MenuEntry &entry : menuEntries()) {
                if (entry.command == Command::divider) {
                    entries << RuleMenuEntry::divider();
                    continue;
                }
                RuleMenuItem item;
                item.title = entry.title;
                item.symbol = entry.symbol;
                item.disabled = entry.disabled;
                item.action = [list = QPointer(this), command = entry.command] {
                    if (list)
                        list->run(command);
                };
                entries << RuleMenuEntry::item(std::move(item));
            }
            return entries;
        },
        m_menu);
    footerLine->addWidget(m_menu);
    m_lastPass = textLabel({}, 11.5, QFont::Normal, &ControlColors::secondary, footer);
    m_lastPass->setObjectName(QStringLiteral("rules.lastPass"));
    m_lastPass->setWordWrap(false);
    footerLine->addWidget(m_lastPass);
    footerLine->addStretch(1);
    //: Folder rules button
    m_newRule = new GlassPillButton(tr("New rule"), GlassPillButton::Options{true}, footer);
    m_newRule->setObjectName(QStringLiteral("rules.newRule"));
    connect(m_newRule, &QAbstractButton::clicked, this, [this] { newRule(); });
    footerLine->addWidget(m_newRule);
    page->addWidget(footer);

    m_column->addWidget(m_listPage, 1);
}

// Reads everything from the service again and replaces all rows rather than comparing old with
// new. Which of the three pages is shown follows from two facts: whether the folder has rules and
// whether a search is on.
void FolderRulesList::refresh()
{
    FolderRulesService &service = FolderRulesService::shared();
    const QList<FolderRule> rules = service.rulesIn(m_folder);
    const bool searching = isSearching();
    const QString name = folderName();

    // The focused row keeps the focus through the rebuild, by its rule.
    if (auto *focused = qobject_cast<FolderRuleRow *>(QApplication::focusWidget()); focused && m_rows->isAncestorOf(focused))
        m_focusedRule = focused->rule().id;
    else if (!m_rows->isAncestorOf(QApplication::focusWidget()))
        m_focusedRule.clear();

    // Up to five rules are shown without a search field; the sixth brings it. During a search it
    // stays whatever the count, or a typed query could no longer be cleared.
    m_searchRow->setVisible(rules.size() > 5 || searching);
    m_clear->setVisible(searching);
    m_scope->setVisible(searching);
    // A search counts as content even in a folder without rules, since it may be looking in all
    // folders.
    const bool hasContent = !rules.isEmpty() || searching;
    m_subtitle->setVisible(hasContent && !searching);
    const rulesList::SubtitleChoice choice = rulesList::subtitleChoice(
        rules, BackgroundTidy::isEnabled(), service.runsInBackground(m_folder), service.ruleKeepingOutOfBackground(m_folder));
    m_subtitle->setText(rulesList::subtitleText(choice, name));
    m_rows->setAccessibleDescription(m_subtitle->text());
    //: The folder's rules, read by screen readers
    m_rows->setAccessibleName(tr("Rules of %1").arg(name));

    if (!hasContent) {
        //: Folder rules empty state title; the folder name
        m_emptyTitle->setText(tr("%1 has no rules yet").arg(name));
        m_rows->setItems({});
        m_results->setItems({});
        m_body->setCurrentWidget(m_empty);
    } else if (searching) {
        m_rows->setItems({});
        const QList<FolderRulesService::SearchGroup> groups =
            service.search(query(), m_everywhere ? std::nullopt : std::optional<QUrl>(m_folder));
        QList<QWidget *> items;
        qsizetype total = 0;
        for (const FolderRulesService::SearchGroup &group : groups) {
            if (m_everywhere) {
                auto *header = new QWidget;
                header->setObjectName(QStringLiteral("rules.groupHeader"));
                auto *line = new QHBoxLayout(header);
                line->setContentsMargins(0, 8, 0, 0);
                line->setSpacing(5);
                line->addWidget(new SymbolGlyph(QStringLiteral("folder.fill"), 10, &ControlColors::secondary, header));
                QLabel *path = textLabel(rulesList::shortFolderPath(platform::displayText(abbreviatingWithTilde(group.folderPath))), 11,
                                         QFont::Medium, &ControlColors::secondary, header);
                path->setObjectName(QStringLiteral("rules.groupPath"));
                line->addWidget(path, 1);
                items << header;
            }
            for (const FolderRule &rule : group.rules) {
                // The rule is captured as a copy, because the loop's reference ends long before
                // the row is clicked. The empty last callback tells the row that it cannot
                // duplicate from among the results.
                items << new FolderRuleRow(rule, m_pane, false, query(), [this, rule] { editResult(rule); }, {});
                ++total;
            }
        }
        QLabel *count = textLabel(rulesList::countLine(total, m_everywhere ? std::optional(groups.size()) : std::nullopt), 11,
                                  QFont::Normal, &ControlColors::secondary, nullptr);
        count->setObjectName(QStringLiteral("rules.count"));
        count->setContentsMargins(0, 8, 0, 0);
        items << count;
        m_results->setItems(items);
        m_body->setCurrentWidget(m_resultsScroll);
    } else {
        m_results->setItems({});
        QList<QWidget *> items;
        for (const FolderRule &rule : rules) {
            // Editing passes the rule as the existing one, duplicating passes it as prefill, so
            // the first opens the stored rule and the second a new one with the same content.
            items << new FolderRuleRow(
                rule, m_pane, false, QString(), [this, rule] { edit(rule); },
                [this, rule] { setRoute(Route{Route::Kind::editor, std::nullopt, rule}); });
        }
        m_rows->setItems(items);
        m_body->setCurrentWidget(m_rowsScroll);
        // setItems() has taken the old row out, so its successor is found by the rule's id. If
        // that rule is gone, no row is given the focus.
        if (!m_focusedRule.isEmpty()) {
            for (FolderRuleRow *row : m_rows->rows()) {
                if (row->rule().id == m_focusedRule)
                    row->setFocus(Qt::OtherFocusReason);
            }
        }
    }

    const QList<FolderRulesHistory::Record> records = service.history().records(m_folder);
    m_history->setEnabled(!records.isEmpty());
    m_lastPass->setVisible(!records.isEmpty());
    if (!records.isEmpty())
        //: Folder rules footer; when the last pass ran
        m_lastPass->setText(tr("Last pass %1").arg(ruleWording::passTimeText(records.first().date, service.currentDate())));
    // A folder without rules has the same button on its empty page, so the one in the footer is
    // hidden.
    m_newRule->setVisible(!rules.isEmpty());
}

QList<rulesList::MenuEntry> FolderRulesList::menuEntries() const
{
    return rulesList::menuEntries(FolderRulesService::shared().rulesIn(m_folder), bool(m_pane), folderName());
}

void FolderRulesList::run(Command command)
{
    FolderRulesService &service = FolderRulesService::shared();
    switch (command) {
    case Command::runNow:
        // The pass shows what it does itself (the pass sheet, a notice); nothing waits for it.
        if (m_pane)
            service.runPass(m_pane, true);
        break;
    case Command::pauseAll: service.pauseAll(m_folder); break;
    case Command::resumeAll: service.resumeAll(m_folder); break;
    case Command::importRules: importRules(this); break;
    case Command::exportRules: {
        const QList<FolderRule> rules = service.rulesIn(m_folder);
        if (!rules.isEmpty())
            exportRules(rules, folderName(), window());
        break;
    }
    case Command::divider: break;
    }
}

void FolderRulesList::newRule()
{
    if (FolderRulesService::shared().rulesIn(m_folder).isEmpty())
        setRoute(Route{Route::Kind::samples});
    else
        setRoute(Route{Route::Kind::editor});
}

void FolderRulesList::edit(const FolderRule &rule)
{
    setRoute(Route{Route::Kind::editor, rule, std::nullopt});
}

void FolderRulesList::editResult(const FolderRule &rule)
{
    // Only a rule of this folder can be opened here, since showRoute() builds the editor for
    // m_folder.
    if (rule.folderPath == ruleStore::folderPath(m_folder)) {
        edit(rule);
        return;
    }
    // Another folder's rule: the pane goes there, and the list stays as it is.
    if (!m_pane)
        return;
    if (const std::optional<QUrl> there = FolderRule::resolvedURL(rule.folderBookmark, rule.folderPath))
        m_pane->navigate(*there, true, false);
}

void FolderRulesList::moveRow(int from, int to, bool byKeyboard)
{
    const int count = int(m_rows->rows().size());
    FolderRulesService::shared().moveRules(m_folder, {from}, to);
    if (!byKeyboard)
        return;
    // The target is a gap counted before the move, so it is turned into a position counted from 1.
    // Row 0 moved down to gap 2 lands at position 2; row 2 moved up to gap 1 lands at 1 + 1 = 2.
    const int position = to > from ? to : to + 1;
    //: Read by screen readers after a rule was moved with the keyboard: its new place and the count of rules
    m_announcement = tr("Moved to position %1 of %2").arg(position).arg(count);
    // The focused widget is asked for after the move: if the list has been rebuilt by then,
    // refresh() has already put the focus on the new row.
    if (auto *row = qobject_cast<FolderRuleRow *>(QApplication::focusWidget())) {
        // The description is set before the two events, so that a screen reader reacting to them
        // finds the new text in place. It lasts until the row is next rebuilt.
        row->setAccessibleDescription(m_announcement + QStringLiteral(". ") + row->accessibleDetail());
        QAccessibleEvent described(row, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
        QAccessibleEvent focused(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

void FolderRulesList::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken only while a page is open, where it leads back to the list; on the list
    // itself it is passed on to whatever contains this widget.
    if (event->key() == Qt::Key_Escape && m_route) {
        setRoute(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Works on the weak pointer handed in instead of on this, because the list can be closed during
// each of the three waits: the file panel, the question about held rules and the final alert. Each
// wait is followed by a new test.
QCoro::Task<> FolderRulesList::importRules(QPointer<FolderRulesList> list)
{
    platform::FileChooserOptions options;
    //: Open panel message when importing rules; the folder name
    options.message = tr("Choose a rules file to add to %1.").arg(list->folderName());
    options.title = options.message;
    options.nameFilter = rulesFileNameFilter();
    options.window = list->window();
    // Copied before the first wait, so the rules go to the folder the list showed when the import
    // was asked for, without needing the list for it later.
    const QUrl folder = list->m_folder;
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFile(options);
    const std::optional<QUrl> chosen = co_await choosing;
    if (!chosen || !list)
        co_return;
    rulesList::ImportOutcome outcome;
    // A file that cannot be read and one that cannot be imported both end as an outcome with an
    // error text and counts of 0; only the last branch has rules to count.
    if (const std::expected<QByteArray, QString> data = readRulesFile(*chosen); !data) {
        outcome = rulesList::listImportOutcome(data.error(), 0, 0);
    } else if (const auto imported = FolderRulesService::shared().importRules(*data, folder); !imported) {
        outcome = rulesList::listImportOutcome(imported.error(), 0, 0);
    } else {
        QCoro::Task<qsizetype> asking = askToAddHeldRules(imported->held, folder, list->window());
        // Counts the rules added at once plus those the person agreed to add: 3 added and 2 of the
        // held ones accepted make 5.
        const qsizetype added = imported->added.size() + co_await std::move(asking);
        if (!list)
            co_return;
        // Nothing added because the person said Not Now: that was their answer, not a failure.
        if (added == 0 && !imported->held.isEmpty())
            co_return;
        outcome = rulesList::listImportOutcome(std::nullopt, added, imported->unreadable);
    }
    if (!outcome.shows)
        co_return;
    // Set only for as long as the alert is open; it is cleared once that has been answered.
    if (outcome.isError)
        list->m_importError = outcome.message;
    platform::Alert alert;
    alert.style = outcome.isError ? platform::Alert::Style::Warning : platform::Alert::Style::Informational;
    alert.title = outcome.title;
    alert.message = outcome.message;
    //: OK button
    alert.buttons = {tr("OK")};
    alert.cancelButton = 0;
    alert.window = list->window();
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    co_await asked;
    if (list)
        list->m_importError.reset();
}

} // namespace wf
