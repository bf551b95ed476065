#pragma once

#include "rules/widgets/FolderRulesList.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QUrl>

namespace wf {

class GlassPillButton;

/// One folder's rules, opened from the Folder Rules settings page, modal to the settings
/// window and always opening on the list: the sheet's header, the folder's rules list (no
/// pane) and "Done" (the default: Return), which closes it, as Escape does. While the list
/// shows the rule editor, the history or the samples, the sheet holds only that page. On the
/// list it is exactly 460 px high, 360 to 560 wide with 460 ideal; elsewhere 560 ideal and a
/// free height. GUI thread.
class FolderRulesSettingsSheet : public WindowSheet
{
    Q_OBJECT
public:
    using Route = FolderRulesList::Route;

    static constexpr int kMinimumWidth = 360;
    static constexpr int kMaximumWidth = 560;
    static constexpr int kListWidth = 460;
    static constexpr int kListHeight = 460;
    static constexpr int kPageWidth = 560;

    FolderRulesSettingsSheet(const QUrl &folder, QWidget *parent);

    const QUrl &folder() const { return m_folder; }
    const std::optional<Route> &route() const;
    FolderRulesList *rulesList() const { return m_list; }
    GlassPillButton *doneButton() const { return m_done; }
    QWidget *header() const { return m_header; }

    /// The ideal size: 460 wide on the list, 560 on a page.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitRoute();

    QUrl m_folder;
    QWidget *m_header = nullptr;
    QWidget *m_bottom = nullptr;
    QVBoxLayout *m_listHolder = nullptr;
    FolderRulesList *m_list = nullptr;
    GlassPillButton *m_done = nullptr;
};

} // namespace wf
