/*
 * Builds the filter menu's sections as plain data, and lays any such list of sections out as a
 * column of headings, rows and dividers. The two halves meet only in ActivityMenuSection, so
 * filterSections creates no widget and the constructor knows nothing of filters. Check marks are a
 * snapshot of the filters passed in: a later change shows only in sections built again.
 */
#include "activity/widgets/ActivityMenuContent.h"

#include "ui/ControlColors.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeySequence>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// Looks texts up under the context "ActivityFilterMenu", which is not the class's name;
// translations must be filed under that same context to be found.
QString menuText(const char *text) { return QCoreApplication::translate("ActivityFilterMenu", text); }

/// Closes the menu, then acts: the choice never lands in a menu that is still open.
std::function<void()> afterClosing(std::function<void()> act)
{
    return [act = std::move(act)] {
        ContextMenuPanel::shared().dismiss();
        act();
    };
}

} // namespace

QImage ActivityMenuContent::blankIcon()
{
    QImage blank(18, 18, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size alone has uninitialised pixels, so without the fill the icon could
    // show noise.
    blank.fill(Qt::transparent);
    return blank;
}

ActivityMenuContent::ActivityMenuContent(const QList<ActivityMenuSection> &sections, QWidget *parent)
    : MenuSurface(kCornerRadius, parent)
{
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(1);
    bool first = true;
    for (const ActivityMenuSection &section : sections) {
        // The divider goes before a section, not after it, so none trails the last one: three
        // sections get two dividers, four get three.
        if (!first)
            layout->addWidget(new MenuSeparator(QStringLiteral("activity.menu.divider"), this));
        first = false;
        if (!section.title.isEmpty()) {
            auto *heading = new QLabel(section.title, this);
            heading->setObjectName(QStringLiteral("activity.menu.section"));
            // A QLabel guesses its format by default; plain text shows a title that looks like
            // markup as typed.
            heading->setTextFormat(Qt::PlainText);
            heading->setContentsMargins(MenuMetrics::kHorizontalPadding, 4, MenuMetrics::kHorizontalPadding, 2);
            QFont font = heading->font();
            font.setPixelSize(11);
            font.setWeight(QFont::DemiBold);
            heading->setFont(font);
            QPalette palette = heading->palette();
            palette.setColor(QPalette::WindowText, ControlColors::secondary());
            heading->setPalette(palette);
            layout->addWidget(heading);
        }
        for (const FileContextMenuRow::Action &row : section.rows)
            layout->addWidget(new ContextMenuRow(row, this));
    }
    adjustSize();
}

QList<ActivityMenuSection> ActivityMenuContent::filterSections(const ActivityFilters &filters,
                                                               const std::function<void(const ActivityFilters::Token &)> &toggle,
                                                               const std::function<void()> &clear)
{
    const auto row = [&](const ActivityFilters::Token &token) {
        // The click comes long after this function has returned, so the closure holds its own
        // copies of `toggle` and `token`, not references.
        FileContextMenuRow::Action action = FileContextMenuRow::Action::make(
            QStringLiteral("activity.filter.") + token.title(), token.title(), QStringLiteral("checkmark"),
            afterClosing([toggle, token] { toggle(token); }));
        action.checked = filters.contains(token);
        if (!filters.contains(token))
            action.customIcon = blankIcon();
        return action;
    };
    ActivityMenuSection kinds{menuText("Kind"), {}};
    // Rows follow the value table's order, so a value added to the table gets its row here without
    // further code.
    for (const auto &entry : rawValueTable<ActivityQuery::Kind>)
        kinds.rows.append(row({entry.value}));
    ActivityMenuSection initiators{menuText("Initiated by"), {}};
    for (const auto &entry : rawValueTable<ActivityQuery::Initiator>)
        initiators.rows.append(row({entry.value}));
    ActivityMenuSection outcomes{menuText("Status"), {}};
    for (const auto &entry : rawValueTable<ActivityQuery::Outcome>)
        outcomes.rows.append(row({entry.value}));
    QList<ActivityMenuSection> sections{kinds, initiators, outcomes};
    if (filters.count() > 0) {
        FileContextMenuRow::Action clearRow = FileContextMenuRow::Action::make(
            QStringLiteral("activity.filter.clear"), menuText("Clear Filters"), QStringLiteral("xmark.circle"), afterClosing(clear));
        // Only the text shown beside the title; the list view handles the key itself, so the two
        // must change together.
        clearRow.shortcut = QKeySequence(Qt::ALT | Qt::Key_Backspace).toString(QKeySequence::NativeText);
        sections.append({QString(), {clearRow}});
    }
    return sections;
}

} // namespace wf
