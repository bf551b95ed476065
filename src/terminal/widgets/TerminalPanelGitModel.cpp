#include "terminal/widgets/TerminalPanelGitModel.h"

#include "terminal/TerminalGitModel.h"
#include "terminal/widgets/TerminalChangesPane.h"
#include "terminal/widgets/TerminalPanelGit.h"

namespace wf {

namespace {

/// The panel's git side over one terminal git model.
class ModelGit final : public TerminalPanelGit
{
public:
    explicit ModelGit(QObject *parent)
        : TerminalPanelGit(parent), m_model(new TerminalGitModel(this))
    {
        for (const auto signal : {&TerminalGitModel::summaryChanged, &TerminalGitModel::showsChangesChanged,
                                  &TerminalGitModel::fillsPanelChanged})
            connect(m_model, signal, this, &TerminalPanelGit::changed);
    }

    void setFolder(const QUrl &folder) override { m_model->setFolder(folder); }
    void refresh() override { m_model->refresh(); }
    std::optional<TerminalGitSummary> summary() const override
    {
        const std::optional<GitWorkingTree::Summary> &summary = m_model->summary();
        if (!summary)
            return std::nullopt;
        return TerminalGitSummary{summary->branch, summary->files, summary->added, summary->removed, summary->refused};
    }
    bool showsChanges() const override { return m_model->showsChanges(); }
    bool fillsPanel() const override { return m_model->fillsPanel(); }
    void toggleChanges() override { m_model->toggleChanges(); }
    QWidget *makeChangesPane(QWidget *parent) override { return new TerminalChangesPane(m_model, parent); }

private:
    TerminalGitModel *m_model;
};

} // namespace

void installTerminalPanelGit()
{
    TerminalPanelGit::install([](QObject *parent) -> TerminalPanelGit * { return new ModelGit(parent); });
}

} // namespace wf
