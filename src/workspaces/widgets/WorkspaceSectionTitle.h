#pragma once

#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class WorkspaceText;

/// The title over a section of a workspace sheet: the title upper-cased (10.5 px semibold,
/// spaced 0.5 px, secondary colour), the detail beside it when there is one (12 px), then the
/// caller's trailing widget at the far end, which the title takes ownership of. One heading for
/// assistive tools, named by its texts. GUI thread.
class WorkspaceSectionTitle : public QWidget
{
    Q_OBJECT
public:
    WorkspaceSectionTitle(const QString &title, const std::optional<QString> &detail, QWidget *trailing = nullptr,
                          QWidget *parent = nullptr);

    /// The texts as assistive tools read them: "TITLE, detail".
    QString accessibleText() const;
    WorkspaceText *titleLabel() const { return m_title; }
    WorkspaceText *detailLabel() const { return m_detail; }

private:
    WorkspaceText *m_title;
    WorkspaceText *m_detail = nullptr;
};

} // namespace wf
