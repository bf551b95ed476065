#pragma once

#include "diskspace/SpaceSuggestion.h"
#include "network/VolumeUsage.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace wf {

class BrowserState;
class CardGridLayout;
class CountUp;
class SuggestionCard;

/// Everything of the Free Up Space page below the capacity bar while the disk map is off: a
/// headline and the suggestion cards (stand-ins while the first check runs), or a word that
/// nothing needs doing; what already sits in the Trash; and the space the system manages.
/// Suggestions cover the startup volume; another volume gets the way to the disk map. Each
/// time it appears it measures the Trash again. GUI thread.
class SuggestionsSection : public QWidget
{
    Q_OBJECT
public:
    /// `review`: opens the review sheet for a card.
    SuggestionsSection(BrowserState *state, std::function<void(const SpaceSuggestion &)> review, QWidget *parent = nullptr);
    ~SuggestionsSection() override;

    // What shows, for tests.
    QString headlineText() const;
    QString sublineText() const;
    /// The empty state's title, or "" when cards show.
    QString emptyTitle() const;
    QString emptySymbol() const;
    QList<SuggestionCard *> cards() const;
    /// "Plus 800 MB already in the Trash.", or "" when the line is not shown.
    QString trashLineText() const;
    QWidget *managedPanel() const;

    /// Moves every item of `card` to the Trash in one call.
    void moveToTrash(const SpaceSuggestion &card);
    void openTrash();
    void showDiskMap();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Shown;
    void showState();
    void build(const Shown &shown);
    QLabel *addHeadline(const QString &headline, const QString &subline);
    void addEmptyState(const QString &symbol, const QString &title, const QString &message);
    void addCards(const QList<SpaceSuggestion> &cards, const QList<SpaceSuggestion::Kind> &placeholders,
                  const QHash<int, qint64> &countFrom = {}, const std::optional<QSet<int>> &shownKinds = std::nullopt);

    QPointer<BrowserState> m_state;
    std::function<void(const SpaceSuggestion &)> m_review;
    QVBoxLayout *m_column;
    std::unique_ptr<Shown> m_shown;
    /// The sizes on screen, which the next build counts on from.
    QPointer<CountUp> m_headlineCount;
    QHash<int, QPointer<CountUp>> m_cardCounts;
};

} // namespace wf
