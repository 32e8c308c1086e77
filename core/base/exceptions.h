// The root of the system's exception classes and the run-time errors the model relies on.
// Every error is an Exception carrying its message text; EAbort and its descendants are silent:
// they unwind work without ever being shown or logged.
#pragma once

#include <exception>
#include <string>

namespace quorix {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : _message(std::move(message)) {}

  const std::string& getMessage() const noexcept { return _message; }
  const char* what() const noexcept override { return _message.c_str(); }
  // For a caller that knows more of where the error arose (the file being read) than its raiser.
  void setMessage(std::string message) { _message = std::move(message); }

 private:
  std::string _message;
};

// Silent abort: cooperative cancellation and "nothing to tell the user".
class EAbort : public Exception {
 public:
  using Exception::Exception;
  EAbort() : Exception("Operation aborted") {}
};

// Freeing an object that is still referenced, or any other misuse of an object's lifetime.
class EInvalidPointer : public Exception {
 public:
  EInvalidPointer() : Exception("Invalid pointer operation") {}
};

// An object that is not of the class it is taken as.
class EInvalidCast : public Exception {
 public:
  EInvalidCast() : Exception("Invalid class typecast") {}
};

// A text that does not convert to the wanted value.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An integer division by zero, raised where C++ would leave it undefined.
class EDivByZero : public Exception {
 public:
  EDivByZero() : Exception("Division by zero") {}
};

// Floating-point errors. Floating-point exceptions stay masked, so a division by zero gives an
// infinite value; code that must fail checks the result and raises these itself.
class EZeroDivide : public Exception {
 public:
  EZeroDivide() : Exception("Floating point division by zero") {}
};

class EInvalidOp : public Exception {
 public:
  EInvalidOp() : Exception("Invalid floating point operation") {}
};

// An index outside the range of what it indexes.
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
};

// A virtual operation called on a class that leaves it to its descendants.
class EAbstractError : public Exception {
 public:
  EAbstractError() : Exception("Abstract Error") {}
};

// True for exceptions that must never reach the user or the log.
inline bool IsSilentException(const std::exception& e) noexcept {
  return dynamic_cast<const EAbort*>(&e) != nullptr;
}

}  // namespace quorix
