#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <utility>

namespace wf::RenameOrder {

/// One single rename: the file of pair `pair` goes from `from` to `to`.
struct Step {
    qsizetype pair = 0; ///< the index of the pair it serves
    QString from;
    QString to;
    bool isParking = false; ///< a move aside onto a temporary name, to break a cycle
    friend bool operator==(const Step &, const Step &) = default;
};

/// The single renames that take every pair (where its file is, where it goes) to its place so
/// that no name is taken before it is freed, or nothing replaced would have to be:
/// - a pair waits while another pair's file still sits on its place, so a chain goes from its
///   free end ("02 → 03" before "01 → 02") in any given order;
/// - a cycle (a swap, a → b → c → a) first parks its first pair in the given order under the
///   temporary name `parkingName` gives for its place, then the others follow down the chain
///   and the parked file goes to its place last;
/// - otherwise the pairs keep their given order, and a pair whose file is already at its place
///   (the very same path) takes no step.
/// Places are compared by `keyOf` (a folder's key: the name in NFC, case-folded where the folder
/// is not case-sensitive), exactly without it. A file whose place has its own key (a change of
/// letter case alone) waits for nobody. Pairs that can never go (two onto one place) are listed
/// anyway, in order, for the rename itself to refuse. Pure; any thread.
QList<Step> steps(const QList<std::pair<QString, QString>> &pairs, const std::function<QString(const QString &path)> &parkingName,
                  const std::function<QString(const QString &path)> &keyOf = {});

} // namespace wf::RenameOrder
