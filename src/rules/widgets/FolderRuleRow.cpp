/*
 * Draws one rule as a row with a switch, a sentence, details and menus, and turns clicks, keys and
 * menu choices into calls on the shared FolderRulesService. The constructor creates the parts once
 * and showLook() picks those that fit the rule's state; a changed rule is shown by building a new
 * row. look() asks the service afresh each time, so commands are tested against the state at the
 * moment they run. Work that needs a dialog goes to free coroutines holding the rule's id and weak
 * pointers, so it can finish after the row is destroyed.
 */
#include "rules/widgets/FolderRuleRow.h"

#include "browser/BrowserState.h"
#include "model/FileBookmark.h"
#include "platform/AlertService.h"
#include "platform/Delay.h"
#include "platform/FileChooser.h"
#include "platform/TimeSource.h"
#include "rules/FolderRulesService.h"
#include "rules/RuleStore.h"
#include "rules/RuleWording.h"
#include "rules/RulesImport.h"
#include "rules/widgets/RuleBadge.h"
#include "rules/widgets/RuleCapsule.h"
#include "rules/widgets/RuleCard.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleSentenceText.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QCoro/QCoroFuture>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include <chrono>

namespace wf {

using Kind = rulesList::RowCommand::Kind;
using Look = rulesList::RowLook;

namespace {

// Returns a reference to one shared pointer, so the test setter can assign through it. Null, the
// initial value, stands for the system clock.
std::shared_ptr<platform::TimeSource> &testTime()
{
    static std::shared_ptr<platform::TimeSource> time;
    return time;
}

// The colour function is called once, while the label is built, so a finished label does not
// follow later colour changes by itself.
QLabel *smallLabel(const QString &text, qreal size, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Folder names end up in these labels; plain text keeps a name that looks like markup from
    // being rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color());
    label->setPalette(palette);
    return label;
}

/// How long after a copy its pass runs in the new folder: the pane has moved there by then.
constexpr std::chrono::milliseconds kPassAfterCopy{600};

platform::FileChooserOptions folderQuestion(const QString &message, bool canCreateFolders, QWidget *window)
{
    platform::FileChooserOptions options;
    options.title = message;
    options.message = message;
    options.canCreateFolders = canCreateFolders;
    options.window = window;
    return options;
}

/// Where a re-pointed folder is now, as the rules keep it; none for a folder that is not a
/// plain local one, or one no bookmark can be made for.
std::optional<std::pair<QByteArray, QString>> pickedFolder(const std::optional<QUrl> &chosen)
{
    if (!chosen || !FolderRulesService::isLocalRulesFolder(*chosen))
        return std::nullopt;
    const QString path = ruleStore::folderPath(*chosen);
    const std::optional<QByteArray> bookmark = fileBookmark::make(path);
    if (!bookmark)
        return std::nullopt;
    return std::pair{*bookmark, path};
}

// Takes the id and name by value, since the coroutine outlives the click that started it and the
// row may be gone when the panel is answered. QCoro starts the task at the call, so the caller
// need not keep what it returns.
QCoro::Task<> refindFolder(QString id, QString folderName, QPointer<QWidget> window)
{
    //: Open panel message when re-pointing a rule at its folder
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFolder(
        folderQuestion(FolderRuleRow::tr("Where is “%1” now?").arg(folderName), false, window));
    const std::optional<QUrl> chosen = co_await choosing;
    const auto picked = pickedFolder(chosen);
    // Read only after the wait: the rule may have been edited or deleted while the panel was open,
    // and writing back an earlier copy would undo that.
    std::optional<FolderRule> stored = FolderRulesService::shared().rule(id);
    if (!picked || !stored)
        co_return;
    stored->folderBookmark = picked->first;
    stored->folderPath = picked->second;
    FolderRulesService::shared().update(*stored);
}

QCoro::Task<> chooseDestination(QString id, QString destinationName, QPointer<QWidget> window)
{
    //: Open panel message when re-pointing a rule's destination; the old folder name
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFolder(
        folderQuestion(FolderRuleRow::tr("Where should “%1” files go now?").arg(destinationName), true, window));
    const std::optional<QUrl> chosen = co_await choosing;
    const auto picked = pickedFolder(chosen);
    std::optional<FolderRule> stored = FolderRulesService::shared().rule(id);
    if (!picked || !stored)
        co_return;
    using AT = FolderRule::Action::Type;
    // The action may have changed while the panel was open. Only move, copy and alias take a
    // folder here, so for other types the choice is dropped.
    const AT type = stored->action.type;
    if (type != AT::moveToFolder && type != AT::copyToFolder && type != AT::makeAlias)
        co_return;
    // The case stays: a copy rule re-pointed still copies.
    stored->action = FolderRule::Action::toFolder(type, picked->first, picked->second);
    FolderRulesService::shared().update(*stored);
}

// Runs in steps: ask, copy, send the pane to the new folder, wait, then run a pass there. If the
// pane is already gone after the question, the copy is still made and only the steps after it are
// skipped.
QCoro::Task<> copyToAnotherFolder(QString id, QPointer<BrowserState> pane, QPointer<QWidget> window)
{
    //: Open panel message when copying a rule
    platform::FileChooserOptions options = folderQuestion(FolderRuleRow::tr("Which folder should get a copy of this rule?"), true, window);
    //: Open panel button when copying a rule
    options.acceptLabel = FolderRuleRow::tr("Copy rule");
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFolder(options);
    const std::optional<QUrl> chosen = co_await choosing;
    if (!chosen || !FolderRulesService::shared().copyRule(id, *chosen) || !pane)
        co_return;
    pane->navigate(*chosen, true, false);
    // The copied rule is offered at once in its new folder, once the pane shows it.
    std::shared_ptr<platform::TimeSource> time = testTime() ? testTime() : platform::TimeSource::system();
    co_await platform::delay(time, kPassAfterCopy);
    if (!pane)
        co_return;
    QCoro::Task<> passing = FolderRulesService::shared().runPass(pane, true);
    co_await std::move(passing);
}

QCoro::Task<> confirmDelete(QString id, QPointer<QWidget> window)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Rule delete confirmation
    alert.title = FolderRuleRow::tr("Delete this rule?");
    //: Rule row menu
    alert.buttons = {FolderRuleRow::tr("Delete"), FolderRuleRow::tr("Cancel")};
    // Both numbers count along the buttons list: 0 is Delete, 1 is Cancel. Adding or reordering
    // buttons means changing this and the comparison with 0 below.
    alert.cancelButton = 1;
    alert.window = window;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    if (co_await asked == 0)
        FolderRulesService::shared().remove(id);
}

} // namespace

