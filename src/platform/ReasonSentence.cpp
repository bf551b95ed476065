#include "platform/ReasonSentence.h"

namespace wf::platform {

QString reasonSentence(const QString &reason)
{
    QString sentence = reason.trimmed();
    if (sentence.isEmpty())
        return sentence;
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(u'.') && !sentence.endsWith(u'!') && !sentence.endsWith(u'?') && !sentence.endsWith(u'…'))
        sentence += u'.';
    return sentence;
}

} // namespace wf::platform
