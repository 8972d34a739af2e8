#pragma once

#include <exception>
#include <string>

// The exception of the NKS code. The class tells the kind of failure, the message the
// key, page or chunk concerned; callers catch AM_Exception (or std::exception) and log
// what().
class AM_Exception : public std::exception
{
public:
    explicit AM_Exception(std::string text);
    AM_Exception(const AM_Exception& other);
    AM_Exception& operator=(const AM_Exception& other);
    ~AM_Exception() override;

    const char* what() const noexcept override;

protected:
    std::string message;
};

// A chunk property set or read as another type than its definition says, or a
// definition that is missing or belongs to another chunk.
class ValueTypeException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

// A bank-chain, page or controller-slot index out of range.
class IndexOutOfBoundsException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

// A required property or entry is missing.
class ValueNotSetException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

// Content that NKS hosts refuse although it is well-formed.
class NotStandardConformException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};

// Not an NKS file, a missing chunk, or a broken RIFF structure.
class FormatException : public AM_Exception
{
public:
    using AM_Exception::AM_Exception;
};