FolderRuleSwitch::FolderRuleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // Being checkable makes the base class flip the state before it sends clicked(bool), so the
    // row receives the new state, the same one paintEvent() reads.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    //: The switch of a rule row, read by screen readers: on while the rule runs
    setAccessibleName(FolderRuleRow::tr("Rule on"));
}

// Everything is measured from the track, which is the widget less 1 px on each side. At the hinted
// 30 × 18 the track is 28 × 16, its radius 8 and the knob 12 wide; the knob's left edge is at 1 +
// 2 = 3 when off and at 29 − 2 − 12 = 15 when on.
void FolderRuleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? ControlColors::accent() : ControlColors::withOpacity(ControlColors::primary(), 0.18));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        // Without this the ring's shape would be filled with the white left from the knob.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

// Creates the parts for all looks at once, from left to right; showLook() has to come last because
// it uses them and the layout. Either callback may be empty, and both are tested before each call.
FolderRuleRow::FolderRuleRow(const FolderRule &rule, QPointer<BrowserState> pane, bool showsFolder, const QString &highlight,
                             std::function<void()> onEdit, std::function<void()> onDuplicate, QWidget *parent)
    : QWidget(parent)
    , m_rule(rule)
    , m_pane(std::move(pane))
    , m_showsFolder(showsFolder)
    , m_highlight(highlight)
    , m_onEdit(std::move(onEdit))
    , m_onDuplicate(std::move(onDuplicate))
{
    setObjectName(QStringLiteral("ruleRow"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // One row of the rules list to a screen reader, read by its sentence.
    setAccessibleRole(this, QAccessible::ListItem);
    m_card = new RuleCard(this);
    m_card->setWarning(true);
    // The card is as large as the row, so it has to lie beneath the other children. It is not in
    // the layout; resizeEvent() gives it its size.
    m_card->lower();

    auto *row = new QHBoxLayout(this);
    row->setSpacing(12);

    m_badge = new RuleBadge(this);
    m_badge->setRule(rule);
    m_badge->setMissing(true);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_triangle = new SymbolGlyph(QStringLiteral("exclamationmark.triangle.fill"), 14, &ControlColors::systemOrange, this);
    m_triangle->setFixedSize(30, 16);
    row->addWidget(m_triangle, 0, Qt::AlignVCenter);
    m_switch = new FolderRuleSwitch(this);
    m_switch->setObjectName(QStringLiteral("ruleRow.switch"));
    m_switch->setChecked(rule.enabled);
    // clicked is sent for a click by the user or through toggle(), but not for setChecked(), so
    // showing the stored state does not write it back to the service.
    connect(m_switch, &QAbstractButton::clicked, this, [id = rule.id](bool on) { FolderRulesService::shared().setRule(id, on); });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    m_sentence = new RuleSentenceText(rule, 13, false, highlight, this);
    m_sentence->setObjectName(QStringLiteral("ruleRow.sentence"));
    m_sentence->setWordWrap(true);
    // Three lines plus 2 px of room: with a line spacing of 16 px the sentence may grow to 16 × 3
    // + 2 = 50 px.
    m_sentence->setMaximumHeight(QFontMetrics(controlFont(13)).lineSpacing() * 3 + 2);
    // Mouse events pass through the text parts to the row, which hands them on to the list; a part
    // that kept them would be a dead spot for clicking and dragging.
    m_sentence->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_sentence);
    m_detail = smallLabel({}, 11, &ControlColors::secondary, this);
    m_detail->setObjectName(QStringLiteral("ruleRow.detail"));
    m_detail->setWordWrap(true);
    m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_detail);
    m_flow = new QWidget(this);
    m_flow->setObjectName(QStringLiteral("ruleRow.flow"));
    m_flow->setAttribute(Qt::WA_TransparentForMouseEvents);
    new FlowLayout(m_flow, 6, 4);
    column->addWidget(m_flow);
    row->addLayout(column, 1);
    row->addSpacing(8);

    m_stats = new QWidget(this);
    m_stats->setObjectName(QStringLiteral("ruleRow.stats"));
    m_stats->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *stats = new QVBoxLayout(m_stats);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(1);
    QLabel *number = smallLabel(QLocale().toString(rule.totalItemCount), 13,
                                rule.enabled ? std::function<QColor()>([] { return ControlColors::primary(); }) : std::function<QColor()>(&ControlColors::secondary), m_stats);
    number->setObjectName(QStringLiteral("ruleRow.total"));
    number->setFont(controlFont(13, QFont::DemiBold));
    stats->addWidget(number, 0, Qt::AlignRight);
    QLabel *counts = smallLabel(rulesList::statsText(rule.totalItemCount, rule.runCount), 10.5, &ControlColors::secondary, m_stats);
    counts->setObjectName(QStringLiteral("ruleRow.counts"));
    stats->addWidget(counts, 0, Qt::AlignRight);
    row->addWidget(m_stats, 0, Qt::AlignVCenter);

    m_repair = new GlassPillButton(QString(), GlassPillButton::Options{false, GlassPillButton::ControlSize::small}, this);
    m_repair->setObjectName(QStringLiteral("ruleRow.repair"));
    // The look is asked again at the click rather than remembered from showLook(). Id and names
    // are copied into the coroutine, so it does not depend on the row.
    connect(m_repair, &QAbstractButton::clicked, this, [this] {
        QPointer<QWidget> window = this->window();
        if (look() == Look::folderNotFound)
            refindFolder(m_rule.id, rulesList::folderName(m_rule.folderPath), window);
        else
            chooseDestination(m_rule.id, m_rule.destinationName(), window);
    });
    row->addWidget(m_repair, 0, Qt::AlignVCenter);

    //: The menu button of a rule row, read by screen readers
    m_chip = new RuleEllipsisLabel(tr("Rule commands"), this);
    m_chip->setObjectName(QStringLiteral("ruleRow.menu"));
    new RuleChipMenu(230, [this] { return menuEntries(); }, m_chip);
    // The chip takes ownership of the effect, and showChipOpacity() fetches it back from there, so
    // no member is kept for it.
    auto *fade = new QGraphicsOpacityEffect(m_chip);
    m_chip->setGraphicsEffect(fade);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);

    showLook();
}

