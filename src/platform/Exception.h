#pragma once
// The exception family the components use. Only the database classes let exceptions cross a
// component boundary; everything else reports through results and events.

#include <exception>

#include "platform/AnsiString.h"

namespace lumora {

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message = AnsiString()) : message_(std::move(message)) {}
    const AnsiString& Message() const { return message_; }
    void SetMessage(const AnsiString& m) { message_ = m; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    AnsiString message_;
};

class EConvertError : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };

}  // namespace lumora
