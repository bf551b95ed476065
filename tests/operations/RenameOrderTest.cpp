// The order of single renames that takes every item to its place without a name taken before it
// is freed: chains from their free end, cycles through one temporary name, the given order kept
// otherwise, places compared by a folder's key.

#include "operations/RenameOrder.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Serves as the key for a folder that ignores letter case: "/B" and "/b" fold to one string, so a
// target "/b" counts as held by the item still at "/B".
QString folded(const QString &path) { return path.toCaseFolded(); }

/// The steps as "from>to", a parking step marked "~".
QStringList order(const QList<std::pair<QString, QString>> &pairs, bool foldsCase = false)
{
    // A parked "/a" reads "/a>/a~ ~": the first tilde belongs to the temporary name built by the
    // lambda, the second comes from isParking.
    QStringList out;
    // Without foldsCase an empty std::function is passed instead of a key, and places are then
    // compared letter for letter.
    for (const RenameOrder::Step &step : RenameOrder::steps(pairs, [](const QString &p) { return p + u'~'; },
                                                            foldsCase ? folded : std::function<QString(const QString &)>()))
        out.append(step.from + QStringLiteral(">") + step.to + (step.isParking ? QStringLiteral(" ~") : QString()));
    return out;
}

/// Plays the steps on a set of names and answers whether every step found its source and a free
/// target, and where each pair's file ended.
bool playsThrough(const QList<std::pair<QString, QString>> &pairs, const QList<RenameOrder::Step> &steps)
{
    // Names are held as exact strings, so this playback suits plans made without a folding key.
    QSet<QString> names;
    for (const auto &[from, to] : pairs)
        names.insert(from);
    for (const RenameOrder::Step &step : steps) {
        // Both checks come before the set changes, so a step from a name onto itself fails too:
        // its target is still present.
        if (!names.contains(step.from) || names.contains(step.to))
            return false;
        names.remove(step.from);
        names.insert(step.to);
    }
    QSet<QString> wanted;
    for (const auto &[from, to] : pairs)
        wanted.insert(to);
    // Equality, rather than a subset check, also catches a temporary name that was never moved on
    // to its target.
    return names == wanted;
}

} // namespace