FolderRuleRow::~FolderRuleRow() = default;

QMenu *FolderRuleRow::contextMenu() const
{
    return m_menu;
}

void FolderRuleRow::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    testTime() = std::move(time);
}

Look FolderRuleRow::look() const
{
    // A rule counts as found when the service lists a resolved path under its id. The destination
    // is asked about only for a found rule, so a missing folder takes precedence over a missing
    // destination.
    const bool found = FolderRulesService::shared().resolvedPaths().contains(m_rule.id);
    return rulesList::rowLook(found, found && m_rule.isDestinationMissing());
}

// Brings the parts in line with look(), which is read once here so that they all agree on the same
// state.
void FolderRuleRow::showLook()
{
    const Look shown = look();
    const bool missing = shown == Look::folderNotFound;
    const bool warning = shown == Look::destinationMissing;
    m_badge->setVisible(missing);
    m_triangle->setVisible(warning);
    m_switch->setVisible(shown == Look::normal);
    m_card->setVisible(warning);
    // The 10 px at the sides keep the content off the edge of the warning card. The 4 px above and
    // below add to the 2 px that FolderRulesRows::setItems() puts around the row, which makes the
    // 6 px mentioned there.
    layout()->setContentsMargins(warning ? 10 : 0, 4, warning ? 10 : 0, 4);
    m_sentence->setSentence(m_rule, 13, missing || !m_rule.enabled, m_highlight);

    const QDateTime now = FolderRulesService::shared().currentDate();
    m_detail->setVisible(shown != Look::normal);
    m_flow->setVisible(shown == Look::normal);
    if (shown != Look::normal) {
        m_detail->setText(rulesList::detailText(m_rule, shown, m_showsFolder, now));
        QPalette palette = m_detail->palette();
        palette.setColor(QPalette::WindowText, warning ? ControlColors::systemOrange() : ControlColors::secondary());
        m_detail->setPalette(palette);
    } else {
        // takeAt() hands over the item, and deleting an item does not delete its widget, so both
        // are deleted by hand.
        QLayout *flow = m_flow->layout();
        while (QLayoutItem *item = flow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (m_showsFolder)
            flow->addWidget(smallLabel(rulesList::folderName(m_rule.folderPath), 11, &ControlColors::secondary, m_flow));
        if (m_rule.enabled) {
            if (const std::optional<ruleWording::StatusChip> chip = ruleWording::statusChip(m_rule)) {
                flow->addWidget(new RuleStatusChip(
                    chip->text, chip->tint == ruleWording::StatusChip::Tint::green ? ControlColors::systemGreen() : ControlColors::secondary(),
                    m_flow));
            }
            if (m_rule.runAtLaunch) {
                auto *launch = new QWidget(m_flow);
                auto *line = new QHBoxLayout(launch);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(3);
                line->addWidget(new SymbolGlyph(QStringLiteral("clock"), 10, &ControlColors::secondary, launch));
                //: Rule row detail
                line->addWidget(smallLabel(tr("also when Wrenfold opens"), 11, &ControlColors::secondary, launch));
                flow->addWidget(launch);
            }
            if (const std::optional<QString> last = ruleWording::lastRunText(m_rule, now))
                flow->addWidget(smallLabel(*last, 11, &ControlColors::secondary, m_flow));
        } else {
            QLabel *paused = smallLabel(rulesList::pausedText(m_rule.pausedSince), 11, &ControlColors::secondary, m_flow);
            paused->setObjectName(QStringLiteral("ruleRow.paused"));
            flow->addWidget(paused);
        }
    }
    m_stats->setVisible(shown == Look::normal && m_rule.runCount >= 1);
    m_repair->setVisible(shown != Look::normal);
    if (missing)
        //: Rule row button to point a rule at its moved folder
        m_repair->setText(tr("Find…"));
    else if (warning)
        //: Rule row button to pick a new destination
        m_repair->setText(tr("Choose folder…"));
    // With the folder missing a click on the row does nothing, see activate(), so the cursor does
    // not invite one.
    setCursor(missing ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleName(accessibleSentence());
    setAccessibleDescription(accessibleDetail());
    showChipOpacity();
}

void FolderRuleRow::showChipOpacity()
{
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_chip->graphicsEffect()))
        fade->setOpacity(m_hovered || m_showsFolder || m_chip->hasFocus() ? 1.0 : 0.6);
}

