#pragma once

#include <QtWidgets/QLabel>

namespace wf {

struct FolderRule;

/// A rule read as one wrapping sentence, "If <conditions> then <action>" (RuleSentence): the
/// phrases semibold, in secondary ink when dimmed, else the theme's text colour; the template
/// words secondary; the first match of the highlight in each phrase on yellow. A screen reader
/// reads the plain sentence. Callers cap its lines by its height. GUI thread.
class RuleSentenceText : public QLabel
{
    Q_OBJECT
public:
    RuleSentenceText(const FolderRule &rule, double size, bool dimmed, const QString &highlight, QWidget *parent = nullptr);

    void setSentence(const FolderRule &rule, double size, bool dimmed, const QString &highlight);
};

} // namespace wf
