#include "activity/ActivityReceiptTexts.h"

#include "activity/ActivityPlaceTexts.h"
#include "platform/CountedText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

namespace wf::ActivityReceiptTexts {

namespace {

class ReceiptTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityReceipt)
};

constexpr char kContext[] = "ActivityReceipt";
constexpr int kMostNameCharacters = 200;

} // namespace

QString countsText(const ActivityReceipt &receipt)
{
    //: Activity receipt: files handled, then how many were proven
    return platform::countedText(kContext, "%n files, %1 verified", "1 file, %1 verified", receipt.files).arg(receipt.verified);
}

Verdict verdict(const ActivityReceipt &receipt, int failed)
{
    if (!receipt.safeToFormat) {
        if (failed >= 1)
            //: Activity receipt: files of an import that did not arrive; plural-aware
            return {platform::countedText(kContext, "%n files did not arrive", "1 file did not arrive", failed), false};
        //: Activity receipt: an import where nothing failed
        return {ReceiptTexts::tr("Every file arrived complete"), true};
    }
    if (*receipt.safeToFormat)
        //: Activity receipt: every file has a checked copy on every drive
        return {ReceiptTexts::tr("Safe to format the card"), true};
    //: Activity receipt: some file lacks a checked copy
    return {ReceiptTexts::tr("Don’t format the card yet"), false};
}

QStringList detailLines(const ActivityReceipt &receipt)
{
    QStringList lines;
    if (receipt.alreadyThere > 0)
        //: Activity receipt: files an earlier run had copied already; plural-aware
        lines.append(platform::countedText(kContext, "%n already there from before", "1 already there from before", receipt.alreadyThere));
    if (receipt.checksum)
        //: Activity receipt: how the copies were proven; the placeholder is the checksum's name
        lines.append(ReceiptTexts::tr("Each copy read back and checked with %1").arg(activityDisplaySafe(*receipt.checksum)));
    else
        //: Activity receipt: the copies were compared by size only
        lines.append(ReceiptTexts::tr("Each copy checked by size"));
    if (!receipt.missing.isEmpty()) {
        QStringList names;
        for (const QString &name : receipt.missing)
            names.append(activityDisplaySafe(name));
        //: Activity receipt: expected drives that were not attached; the placeholder is a list like "A and B"
        lines.append(ReceiptTexts::tr("No copy on %1: not connected").arg(QLocale().createSeparatedList(names)));
    }
    return lines;
}

QString pdfFileName(const ActivityReceipt &receipt)
{
    const QString date = receipt.started.toTimeZone(QTimeZone::utc()).date().toString(Qt::ISODate);
    //: Activity receipt: the name offered for its PDF; the card or device, then the date
    QString name = ReceiptTexts::tr("Receipt %1 %2").arg(receipt.source, date);
    name.replace(u'/', u'-').replace(u':', u'-');
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'-';
    }
    // A name that hides itself, or one that is mostly a long source.
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name.replace(0, dots, QString(dots, u'-'));
    if (name.size() > kMostNameCharacters) {
        name.truncate(kMostNameCharacters);
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    return name + QStringLiteral(".pdf");
}

} // namespace wf::ActivityReceiptTexts
