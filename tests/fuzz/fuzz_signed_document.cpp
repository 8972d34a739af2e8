// Random text as a signature file: the Base64 decoder must stay inside its input, and
// whatever it accepts must be the canonical padded encoding of the bytes it produced.
#include "platform/AM_SignedRequest.h"

#include <sodium.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = AM::Web::decodeBase64(text);
    if (!decoded) return 0;
    std::string encoded(sodium_base64_encoded_len(decoded->size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(decoded->data()),
                      decoded->size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1);
    if (encoded != text) std::abort();
    return 0;
}
