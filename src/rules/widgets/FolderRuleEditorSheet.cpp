#include "rules/widgets/FolderRuleEditorSheet.h"

#include "rules/RuleDraft.h"
#include "rules/widgets/FolderRuleEditor.h"

#include <QtWidgets/QBoxLayout>

namespace wf {

FolderRuleEditorSheet::FolderRuleEditorSheet(const FolderRulesService::EditorRequest &request, QWidget *parent,
                                             std::function<void()> onSaved)
    : WindowSheet(RuleDraft::title(bool(request.existing)), OwnChrome{}, parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("folderRuleEditorSheet"));
    m_editor = new FolderRuleEditor(request.folder, request.existing, request.prefill, [this] {
        m_closing = true;
        QDialog::reject();
    }, std::move(onSaved), this);
    content()->addWidget(m_editor);
    setMinimumWidth(FolderRuleEditor::kMinimumWidth);
    setMaximumWidth(FolderRuleEditor::kMaximumWidth);
    resize(FolderRuleEditor::kMaximumWidth, sizeHint().height());
}

void FolderRuleEditorSheet::reject()
{
    if (m_closing) {
        QDialog::reject();
        return;
    }
    m_editor->cancel();
}

} // namespace wf
