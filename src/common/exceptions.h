// Exception types shared by the whole program. Every error a caller is expected to handle
// derives from Exception, which carries the text shown to the user when it reaches the GUI.
#pragma once

#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define QV_DECLARE_EXCEPTION(Name, Base)                                                           \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };

QV_DECLARE_EXCEPTION(EHashError, Exception)
QV_DECLARE_EXCEPTION(EHashInvalidKeyError, EHashError)
QV_DECLARE_EXCEPTION(EHashFindError, EHashError)
QV_DECLARE_EXCEPTION(EHashIterateError, EHashError)
QV_DECLARE_EXCEPTION(EStringError, Exception)
QV_DECLARE_EXCEPTION(EFileError, Exception)
QV_DECLARE_EXCEPTION(EConvertError, Exception)
