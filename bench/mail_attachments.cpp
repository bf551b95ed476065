// How long the Mail Attachments page takes to list a large mailbox.
//
// Builds an Envelope Index of 100,000 attachment rows (a quarter of them with their file on
// disk, many received several times) and times readAttachments() on it. In the same run the
// sqlite3 tool runs the same attachment query on the same file, read-only, for scale.
// Target: readAttachments() under 1 s.

#include "model/mail/MailAttachmentsService.h"
#include "model/mail/MailDataReader.h"

#include "../tests/model/MailFixtureSchema.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace mail = wf::MailAttachmentsService;

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 3;
const char *const kMailboxes[] = {"imap://ACCOUNT-1/INBOX", "imap://ACCOUNT-1/Archive/2024", "imap://ACCOUNT-2/INBOX",
                                  "ews://ACCOUNT-3/Inbox"};
const char kUuid[] = "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0";

bool runSql(const QString &database, const QByteArray &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
    process.write("PRAGMA synchronous = OFF;\nPRAGMA journal_mode = MEMORY;\n" + sql);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", process.readAllStandardError().constData());
    return process.exitCode() == 0;
}

// Five copies of each name from different senders; a mix of documents, pictures, cards and
// names without extension.
QByteArray rowsSql()
{
    QByteArray sql = QByteArray(wf::test::kEnvelopeIndexSchema) + "BEGIN;\n";
    for (int m = 0; m < 4; ++m)
        sql += QStringLiteral("INSERT INTO mailboxes VALUES(%1, '%2');\n").arg(m + 1).arg(QLatin1String(kMailboxes[m])).toUtf8();
    sql += QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO addresses SELECT i, 'sender' || (i % 5000) || '@example.com', CASE WHEN i % 7 = 0 THEN '' ELSE 'Sender ' || (i % 5000) END FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO subjects SELECT i, 'Subject ' || (i % 9000) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO message_global_data SELECT i, '<' || i || '@mail.example.com>' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO messages SELECT i, 1700000000 - i * 60, i, i, CASE WHEN i % 4 = 0 THEN 'Re: ' END, 1 + i % 4, i, i % 50 = 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO attachments SELECT i, i, '2', 'file' || (i % 20000) ||
    CASE i % 8 WHEN 0 THEN '.pdf' WHEN 1 THEN '.jpg' WHEN 2 THEN '.png' WHEN 3 THEN '.docx'
               WHEN 4 THEN '.ics' WHEN 5 THEN '' WHEN 6 THEN '.txt' ELSE '.zip' END FROM n;
COMMIT;
)sql").arg(kRows).toUtf8();
    return sql;
}

// Writes the files of every fourth message, as the mail client stores them.
int writeFiles(const QString &mailFolder)
{
    int written = 0;
    static const char *const extensions[] = {".pdf", ".jpg", ".png", ".docx", ".ics", "", ".txt", ".zip"};
    for (int i = 4; i <= kRows; i += 4) {
        const QString url = QLatin1String(kMailboxes[i % 4]);
        const QString account = url.section(QLatin1Char('/'), 2, 2);
        QString folder = mailFolder + QLatin1Char('/') + account;
        for (const QString &piece : url.section(QLatin1Char('/'), 3).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            folder += QLatin1Char('/') + piece + QStringLiteral(".mbox");
        const QString data = folder + QLatin1Char('/') + QLatin1String(kUuid) + QStringLiteral("/Data");
        const QString name = QStringLiteral("file%1%2").arg(i % 20000).arg(QLatin1String(extensions[i % 8]));
        const QString part = mail::partFolder(data, i, QStringLiteral("2"));
        QDir().mkpath(part);
        QFile file(part + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        // Pictures both above and below the signature-image limit.
        file.write(QByteArray(i % 3 == 0 ? 24000 : 2000, 'x'));
        ++written;
    }
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString mailFolder = dir.filePath(QStringLiteral("Mail/V10"));
    QDir().mkpath(mailFolder + QStringLiteral("/MailData"));
    const QString index = mailFolder + QLatin1Char('/') + QLatin1String(mail::kEnvelopeIndexPath);
    const QString accounts = dir.filePath(QStringLiteral("Accounts4.sqlite"));

    QElapsedTimer build;
    build.start();
    if (!runSql(index, rowsSql())
        || !runSql(accounts, QByteArray(wf::test::kAccountsSchema)
                                 + "INSERT INTO ZACCOUNT(Z_PK, ZIDENTIFIER, ZACCOUNTDESCRIPTION, ZUSERNAME) VALUES"
                                   "(1, 'ACCOUNT-1', 'Work', 'me@example.com'), (2, 'ACCOUNT-2', 'Home', 'me@home.example');\n"))
        return 1;
    const int files = writeFiles(mailFolder);
    std::printf("fixture: %d rows, %d files on disk, built in %.0f ms\n", kRows, files, double(build.elapsed()));

    double best = 1e18;
    qsizetype listed = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto items = mail::readAttachments(mailFolder, accounts, {});
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!items) {
            std::fprintf(stderr, "readAttachments failed\n");
            return 1;
        }
        listed = items->size();
        best = std::min(best, ms);
        std::printf("readAttachments run %d: %.1f ms, %lld items\n", run + 1, ms, qlonglong(listed));
    }

    double bestTool = 1e18;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), index, QString::fromLatin1(mail::kAttachmentQuery)});
        tool.waitForFinished(-1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (tool.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3 failed: %s\n", tool.readAllStandardError().constData());
            return 1;
        }
        bestTool = std::min(bestTool, ms);
        std::printf("sqlite3 -readonly run %d: %.1f ms\n", run + 1, ms);
    }

    std::printf("best: readAttachments %.1f ms, sqlite3 %.1f ms, ratio %.2f\n", best, bestTool, best / bestTool);
    std::printf("target: readAttachments under 1000 ms: %s\n", best < 1000 ? "met" : "MISSED");
    return 0;
}
