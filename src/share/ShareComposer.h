#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class BrowserState;

/// The share link being composed, edited on its card in the bottom island of the window
/// whose pane composed it. GUI thread.
// TODO(stand-in): composing links; there is never a draft unless a test sets one.
class ShareComposer : public QObject
{
    Q_OBJECT
public:
    struct Draft {
        QUuid id;
        QPointer<BrowserState> state; ///< the pane it was composed from
    };

    /// The process's composer, made on first use.
    static ShareComposer &shared();

    const std::optional<Draft> &draft() const { return m_draft; }
    void setDraft(std::optional<Draft> draft);

Q_SIGNALS:
    void draftChanged();

private:
    std::optional<Draft> m_draft;
};

} // namespace wf
