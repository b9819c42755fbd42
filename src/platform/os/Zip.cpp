#include "platform/os/Zip.h"

#include "platform/os/Error.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <zip.h>

namespace vardel::os {

namespace fs = std::filesystem;

namespace {

struct TZipDiscard {
    void operator()(zip_t* archive) const { ::zip_discard(archive); }
};
using TZipHandle = std::unique_ptr<zip_t, TZipDiscard>;

std::vector<fs::path> FilesBelow(const fs::path& folder, const std::set<fs::path>& skip)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        if (skip.count(fs::weakly_canonical(entry.path()))) continue;
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

[[noreturn]] void Fail(const fs::path& archive, const std::string& why)
{
    throw TError("Ошибка создания архива \"" + archive.string() + "\": " + why);
}

} // namespace

void ZipFolder(const fs::path& folder, const fs::path& archive, const std::set<fs::path>& skip)
{
    std::set<fs::path> left;
    for (const auto& path : skip) left.insert(fs::weakly_canonical(path));
    left.insert(fs::weakly_canonical(archive));

    std::vector<fs::path> files;
    try {
        files = FilesBelow(folder, left);
    } catch (const fs::filesystem_error& e) {
        Fail(archive, SystemErrorText(e.code().value()));
    }

    if (files.empty()) Fail(archive, "в папке нет файлов");

    // libzip writes the archive to a temporary file beside it and renames it at close.
    int error = 0;
    TZipHandle zip(::zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) {
        zip_error_t details;
        ::zip_error_init_with_code(&details, error);
        std::string text = ::zip_error_strerror(&details);
        ::zip_error_fini(&details);
        Fail(archive, text);
    }
    for (const auto& file : files) {
        const std::string name = file.lexically_relative(folder).generic_string();
        zip_source_t* source = ::zip_source_file(zip.get(), file.c_str(), 0, 0);
        if (source == nullptr) Fail(archive, ::zip_strerror(zip.get()));
        const zip_int64_t index =
            ::zip_file_add(zip.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            ::zip_source_free(source);
            Fail(archive, ::zip_strerror(zip.get()));
        }
        if (::zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            Fail(archive, ::zip_strerror(zip.get()));
    }
    if (::zip_close(zip.get()) != 0) {
        std::string text = ::zip_strerror(zip.get());
        std::error_code ec;
        fs::remove(archive, ec);
        Fail(archive, text);
    }
    zip.release();   // closed: nothing left to discard

}

} // namespace vardel::os
