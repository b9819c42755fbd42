#include "platform/os/Base64.h"

#include <openssl/evp.h>

namespace vardel::os {

std::string Base64Encode(std::string_view bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock takes an int length: feed it in chunks that are a multiple of 3 bytes.
    constexpr size_t kChunk = 3 * (1 << 20);
    size_t written = 0;
    for (size_t offset = 0; offset < bytes.size(); offset += kChunk) {
        const size_t length = std::min(kChunk, bytes.size() - offset);
        written += static_cast<size_t>(::EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(out.data() + written),
            reinterpret_cast<const unsigned char*>(bytes.data() + offset), static_cast<int>(length)));
    }
    out.resize(written);
    return out;
}

} // namespace vardel::os
