#pragma once

// Readable gtest failure messages for Qt value types (found by argument-dependent lookup).

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os) { *os << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QByteArray &value, std::ostream *os) { *os << "QByteArray(" << value.toPercentEncoding(" /:.,-_").toStdString() << ')'; }
inline void PrintTo(const QUrl &value, std::ostream *os) { *os << "QUrl(" << value.toString().toStdString() << ')'; }
inline void PrintTo(const QStringList &value, std::ostream *os)
{
    // An empty list reads [], never [""], which is a list of one empty text.
    *os << '[' << (value.isEmpty() ? std::string() : value.join(QStringLiteral("\", \"")).prepend(QLatin1Char('"')).append(QLatin1Char('"')).toStdString()) << ']';
}
inline void PrintTo(const QDateTime &value, std::ostream *os) { *os << value.toString(Qt::ISODateWithMs).toStdString(); }
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    QString text;
    QDebug(&text) << value;
    *os << text.toStdString();
}
