// Random bytes as messages from the bus: the length read from the header, the header
// fields and a body of any signature must end, stay inside their bytes and, once read,
// write back to a message that reads the same.
#include "platform/linux/AM_DBus.h"
#include "platform/linux/AM_FileChooserPortal.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::size_t length = AM_DBus::messageLength(data, size, error);
    if (length == 0 || length > size) return 0;
    AM_DBus::Message m;
    if (!AM_DBus::decode(data, length, m, error)) return 0;
    if (m.type == AM_DBus::MessageType::Signal) answerOfResponse(m);
    if (m.bigEndian) return 0;
    // Our writer, given what was read, makes a message that reads back the same.
    const std::vector<std::uint8_t> again = AM_DBus::encode(m);
    AM_DBus::Message back;
    if (!AM_DBus::decode(again.data(), again.size(), back, error)) std::abort();
    if (back.path != m.path || back.member != m.member || back.signature != m.signature || back.body != m.body)
        std::abort();
    return 0;
}
