#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace wf {

/// The empty state of a page that has nothing to show: a tinted symbol, a headline, an
/// explanation and at most one button, centred. The children are named "symbol", "title",
/// "subtitle" and "action". GUI thread only.
class VirtualEmptyStateView : public QWidget
{
    Q_OBJECT
public:
    struct Content {
        QString symbol;
        QColor symbolTint;
        QString title;
        QString subtitle; ///< empty: none
        std::optional<QString> actionTitle;
        std::function<void()> action; ///< the button shows only with a title and an action
    };

    explicit VirtualEmptyStateView(const Content &content, QWidget *parent = nullptr);

    /// The button; none when the state has no action.
    QPushButton *actionButton() const { return m_action; }

    // The states of the pages, with the actions their buttons run.
    static Content allTags();
    static Content recents();
    static Content favorites();
    static Content trash(std::function<void()> showFreeUpSpace);
    static Content trashPermission();
    static Content mailAccess();
    static Content mailFiltered(std::function<void()> showAll);
    static Content mailNone();

private:
    QPushButton *m_action = nullptr;
};

} // namespace wf
