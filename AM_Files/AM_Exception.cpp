/*
 * Keeps the failure text by value; the pointer from what() is valid only while that exception
 * lives and its message stays unchanged.
 */
#include "AM_Files/AM_Exception.h"

#include <utility>

AM_Exception::AM_Exception(std::string text) : message(std::move(text)) {}

AM_Exception::AM_Exception(const AM_Exception& other) : std::exception(other), message(other.message) {}

AM_Exception& AM_Exception::operator=(const AM_Exception& other)
{
    message = other.message;
    return *this;
}

AM_Exception::~AM_Exception() = default;

const char* AM_Exception::what() const noexcept
{
    return message.c_str();
}
