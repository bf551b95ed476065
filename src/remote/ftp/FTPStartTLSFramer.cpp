/*
 * Scans a receive buffer line by line for a three-digit reply code and drops the lines it has
 * examined.
 */
#include "remote/ftp/FTPStartTLSFramer.h"

namespace wf {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<int> FTPStartTLSFramer::nextReplyCode(QByteArray &pending)
{
    qsizetype start = 0;
    std::optional<int> code;
    while (!code) {
        const qsizetype end = pending.indexOf('\n', start);
        if (end < 0)
            break;
        const char *line = pending.constData() + start;
        // The length test comes first so that line[3] stays inside the line: "220 Hi" gives 2*100
        // + 2*10 + 0 = 220.
        if (end - start >= 4 && line[3] == ' ' && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]))
            code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        start = end + 1;
    }
    pending.remove(0, start);
    return code;
}

} // namespace wf
