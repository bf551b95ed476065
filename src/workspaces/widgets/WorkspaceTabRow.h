#pragma once

#include "workspaces/WorkspaceAvailability.h"
#include "workspaces/WorkspaceLocation.h"

#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class WarningLabel;
class WorkspaceSymbolView;
class WorkspaceText;

/// One saved folder of a workspace as a row: its kind's symbol (accent, or secondary with a
/// problem), its name, where it is (cut at the head, so the end of a path shows), the "Home"
/// badge on the first tab, the problem's warning, then the caller's accessory, which the row
/// takes ownership of. At least 28 high; the tooltip is the full path. One element for
/// assistive tools: "{name}, in {location}[, pane {n}][. {problem}]". GUI thread.
class WorkspaceTabRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 28;

    /// `pane` is 0-based; it is read out from 1.
    WorkspaceTabRow(const WorkspaceLocation &place, bool isHome, const std::optional<WorkspaceAvailability::Problem> &problem,
                    std::optional<int> pane, QWidget *accessory = nullptr, QWidget *parent = nullptr);

    /// What assistive tools read for a row.
    static QString accessibleText(const WorkspaceLocation &place, const std::optional<WorkspaceAvailability::Problem> &problem,
                                  std::optional<int> pane);
    QString accessibleText() const;
    QSize sizeHint() const override;

    const WorkspaceLocation &place() const { return m_place; }
    QWidget *accessory() const { return m_accessory; }
    WorkspaceSymbolView *kindSymbol() const { return m_kind; }
    WorkspaceText *nameLabel() const { return m_name; }
    WorkspaceText *locationLabel() const { return m_location; }
    /// The "Home" badge; none unless the row is the home folder.
    QWidget *homeBadge() const { return m_homeBadge; }
    /// The problem's warning; none without a problem.
    WarningLabel *warning() const { return m_warning; }

private:
    WorkspaceLocation m_place;
    std::optional<WorkspaceAvailability::Problem> m_problem;
    std::optional<int> m_pane;
    WorkspaceSymbolView *m_kind;
    WorkspaceText *m_name;
    WorkspaceText *m_location;
    QWidget *m_homeBadge = nullptr;
    WarningLabel *m_warning = nullptr;
    QWidget *m_accessory;
};

} // namespace wf
