#pragma once

#include <QString>
#include <exception>

// Failures that end the operation in which they arise. The application's
// top-level handler shows message() in its error box.
class KorvaneError : public std::exception
{
public:
    explicit KorvaneError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that does not convert to a number or a date.
class ConversionError : public KorvaneError
{
public:
    using KorvaneError::KorvaneError;
};

// A file that cannot be opened, read or written.
class FileError : public KorvaneError
{
public:
    using KorvaneError::KorvaneError;
};

// A fault that ends a sensitivity run.
class AnalysisError : public KorvaneError
{
public:
    using KorvaneError::KorvaneError;
};
