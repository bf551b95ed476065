#pragma once

#include "diskspace/SpaceSuggestion.h"
#include "diskspace/widgets/FreeUpSpaceParts.h"

#include <functional>
#include <optional>

class QLabel;

namespace wf {

class CountUp;
class PillStyleButton;

/// One card of the Free Up Space page: a kind's symbol, title, item count and size, a line on
/// why its items can go, and its actions. Kinds Wrenfold trashes itself offer "Review" and
/// "Move to Trash", or only "Review…" where a person should look first; kinds that belong to
/// root or to a tool offer "Review…" and "Copy Command". Without a card it stands in for one
/// while the first check runs: dimmed, "Checking…", a spinner and a disabled "Review…".
/// GUI thread.
class SuggestionCard : public CardSurface
{
    Q_OBJECT
public:
    SuggestionCard(SpaceSuggestion::Kind kind, std::optional<SpaceSuggestion> card, std::function<void()> onReview,
                   std::function<void()> onTrash, QWidget *parent = nullptr, std::optional<qint64> countFrom = std::nullopt);

    SpaceSuggestion::Kind kind() const { return m_kind; }
    bool isPlaceholder() const { return !m_card; }
    /// Fades the card in: for a card that joins a page already on screen.
    void enter();
    static constexpr int kEnterMs = 250;
    /// The size's count, counting from `countFrom` when one was given; none for a placeholder.
    CountUp *sizeCount() const { return m_sizeCount; }
    /// The opacity it is drawn at: 0.7 for a placeholder.
    double opacity() const { return m_card ? 1.0 : 0.7; }

    /// Puts the command that removes `items` on the clipboard and says so in the island.
    static void copyCommand(SpaceSuggestion::Kind kind, const QList<SpaceSuggestion::Item> &items);

    /// As wide as the title row needs to show the title whole: the grid widens its columns
    /// for it.
    QSize minimumSizeHint() const override;

private:
    QLayout *m_top = nullptr;
    SpaceSuggestion::Kind m_kind;
    std::optional<SpaceSuggestion> m_card;
    CountUp *m_sizeCount = nullptr;
};

} // namespace wf
