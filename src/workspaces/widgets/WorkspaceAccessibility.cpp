/*
 * Supplies Qt's accessibility layer with custom interfaces for the workspace widgets. A single
 * factory, installed on the first call of installWorkspaceAccessibility(), picks an interface by
 * class name: hidden, combined into one element, or a pressable tile or choice. The interfaces
 * keep no copy of names or states; they ask the widget at each query, so answers follow its
 * current content. Headings among plain texts are told apart by a dynamic property, which has to
 * be set before Qt first asks for the text's interface.
 */
#include "workspaces/widgets/WorkspaceAccessibility.h"

#include "workspaces/widgets/PaneHighlightGlyph.h"
#include "workspaces/widgets/WorkspaceChoiceRow.h"
#include "workspaces/widgets/WorkspaceLayoutPreview.h"
#include "workspaces/widgets/WorkspaceLayoutTile.h"
#include "workspaces/widgets/WorkspacePaneHeader.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceStatement.h"
#include "workspaces/widgets/WorkspaceTabBarPreview.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceTabRow.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceTile.h"

#include <QtWidgets/QAccessibleWidget>

#include <functional>

namespace wf {

namespace {

/// One element whose name joins its parts' texts; what it holds is not offered separately,
/// except `kept` (a row's own button), which stays reachable.
class CombinedAccessible : public QAccessibleWidget
{
public:
    // `name` is called at each query, not once here. `kept` may be left out, or may return null,
    // and the element then has no children.
    CombinedAccessible(QWidget *widget, QAccessible::Role role, std::function<QString()> name,
                       std::function<QWidget *()> kept = {})
        : QAccessibleWidget(widget, role)
        , m_name(std::move(name))
        , m_kept(std::move(kept))
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return m_name();
        return QAccessibleWidget::text(kind);
    }

    // Count, child() and indexOfChild() all go through keptChild(), so they agree: one child at
    // index 0 while there is a kept widget, otherwise none.
    int childCount() const override { return keptChild() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QWidget *kept = keptChild();
        return index == 0 && kept ? QAccessible::queryAccessibleInterface(kept) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QWidget *kept = keptChild();
        // Compares the widget behind the interface, not interface pointers; anything else the
        // widget holds answers -1, as it is not offered as a child.
        return kept && child && child->object() == kept ? 0 : -1;
    }

private:
    QWidget *keptChild() const { return m_kept ? m_kept() : nullptr; }

    std::function<QString()> m_name;
    std::function<QWidget *()> m_kept;
};

/// Decoration the text beside it already speaks for.
class HiddenAccessible : public QAccessibleWidget
{
public:
    // Without a role, without children and reported as invisible, the widget gives assistive tools
    // nothing to stop at while it stays visible on screen.
    explicit HiddenAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Only this flag is forced; the rest of the state is the widget's real one.
        state.invisible = true;
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
};

// A layout tile as a button that also reports selection. The casts from widget() hold because the
// constructor accepts nothing but a WorkspaceLayoutTile.
class LayoutTileAccessible : public QAccessibleWidget
{
public:
    explicit LayoutTileAccessible(WorkspaceLayoutTile *tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<WorkspaceLayoutTile *>(widget())->isChosen();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // A press goes through the tile's own click(), so the accessible route needs no separate
        // choosing code. Other action names are ignored.
        if (action == pressAction())
            static_cast<WorkspaceLayoutTile *>(widget())->click();
    }
};

/// A choice of a row of choices: a radio button, checked when chosen.
class ChoiceAccessible : public QAccessibleWidget
{
public:
    explicit ChoiceAccessible(WorkspaceChoice *choice)
        : QAccessibleWidget(choice, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // The name is the widget's accessible name as it stands, even when empty; other kinds of
        // text come from the base class.
        if (kind == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // `checkable` accompanies `checked`, so that an unchosen choice reads as one that is off
        // rather than as one that cannot be checked.
        state.checkable = true;
        state.checked = static_cast<WorkspaceChoice *>(widget())->isChosen();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<WorkspaceChoice *>(widget())->click();
    }
};

// Written by markAsHeading() and read by the factory. On a text that was never marked the property
// is an invalid QVariant, which toBool() turns into false.
constexpr char kHeadingProperty[] = "workspaceHeading";

// Casts only on an exact match of the class name. Qt asks the factory with the object's own class
// name first and then with those of its base classes, so a subclass of T is still recognised when
// the search reaches T, and the static cast is valid.
template<typename T>
T *as(QObject *object, const QString &className)
{
    return className == QLatin1String(T::staticMetaObject.className()) ? static_cast<T *>(object) : nullptr;
}

// Returns a new interface, which Qt then keeps and deletes with its object; the raw widget
// pointers captured below rely on that lifetime.
QAccessibleInterface *workspaceAccessible(const QString &className, QObject *object)
{
    if (as<WorkspaceTile>(object, className) || as<PaneHighlightGlyph>(object, className)
        || as<WorkspaceSymbolView>(object, className))
        return new HiddenAccessible(static_cast<QWidget *>(object));
    if (auto *title = as<WorkspaceSectionTitle>(object, className))
        return new CombinedAccessible(title, QAccessible::Heading, [title] { return title->accessibleText(); });
    if (auto *header = as<WorkspacePaneHeader>(object, className))
        return new CombinedAccessible(header, QAccessible::Heading, [header] { return header->accessibleText(); });
    // An unmarked text falls through to the end and gets Qt's ordinary treatment.
    if (auto *text = as<WorkspaceText>(object, className); text && text->property(kHeadingProperty).toBool())
        return new CombinedAccessible(text, QAccessible::Heading, [text] { return text->text(); });
    if (auto *statement = as<WorkspaceStatement>(object, className))
        return new CombinedAccessible(statement, QAccessible::StaticText, [statement] { return statement->accessibleText(); });
    // The accessory is looked up at each query, so a row without one has no children.
    if (auto *row = as<WorkspaceTabRow>(object, className))
        return new CombinedAccessible(row, QAccessible::ListItem, [row] { return row->accessibleText(); },
                                      [row] { return row->accessory(); });
    if (auto *preview = as<WorkspaceLayoutPreview>(object, className))
        return new CombinedAccessible(preview, QAccessible::Graphic, [preview] { return preview->accessibleText(); });
    if (auto *strip = as<WorkspaceTabBarPreview>(object, className))
        return new CombinedAccessible(strip, QAccessible::Graphic, [strip] { return strip->accessibleText(); });
    if (auto *tile = as<WorkspaceLayoutTile>(object, className))
        return new LayoutTileAccessible(tile);
    // Uses inherits() instead of as(), so a subclass of WorkspaceChoice is matched at once under
    // its own name.
    if (object && object->inherits(WorkspaceChoice::staticMetaObject.className()))
        return new ChoiceAccessible(static_cast<WorkspaceChoice *>(object));
    // Null means "not ours": Qt goes on to other factories and to the base class names.
    return nullptr;
}

} // namespace

void markAsHeading(WorkspaceText *text)
{
    installWorkspaceAccessibility();
    // Qt caches an interface per object, so a mark set after the first query would not change the
    // role already given.
    text->setProperty(kHeadingProperty, true);
}

void installWorkspaceAccessibility()
{
    // The initializer of a function's static runs once, so every widget constructor can call this
    // without installing the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(workspaceAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace wf
