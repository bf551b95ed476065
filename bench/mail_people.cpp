// The Mail Attachments popover's lists over 50,000 attachments from 2,000 senders in three
// accounts: accounts, people and the shown people built cold, and again from the memo, against
// `sort | uniq -c | sort -rn` over the same sender column written to a file, in the same run.
// Targets: cold within the peer's time, memoised under 1 ms.

#include "BenchTiming.h"

#include "model/FileItem.h"
#include "window/MailPeople.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryFile>

#include <cstdio>

namespace {

constexpr int kRecords = 50'000;
constexpr int kSenders = 2'000;
constexpr int kRuns = 5;

QList<wf::FileItem> records()
{
    QList<wf::FileItem> items;
    items.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Every sender once, then a skewed spread: a few senders send most attachments, as in
        // real mail.
        const int sender = i < kSenders ? i : int((qint64(i) * i + 7 * i) % kSenders);
        const int account = sender % 3;
        wf::FileItem item;
        item.name = QStringLiteral("attachment %1.pdf").arg(i);
        item.url = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/") + item.name);
        wf::MailAttachmentInfo mail;
        mail.senderName = QStringLiteral("Sender %1").arg(sender);
        mail.senderAddress = QStringLiteral("Sender%1@Example.org").arg(sender);
        mail.accountID = QStringLiteral("account-%1").arg(account);
        mail.accountName = QStringLiteral("Account %1").arg(account);
        item.mail = mail;
        items << item;
    }
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<wf::FileItem> items = records();
    // Count the senders as the peer would.
    QSet<QString> senders;
    for (const wf::FileItem &item : items)
        senders.insert(item.mail->senderAddress.toLower());

    std::vector<double> cold;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const wf::MailPeople::Lists lists = wf::MailPeople::lists(items, {}, QStringLiteral("sender 1"));
        cold.push_back(wf::bench::msSince(timer));
        if (lists.people.size() != senders.size()) {
            std::fprintf(stderr, "the lists hold %lld people, the records %lld senders\n",
                         static_cast<long long>(lists.people.size()), static_cast<long long>(senders.size()));
            return 1;
        }
    }

    wf::MailPeople::ListsCache cache;
    cache.get(items, 1, {}, QStringLiteral("sender 1"));
    std::vector<double> memo;
    for (int run = 0; run < 1000; ++run) {
        QElapsedTimer timer;
        timer.start();
        const wf::MailPeople::Lists &lists = cache.get(items, 1, {}, QStringLiteral("sender 1"));
        memo.push_back(wf::bench::msSince(timer));
        if (lists.people.isEmpty())
            return 1;
    }

    QTemporaryFile column;
    if (!column.open())
        return 1;
    for (const wf::FileItem &item : items)
        column.write(item.mail->senderAddress.toLower().toUtf8() + '\n');
    column.flush();
    std::vector<double> peer;
    for (int run = 0; run < kRuns; ++run)
        peer.push_back(wf::bench::timeShell(QStringLiteral("sort %1 | uniq -c | sort -rn").arg(wf::bench::shellQuoted(column.fileName()))));

    const double coldMs = wf::bench::median(cold);
    const double memoMs = wf::bench::median(memo);
    const double peerMs = wf::bench::median(peer);
    std::printf("records:                    %d from %lld senders in 3 accounts\n", kRecords, static_cast<long long>(senders.size()));
    std::printf("lists, cold:                %.2f ms (median of %d)\n", coldMs, kRuns);
    std::printf("lists, memoised:            %.4f ms (median of 1000)\n", memoMs);
    std::printf("sort | uniq -c | sort -rn:  %.2f ms (median of %d)\n", peerMs, kRuns);
    std::printf("cold within the peer:       %s\n", coldMs <= peerMs ? "yes" : "no");
    std::printf("memoised under 1 ms:        %s\n", memoMs < 1 ? "yes" : "no");
    return 0;
}
