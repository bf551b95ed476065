/*
 * Supplies Qt's accessibility layer with interfaces for the address bar and its chips. Qt hands
 * the factory a class name and an object, and gets an interface for a class known here or null for
 * another. The interfaces keep no copy of names or descriptions: they read the model or the chip
 * when asked, and pass a press back to it. A chip's role is the exception, fixed when its
 * interface is made.
 */
#include "window/widgets/AddressBarAccessibility.h"

#include "browser/BrowserState.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/Breadcrumb.h"

#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

class CapsuleAccessible : public QAccessibleWidget
{
public:
    explicit CapsuleAccessible(Breadcrumb *bar)
        : QAccessibleWidget(bar, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        //: The address bar's capsule as assistive tools read it
        case QAccessible::Name: return Breadcrumb::tr("Address");
        // Without a model the description is empty, and doAction() leaves a press to the base
        // class.
        case QAccessible::Description: return bar()->model() ? bar()->model()->initialDraft() : QString();
        default: return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && bar()->model())
            bar()->model()->addressEditRequested();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The constructor accepts only a Breadcrumb, so the cast needs no check.
    Breadcrumb *bar() const { return static_cast<Breadcrumb *>(widget()); }
};

class ChipAccessible : public QAccessibleWidget
{
public:
    // roleOf() is static because it runs as a base-class argument, before this object is built.
    explicit ChipAccessible(RowChip *chip)
        : QAccessibleWidget(chip, roleOf(chip->piece()))
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return chip()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The current folder's crumb stands for where the pane is.
        state.selected = chip()->piece().isLast && role() == QAccessible::Button;
        return state;
    }

    // The chip is one element: its symbol and label are not offered apart.
    int childCount() const override { return 0; }
    // Has to agree with childCount(): with no children, every index answers null and
    // indexOfChild() answers -1, Qt's value for "not a child".
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QStringList actionNames() const override
    {
        // Offers a press under the same role test that doAction() applies, so text and separators
        // list no action.
        return role() == QAccessible::Button ? QStringList{pressAction(), setFocusAction()} : QStringList();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && role() == QAccessible::Button)
            chip()->activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    static QAccessible::Role roleOf(const RowPiece &piece)
    {
        // Tested before the separator kind, so a clickable piece is a button whatever its kind,
        // and a networkButton is one even when isClickable() is false.
        if (piece.isClickable() || piece.kind == RowPiece::Kind::networkButton)
            return QAccessible::Button;
        if (piece.kind == RowPiece::Kind::separator)
            return QAccessible::Separator;
        return QAccessible::StaticText;
    }
    RowChip *chip() const { return static_cast<RowChip *>(widget()); }
};

QAccessibleInterface *addressBarAccessible(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name, then with those of its base classes; the match is
    // what makes the static_cast valid.
    if (className == QLatin1String(Breadcrumb::staticMetaObject.className()))
        return new CapsuleAccessible(static_cast<Breadcrumb *>(object));
    if (className == QLatin1String(RowChip::staticMetaObject.className()))
        return new ChipAccessible(static_cast<RowChip *>(object));
    return nullptr;
}

} // namespace

void installAddressBarAccessibility()
{
    // The initializer of a function's static runs on the first call only, so further bars do not
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(addressBarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace wf
