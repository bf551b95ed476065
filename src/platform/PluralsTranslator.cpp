#include "platform/PluralsTranslator.h"

#include <QtCore/QCoreApplication>

namespace wf::platform {

PluralsTranslator::PluralsTranslator(QObject *parent)
    : QTranslator(parent)
{
}

bool PluralsTranslator::loadEnglish()
{
    return load(QStringLiteral("wrenfold_en"), QStringLiteral(":/i18n"));
}

QString PluralsTranslator::translate(const char *, const char *sourceText, const char *disambiguation, int n) const
{
    if (n < 0)
        return {};
    return QTranslator::translate(kContext, sourceText, disambiguation, n);
}

PluralsTranslator *installEnglishPlurals(QCoreApplication *app)
{
    auto *english = new PluralsTranslator(app);
    if (!english->loadEnglish()) {
        delete english;
        return nullptr;
    }
    QCoreApplication::installTranslator(english);
    return english;
}

} // namespace wf::platform
