#pragma once

#include "rules/FolderRulesService.h"
#include "ui/widgets/WindowSheet.h"

#include <functional>

namespace wf {

class FolderRuleEditor;

/// The rule editor as a window-modal sheet, made from a request of the rules service (the
/// island's suggestion, the Activity page's rule): the page FolderRuleEditor, whose leaving
/// (Save, Cancel, back, Escape, Delete) closes the sheet. GUI thread.
class FolderRuleEditorSheet : public WindowSheet
{
    Q_OBJECT
public:
    explicit FolderRuleEditorSheet(const FolderRulesService::EditorRequest &request, QWidget *parent = nullptr,
                                   std::function<void()> onSaved = {});

    const FolderRulesService::EditorRequest &request() const { return m_request; }
    FolderRuleEditor *editor() const { return m_editor; }

    /// Escape and the window manager's close are Cancel.
    void reject() override;

private:
    FolderRulesService::EditorRequest m_request;
    FolderRuleEditor *m_editor;
    bool m_closing = false;
};

} // namespace wf
