#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace trondel {

// The plain exception of the framework: a message, nothing more.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    std::string Message() const { return what(); }
};

// A registry lookup for a name nobody registered.
class EUnregistredEntity : public Exception {
public:
    explicit EUnregistredEntity(const std::string& name);
};

// Base of the argument and operation errors; Details carries extra lines for whoever reports it.
class EBaseException : public Exception {
public:
    using Exception::Exception;
    std::vector<std::string> Details;
};

class EArgumentError : public EBaseException {
public:
    EArgumentError(const std::string& argumentName, const std::string& message)
        : EBaseException(message), ArgumentName(argumentName) {}
    std::string ArgumentName;
};

class EInvalidOperationError : public EBaseException {
public:
    using EBaseException::EBaseException;
};

// A cast to an interface the object does not implement: always a programming error.
class EIntfCastError : public Exception {
public:
    EIntfCastError() : Exception("Interface not supported") {}
};

// An operation the class does not implement.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
};

// A list index outside 0..Count-1.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// Text that is not well-formed XML.
class EXmlParseError : public Exception {
public:
    using Exception::Exception;
};

} // namespace trondel