QString FolderRuleRow::accessibleSentence() const
{
    return m_rule.headline();
}

QString FolderRuleRow::accessibleDetail() const
{
    const Look shown = look();
    const QString detail = rulesList::detailText(m_rule, shown, m_showsFolder, FolderRulesService::shared().currentDate());
    if (shown == Look::normal)
        return detail;
    // Said in words too, not only in the badge's or the card's colour.
    return rulesList::lookName(shown) + QStringLiteral(". ") + detail;
}

// The enabled state is the one the row was built with, while the folder is looked up now. Rows for
// search results come without a duplicate callback, and the last argument reports that.
QList<rulesList::RowCommand> FolderRuleRow::commands() const
{
    return rulesList::rowCommands(m_rule.enabled, look() != Look::folderNotFound, bool(m_onDuplicate));
}

QList<RuleMenuEntry> FolderRuleRow::menuEntries()
{
    QList<RuleMenuEntry> entries;
    for (const rulesList::RowCommand &command : commands()) {
        if (command.kind == Kind::divider) {
            entries.append(RuleMenuEntry::divider());
            continue;
        }
        RuleMenuItem item;
        item.title = command.title;
        item.disabled = command.disabled;
        item.destructive = command.destructive;
        // An entry can be kept longer than the row, for instance when the list is rebuilt while a
        // menu is open, so it holds a weak pointer and does nothing once the row is gone.
        item.action = [row = QPointer(this), kind = command.kind] {
            if (row)
                row->run(kind);
        };
        entries.append(RuleMenuEntry::item(std::move(item)));
    }
    return entries;
}

