/*
 * Shows one action of a rule as a row of chips and edits it in place. The action itself lives
 * behind a binding: menus, popovers and choosers build a new action and hand it to write(), which
 * stores it and redraws the row from what the binding then returns. The first chip picks the
 * action's type. The second holds its value, such as a folder, tag, server or app, and is rebuilt
 * only when the type changes, so a popover attached to it survives edits of the value. The two
 * editors at the top are popover contents that report text through a callback and know nothing of
 * the action.
 */
#include "rules/widgets/RuleActionChips.h"

#include "model/locations/VirtualLocations.h"
#include "model/FileBookmark.h"
#include "model/SystemColors.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/ServerStore.h"
#include "platform/FileChooser.h"
#include "platform/GuardedContinuation.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "rules/FileProbe.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleConditionChip.h"
#include "rules/widgets/RulePopover.h"
#include "rules/widgets/RuleTagPicker.h"
#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/FlowLayout.h"
#include "window/OpenWithService.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace wf {

namespace {

namespace picking = ruleActionPicking;
using Action = FolderRule::Action;
using Type = Action::Type;

// Installs the layout on owner, so widgets added to the column later become children of owner
// although they are created without a parent.
QVBoxLayout *editorStack(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

// The name shown on a folder chip. "/home/a/Pictures//" is trimmed to "/home/a/Pictures", its last
// slash is at 7, and the result is "Pictures". The root stays "/", text without a slash comes back
// whole, and an empty path gives an empty string.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    // Stopping at one character keeps "/" from being trimmed to nothing.
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

} // namespace

// ---- Editors ------------------------------------------------------------------------------------

RuleSubfolderNameEditor::RuleSubfolderNameEditor(const QString &name, const QList<FileItem> &folderItems,
                                                 std::function<void(const QString &)> onChange, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = editorStack(this);
    const QString title = tr("Subfolder", "Rule subfolder popover title");
    column->addWidget(ruleSheetLabel(title, 11, QFont::DemiBold, true, nullptr));
    m_field = new QLineEdit(name);
    m_field->setPlaceholderText(tr("Images", "Rule subfolder placeholder"));
    m_field->setAccessibleName(title);
    column->addWidget(m_field);
    m_problem = ruleSheetLabel(QString(), 11, QFont::Normal, false, nullptr);
    m_problem->setWordWrap(true);
    QPalette red = m_problem->palette();
    red.setColor(QPalette::WindowText, SystemColors::red.in(ControlColors::scheme()));
    m_problem->setPalette(red);
    column->addWidget(m_problem);
    // textEdited fires for the user's typing but not for setText(). The text goes to onChange
    // whether or not check() finds a problem; the check only sets the message under the field.
    connect(m_field, &QLineEdit::textEdited, this, [this, onChange](const QString &text) {
        check(text);
        if (onChange)
            onChange(text);
    });

    const QStringList suggested = picking::subfolderSuggestions(folderItems);
    if (!suggested.isEmpty()) {
        auto *holder = new QWidget;
        auto *flow = new FlowLayout(holder, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &each : suggested) {
            auto *chip = new RuleValueChipLabel(each, QStringLiteral("folder"), false);
            // setText() does not emit textEdited, so the click has to run the check and the
            // callback itself; without these two calls the field would show the suggestion and the
            // action would keep its old name.
            connect(chip, &QAbstractButton::clicked, this, [this, each, onChange] {
                m_field->setText(each);
                check(each);
                if (onChange)
                    onChange(each);
            });
            flow->addWidget(chip);
            m_suggestions << chip;
        }
        column->addWidget(holder);
    }
    QLabel *note = ruleSheetLabel(tr("It is created if it does not exist.", "Rule subfolder popover note"), 11, QFont::Normal,
                                 true, nullptr);
    note->setWordWrap(true);
    column->addWidget(note);
    // Runs once by hand so that a name that already has a problem shows it on opening, and so that
    // the red line is hidden when there is none.
    check(name);
}

QString RuleSubfolderNameEditor::problem() const
{
    return m_problem->text();
}

// An empty problem means the name is fine. The label is hidden then, so it takes no room in the
// column.
void RuleSubfolderNameEditor::check(const QString &name)
{
    const QString problem = picking::subfolderNameProblem(name);
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

RuleRemotePathEditor::RuleRemotePathEditor(const QString &path, std::function<void(const QString &)> onChange, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = editorStack(this);
    const QString title = tr("Folder on the server", "Rule upload popover title");
    column->addWidget(ruleSheetLabel(title, 11, QFont::DemiBold, true, nullptr));
    m_field = new QLineEdit(path);
    m_field->setPlaceholderText(tr("/uploads", "/uploads"));
    m_field->setAccessibleName(title);
    // The callback gets the normalized path, while the field keeps the text as typed. Writing the
    // normalized form back would change the text and move the cursor under the user's hands.
    connect(m_field, &QLineEdit::textEdited, this, [onChange](const QString &text) {
        if (onChange)
            onChange(picking::normalizedRemotePath(text));
    });
    column->addWidget(m_field);
    QLabel *note = ruleSheetLabel(tr("A copy is uploaded; your files stay here.", "Rule upload note"), 11, QFont::Normal, true,
                                 nullptr);
    note->setWordWrap(true);
    column->addWidget(note);
}

// ---- Chips --------------------------------------------------------------------------------------

RuleActionChips::RuleActionChips(RuleBinding<Action> action, QUrl folder, QList<FileItem> folderItems, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
    , m_folder(std::move(folder))
    , m_items(std::move(folderItems))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Made without a title; refresh() at the end of the constructor fills it in.
    m_actionChip = new RuleChipLabel({QString(), {}, {}, true, true, false}, this);
    // The entries come from a function that reads the binding whenever it is called, so they
    // follow the action as it is then, not as it was when the row was built.
    m_actionMenu = new RuleChipMenu(260, [this] { return picking::actionEntries(m_action.get(), [this](Type type) { choose(type); }); },
                                    m_actionChip);
    row->addWidget(m_actionChip);
    //: Rule action note on Linux
    m_note = ruleSheetLabel(tr("Not available on this computer.", "Rule action note on Linux"), 11, QFont::Normal, true, this);
    m_note->hide();
    row->addWidget(m_note);
    row->addStretch(1);
    // Of all the value chips only the upload one takes its text from the server list, so other
    // types ignore the change.
    connect(&ServerStore::shared(), &ServerStore::connectionsChanged, this, [this] {
        if (m_action.get().type == Type::upload)
            updateValueChip();
    });
    refresh();
}

// Every edit goes through here. The row is redrawn from the binding and not from the argument, so
// without a setter it goes on showing the unchanged action.
void RuleActionChips::write(const Action &action)
{
    if (m_action.set)
        m_action.set(action);
    refresh();
}

void RuleActionChips::refresh()
{
    const Action now = m_action.get();
    const QString title = picking::title(now.type);
    m_actionChip->setLook({title, {}, {}, true, true, false});
    m_actionChip->setAccessibleName(tr("Action: %1", "Rule action chip, for screen readers").arg(title));
    m_note->setVisible(!now.isAvailableHere());
    // m_valueType is the type the present chip was built for. With the same type the chip is kept
    // and only its look changes, which is what lets a name be typed in a popover while each
    // keystroke is written.
    if (m_valueType != now.type)
        rebuildValueChip();
    else
        updateValueChip();
}

// The new type is written before a chooser opens, so the matching value chip is already in the
// row. If the user cancels the chooser, the type stays as picked and a click on that chip opens
// the chooser again.
void RuleActionChips::choose(Type type)
{
    write(picking::itemValue(type, m_action.get()));
    // The menu has closed already: the item's action runs after it.
    switch (picking::chooserFor(type)) {
    case picking::Chooser::folder: runFolderChooser(type); break;
    case picking::Chooser::app: runAppChooser(); break;
    case picking::Chooser::none: break;
    }
}

// Replaces the value chip with the kind the current type needs, or with none for types not listed
// in the switch.
void RuleActionChips::rebuildValueChip()
{
    // The popover is attached to the chip that is about to go, so it is closed first.
    if (m_popover)
        m_popover->close();
    if (m_valueChip) {
        // deleteLater() leaves the old chip alive until control returns to the event loop. Hiding
        // it makes the layout skip it at once, so the two chips are not seen side by side.
        m_valueChip->hide();
        m_valueChip->deleteLater();
    }
    m_valueChip = nullptr;
    m_uploadMenu = nullptr;
    const Action now = m_action.get();
    m_valueType = now.type;
    RuleChipBase *chip = nullptr;
    switch (now.type) {
    case Type::moveToSubfolder:
        chip = new RuleValueChipLabel(QString(), QStringLiteral("folder"), true, this);
        connect(chip, &QAbstractButton::clicked, this, &RuleActionChips::openSubfolderEditor);
        break;
    case Type::moveToFolder:
    case Type::copyToFolder:
    case Type::makeAlias:
        chip = new RuleValueChipLabel(QString(), QStringLiteral("folder"), false, this);
        connect(chip, &QAbstractButton::clicked, this, [this] { runFolderChooser(m_action.get().type); });
        break;
    case Type::addTag:
        chip = new RuleChipLabel({QString(), {}, {}, false, true, false}, this);
        connect(chip, &QAbstractButton::clicked, this, &RuleActionChips::openTagPicker);
        break;
    case Type::upload: {
        chip = new RuleValueChipLabel(QString(), QStringLiteral("externaldrive.connected.to.line.below"), true, this);
        // Reads the action and the servers on each call, so a server added after the chip was
        // built can be offered too.
        const auto entries = [this] {
            const Action current = m_action.get();
            const QList<RemoteConnection> offered = picking::uploadServers(ServerStore::shared().connections());
            return picking::uploadEntries(
                current, offered,
                [this](const RemoteConnection &server) {
                    // Reads both again at the moment of the pick, since either may have changed
                    // while the menu was open.
                    write(picking::pickedServer(m_action.get(), server, picking::uploadServers(ServerStore::shared().connections())));
                },
                // After the menu has closed, on a turn of its own, as the menu runs it.
                [this] { openPathEditor(); });
        };
        m_uploadMenu = new RuleChipMenu(260, entries, chip);
        break;
    }
    case Type::openWith:
        chip = new RuleValueChipLabel(QString(), QStringLiteral("app"), false, this);
        connect(chip, &QAbstractButton::clicked, this, &RuleActionChips::runAppChooser);
        break;
    default: break;
    }
    if (chip) {
        // Index 1 is the place right after the action chip, ahead of the note and the stretch.
        static_cast<QHBoxLayout *>(layout())->insertWidget(1, chip);
        chip->show();
        // A new widget joins the end of the window's focus chain; this puts the chip right after
        // the action chip, as it is seen in the row.
        setTabOrder(m_actionChip, chip);
    }
    m_valueChip = chip;
    updateValueChip();
}

// Needs a chip built for the action's current type, because each case relies on the chip class
// that rebuildValueChip() chose for that type.
void RuleActionChips::updateValueChip()
{
    if (!m_valueChip)
        return;
    const Action now = m_action.get();
    const auto named = [this](const QString &kind, const QString &value) {
        m_valueChip->setAccessibleName(kind + QStringLiteral(": ") + value);
    };
    const QString warning = QStringLiteral("exclamationmark.triangle");
    // Null for addTag, whose chip is a plain RuleChipLabel; that case uses its own cast and leaves
    // this pointer alone.
    auto *value = qobject_cast<RuleValueChipLabel *>(m_valueChip);
    switch (now.type) {
    case Type::moveToSubfolder:
        value->setValue(now.text.isEmpty() ? tr("Subfolder name…", "Rule action value placeholder") : now.text,
                        QStringLiteral("folder"));
        named(tr("Subfolder", "Rule value chip kind, for screen readers"), value->text());
        break;
    case Type::moveToFolder:
    case Type::copyToFolder:
    case Type::makeAlias: {
        // An empty path means no folder has been chosen yet. It shows the placeholder with the
        // ordinary folder icon, and the warning is kept for a folder that was chosen and can no
        // longer be found.
        const bool empty = now.path.isEmpty();
        value->setValue(empty ? tr("Choose a folder…", "Rule action value placeholder") : lastComponent(now.path),
                        !empty && isFolderMissing(now) ? warning : QStringLiteral("folder"));
        named(tr("Folder", "Rule value chip kind, for screen readers"), value->text());
        break;
    }
    case Type::addTag: {
        // The tint is taken from a hasTag condition with the same text, so a tag has one colour in
        // actions and conditions.
        auto *tag = static_cast<RuleChipLabel *>(m_valueChip.data());
        tag->setLook({FileProbe::tagDisplayName(now.text), {}, RuleConditionChip::tint(FolderRule::Condition::ofText(
                                                                  FolderRule::Condition::Type::hasTag, now.text)),
                      false, true, false});
        named(tr("Tag", "Rule value chip kind, for screen readers"), tag->text());
        break;
    }
    case Type::upload:
        value->setValue(picking::uploadChipText(now, picking::uploadServers(ServerStore::shared().connections())),
                        QStringLiteral("externaldrive.connected.to.line.below"));
        named(tr("Server", "Rule value chip kind, for screen readers"), value->text());
        break;
    case Type::openWith:
        value->setValue(now.appName.isEmpty() ? tr("Choose an app…", "Rule action value placeholder") : now.appName,
                        !now.appName.isEmpty() && isAppMissing(now) ? warning : QStringLiteral("app"));
        named(tr("App", "Rule value chip kind, for screen readers"), value->text());
        break;
    default: break;
    }
    m_valueChip->adjustSize();
}

// The action holds both a bookmark and a path; the folder counts as missing when no URL can be
// resolved from the two.
bool RuleActionChips::isFolderMissing(const Action &action)
{
    return !FolderRule::resolvedURL(action.bookmark, action.path).has_value();
}

// An app is present only if its bookmark leads to an existing regular file that lies inside one of
// the application folders.
bool RuleActionChips::isAppMissing(const Action &action)
{
    const std::optional<QString> path = fileBookmark::resolve(action.bookmark);
    if (!path || !QFileInfo(*path).isFile())
        return true;
    // Both sides are made canonical, so a symbolic link in either path does not spoil the
    // comparison.
    const QString canonical = platform::canonicalPath(*path);
    return std::ranges::none_of(platform::MimeApplications::applicationFolders(), [&](const QString &folder) {
        const QString root = platform::canonicalPath(folder);
        // The added slash makes the prefix end at a folder name: with the root
        // "/usr/share/applications", a file in "/usr/share/applications-old" does not match. An
        // empty root is skipped, since "/" alone would match every absolute path.
        return !root.isEmpty() && canonical.startsWith(root + u'/');
    });
}

// The answer arrives later through the continuation. The type is fixed when the chooser opens and
// goes with the answer into folderChosen(). A cancelled choice, a location that is turned down or
// a failed bookmark leaves the action as it is.
void RuleActionChips::runFolderChooser(Type type)
{
    platform::FileChooserOptions options;
    options.mode = platform::FileChooserOptions::Mode::folder;
    options.message = tr("Choose the folder the files go to.", "Open panel message for a rule's folder action");
    options.directory = m_folder;
    options.canCreateFolders = true;
    options.multiple = false;
    options.window = window();
    platform::whenFinished(platform::FileChooser::shared().chooseFolder(options), this, [this, type](const std::optional<QUrl> &url) {
        if (!url || !url->isLocalFile())
            return;
        // Only a folder of this computer's own file system: a rule cannot reach the others.
        if (isVirtualLocation(*url) || isRemoteOrNetworkMount(*url) || ICloudStatusService::isCloudLocation(*url))
            return;
        // The bookmark is made from the canonical path, and the same path is stored beside it, so
        // both name the same folder.
        const QString path = platform::canonicalPath(url->toLocalFile());
        const std::optional<QByteArray> bookmark = fileBookmark::make(path);
        if (!bookmark)
            return;
        write(picking::folderChosen(type, *bookmark, path));
    });
}

void RuleActionChips::runAppChooser()
{
    // The chooser may answer after this widget is gone. The QPointer is null by then and the
    // answer is dropped.
    QPointer<RuleActionChips> self(this);
    OpenWithService::chooseApp(tr("Which app should open the files?", "Open panel message for the open-with rule action"),
                               tr("Choose", "Rule app chooser button"), [self](std::optional<OpenWithService::App> app) {
                                   if (!self || !app)
                                       return;
                                   const std::optional<QByteArray> bookmark = fileBookmark::make(app->filePath);
                                   if (!bookmark)
                                       return;
                                   self->write(Action::openWith(*bookmark, app->name));
                               });
}

// Shows content at the value chip, with the keyboard focus in the given widget. An earlier popover
// is closed first, so the row has one at most, and the close callback clears m_popover.
void RuleActionChips::showPopover(QWidget *content, int width, QWidget *focus)
{
    if (m_popover)
        m_popover->close();
    if (!m_valueChip)
        return;
    m_popover = RulePopover::show(m_valueChip, RulePopover::onSurface(content, width, 14), [this] { m_popover = nullptr; }, focus);
}

// Each keystroke writes a whole new action. Its type is still moveToSubfolder, so refresh() keeps
// the chip and the popover stays open.
void RuleActionChips::openSubfolderEditor()
{
    auto *editor = new RuleSubfolderNameEditor(m_action.get().text, m_items,
                                               [this](const QString &name) { write(Action::moveToSubfolder(name)); });
    showPopover(editor, 260, editor->field());
}

// Picking a tag completes the edit, so the popover closes after the write, unlike the text
// editors, which stay open for more typing.
void RuleActionChips::openTagPicker()
{
    auto *picker = new RuleTagPicker(m_action.get().text, m_items, [this](const QString &name) {
        write(Action::addTag(name));
        if (m_popover)
            m_popover->close();
    });
    showPopover(picker, 260, picker->searchField());
}

void RuleActionChips::openPathEditor()
{
    // This runs on a later turn than the menu click, and the action may have another type by then.
    if (m_action.get().type != Type::upload)
        return;
    auto *editor = new RuleRemotePathEditor(m_action.get().remotePath, [this](const QString &path) {
        // The server is read at each edit, so the new path is joined to the server the action has
        // now, not the one it had when the popover opened.
        write(Action::upload(m_action.get().serverID, path));
    });
    showPopover(editor, 280, editor->field());
}

} // namespace wf
