#include "TestSupport.h"

#include <fstream>
#include <iterator>

namespace vardel::test {

std::filesystem::path SharedDir() { return VARDEL_SHARED_DIR; }

void WriteText(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace vardel::test
