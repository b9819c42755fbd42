#include "platform/os/Base64.h"

#include <openssl/evp.h>

#include <cctype>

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

std::optional<std::string> Base64Decode(std::string_view text)
{
    // line breaks and blanks, as documents wrap their data, are no part of it
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    std::string out(clean.size() / 4 * 3, '\0');
    constexpr size_t kChunk = 4 * (1 << 20);
    size_t written = 0;
    for (size_t offset = 0; offset < clean.size(); offset += kChunk) {
        const size_t length = std::min(kChunk, clean.size() - offset);
        const int decoded = ::EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                              reinterpret_cast<const unsigned char*>(clean.data() + offset),
                                              static_cast<int>(length));
        if (decoded < 0) return std::nullopt;
        written += static_cast<size_t>(decoded);
    }
    // the block decoder counts the padding as bytes of zeros
    const size_t padding = clean.ends_with("==") ? 2 : clean.ends_with('=') ? 1 : 0;
    out.resize(written - padding);
    return out;
}

} // namespace vardel::os
