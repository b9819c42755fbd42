#include "platform/os/TempFolder.h"

#include "platform/os/Error.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vardel::os {

std::filesystem::path SystemTempDir()
{
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : path;
}

TTempFolder::TTempFolder(const char* prefix)
{
    std::string pattern = (SystemTempDir() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw TError("Не удалось создать временную папку в " + SystemTempDir().string() + ": " +
                     SystemErrorText(errno));
    path_ = pattern;
}

TTempFolder::~TTempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace vardel::os