TEST(RenameOrder, EveryNameIsFreedBeforeItIsTaken)
{
    // Cases that leave out foldsCase compare exactly. In the swap, "/a" steps aside to "/a~",
    // which frees "/a" for "/b", and "/b" is then free for "/a~": two renames become three steps.
    struct Case {
        const char *name;
        QList<std::pair<QString, QString>> pairs;
        QStringList steps;
        bool foldsCase = false;
    } cases[] = {
        {"a chain frees each name first", {{"/b", "/a"}, {"/c", "/b"}}, {"/b>/a", "/c>/b"}},
        {"the same chain given the other way", {{"/c", "/b"}, {"/b", "/a"}}, {"/b>/a", "/c>/b"}},
        {"a swap parks one file", {{"/a", "/b"}, {"/b", "/a"}}, {"/a>/a~ ~", "/b>/a", "/a~>/b"}},
        {"a file already home does not move", {{"/x", "/x"}, {"/y", "/z"}}, {"/y>/z"}},
        {"a shift given forward goes from its end",
         {{"/01", "/02"}, {"/02", "/03"}, {"/03", "/04"}, {"/04", "/05"}, {"/05", "/06"}},
         {"/05>/06", "/04>/05", "/03>/04", "/02>/03", "/01>/02"}},
        {"a 3-cycle parks its first item, the others follow down the chain",
         {{"/a", "/b"}, {"/b", "/c"}, {"/c", "/a"}}, {"/a>/a~ ~", "/c>/a", "/b>/c", "/a~>/b"}},
        {"the cycle's first item in the given order is the one parked",
         {{"/b", "/c"}, {"/c", "/a"}, {"/a", "/b"}}, {"/b>/b~ ~", "/a>/b", "/c>/a", "/b~>/c"}},
        {"independent plans keep their order", {{"/p", "/q"}, {"/m", "/n"}, {"/x", "/y"}}, {"/p>/q", "/m>/n", "/x>/y"}},
        {"a plan that waits goes as soon as it may, before later ones",
         {{"/a", "/b"}, {"/b", "/c"}, {"/x", "/y"}}, {"/b>/c", "/a>/b", "/x>/y"}},
        {"two swaps, one after the other",
         {{"/a", "/b"}, {"/b", "/a"}, {"/c", "/d"}, {"/d", "/c"}},
         {"/a>/a~ ~", "/b>/a", "/a~>/b", "/c>/c~ ~", "/d>/c", "/c~>/d"}},
        {"folders apart never wait on each other", {{"/f/a", "/f/b"}, {"/g/b", "/g/c"}}, {"/f/a>/f/b", "/g/b>/g/c"}},
        {"exact places: letter case makes another name", {{"/A", "/b"}, {"/B", "/c"}}, {"/A>/b", "/B>/c"}},
        {"a folder that ignores case: the chain waits", {{"/A", "/b"}, {"/B", "/c"}}, {"/B>/c", "/A>/b"}, true},
        {"a change of letter case alone waits for nobody", {{"/photo.JPG", "/photo.jpg"}}, {"/photo.JPG>/photo.jpg"}, true},
        {"a swap of letter case is a cycle", {{"/A", "/b"}, {"/B", "/a"}}, {"/A>/A~ ~", "/B>/a", "/A~>/b"}, true},
        {"two onto one place end, the second for the rename to refuse",
         {{"/a", "/t"}, {"/b", "/t"}}, {"/a>/t", "/b>/t"}},
        {"a knot of two onto one place held by the batch still ends",
         {{"/x", "/a"}, {"/a", "/b"}, {"/b", "/a"}}, {"/a>/a~ ~", "/x>/a", "/b>/a", "/a~>/b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Whole lists are compared, so a right set of steps in the wrong order fails as well.
        EXPECT_EQ(order(c.pairs, c.foldsCase), c.steps);
    }
}

// The table above pins exact steps; here the plans are too long to spell out, so they are judged
// by their length and by playing them through.
TEST(RenameOrder, LongShiftsAndReversalsPlayThroughOnAnyGivenOrder)
{
    // 300 names shifted by one, given forward, backward and interleaved; and a full reversal
    // (150 swaps): every step finds its file and a free name.
    QList<std::pair<QString, QString>> forward, reversal;
    // Numbers are padded to three digits, so i = 7 gives "/007" to "/008". The last target,
    // "/300", is nobody's source and is the chain's one free end.
    for (int i = 0; i < 300; ++i) {
        forward.append({QStringLiteral("/%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("/%1").arg(i + 1, 3, 10, QChar(u'0'))});
        // i and 299 - i are never equal because 299 is odd, so no item is already home and the 300
        // pairs form exactly 150 swaps.
        reversal.append({QStringLiteral("/%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("/%1").arg(299 - i, 3, 10, QChar(u'0'))});
    }
    QList<std::pair<QString, QString>> backward(forward.crbegin(), forward.crend());
    QList<std::pair<QString, QString>> interleaved;
    // Even sources come first, then odd ones: "/000" to "/001" is given long before "/001" is
    // freed, so nearly every early pair has to wait.
    for (int i = 0; i < 300; i += 2)
        interleaved.append(forward.at(i));
    for (int i = 1; i < 300; i += 2)
        interleaved.append(forward.at(i));
    const auto park = [](const QString &p) { return p + u'~'; };
    for (const auto &pairs : {forward, backward, interleaved}) {
        const QList<RenameOrder::Step> steps = RenameOrder::steps(pairs, park);
        // One step per pair; a needless parking would raise the count even if the plan still
        // played through.
        EXPECT_EQ(steps.size(), 300) << "a chain parks nothing";
        EXPECT_TRUE(playsThrough(pairs, steps));
    }
    const QList<RenameOrder::Step> swaps = RenameOrder::steps(reversal, park);
    // Each swap costs three steps, park, move, move on, so 150 swaps make 450.
    EXPECT_EQ(swaps.size(), 450) << "one parking step and its way on per swap";
    EXPECT_TRUE(playsThrough(reversal, swaps));
}