// Tests the folder again, since it may have gone missing after the menu was built. Editing,
// duplicating and copying need it; exporting, pausing, resuming and deleting go ahead without it.
void FolderRuleRow::run(Kind command)
{
    QPointer<QWidget> window = this->window();
    const bool found = look() != Look::folderNotFound;
    switch (command) {
    case Kind::edit:
        if (found && m_onEdit)
            m_onEdit();
        break;
    case Kind::duplicate:
        if (found && m_onDuplicate)
            m_onDuplicate();
        break;
    case Kind::copyToFolder:
        if (found)
            copyToAnotherFolder(m_rule.id, m_pane, window);
        break;
    case Kind::exportRule: exportRules({m_rule}, rulesList::folderName(m_rule.folderPath), window.data()); break;
    case Kind::pause: FolderRulesService::shared().setRule(m_rule.id, false); break;
    case Kind::resume: FolderRulesService::shared().setRule(m_rule.id, true); break;
    case Kind::deleteRule: confirmDelete(m_rule.id, window); break;
    case Kind::divider: break;
    }
}

void FolderRuleRow::activate()
{
    if (look() != Look::folderNotFound && m_onEdit)
        m_onEdit();
}

void FolderRuleRow::toggle()
{
    // click() flips the switch and sends clicked, which is what reaches the service; setChecked()
    // would change only the picture. In the other looks the switch is hidden, so nothing is
    // flipped.
    if (m_switch->isVisible())
        m_switch->click();
}

void FolderRuleRow::openContextMenu(const QPoint &at)
{
    // Closing an older menu first leaves at most one open per row. WA_DeleteOnClose then destroys
    // it and the weak pointer turns null by itself, so contextMenu() needs no clean-up.
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("ruleRow.contextMenu"));
    //: The context menu of a rule row, read by screen readers
    menu->setAccessibleName(tr("Rule commands"));
    for (const rulesList::RowCommand &command : commands()) {
        if (command.kind == Kind::divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(command.title);
        action->setEnabled(!command.disabled);
        // Later, once the menu has closed, so that a dialog it opens is not inside it.
        connect(action, &QAction::triggered, this, [this, kind = command.kind] {
            // The queued call has the row as its context, so Qt drops it if the row is destroyed
            // before it is delivered.
            QMetaObject::invokeMethod(this, [this, kind] { run(kind); }, Qt::QueuedConnection);
        });
    }
    m_menu = menu;
    menu->popup(at);
}

void FolderRuleRow::mousePressEvent(QMouseEvent *event)
{
    // The list reorders by dragging a row and edits on a click: a press on the row itself goes
    // on to it.
    event->ignore();
}

// An ignored event goes on to the parent with its position translated, so FolderRulesRows sees
// press and release as a pair; keeping either here would break its handling of clicks and drags.
void FolderRuleRow::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

void FolderRuleRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The keyboard gives no useful pointer position, so the menu opens 8 px from the left at half
    // height: in a row 40 px tall at (8, 20), mapped to the screen.
    openContextMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(8, height() / 2)));
    event->accept();
}

void FolderRuleRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    showChipOpacity();
    QWidget::enterEvent(event);
}

void FolderRuleRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    showChipOpacity();
    QWidget::leaveEvent(event);
}

void FolderRuleRow::resizeEvent(QResizeEvent *event)
{
    m_card->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void FolderRuleRow::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that is let through along with plain
    // keys. Other combinations go to the base class, which passes them on to the parent.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activate();
            event->accept();
            return;
        case Qt::Key_Space:
            toggle();
            event->accept();
            return;
        default: break;
        }
    }
    QWidget::keyPressEvent(event);
}

void FolderRuleRow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.7), 2));
    painter.setBrush(Qt::NoBrush);
    // The ring sits 1 px inside the row, so that its 2 px pen is not cut off at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void FolderRuleRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void FolderRuleRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace wf
