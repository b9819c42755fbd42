/*
 * Builds zip archives with libzip, either from the files of a folder or from byte buffers. Both
 * paths share the same steps: OpenArchive, one Add per file, then CloseArchive. libzip writes
 * nothing until zip_close. An exception before that lets TZipHandle call zip_discard, which drops
 * the pending archive. Every failure ends in Fail, which throws TError naming the archive.
 */
#include "platform/os/Zip.h"

#include "platform/os/Error.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <zip.h>

namespace vardel::os {

namespace fs = std::filesystem;

namespace {

// zip_discard frees the handle without writing, which is what an early exit needs.
struct TZipDiscard {
    void operator()(zip_t* archive) const { ::zip_discard(archive); }
};
using TZipHandle = std::unique_ptr<zip_t, TZipDiscard>;

std::vector<fs::path> FilesBelow(const fs::path& folder, const std::set<fs::path>& skip)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // is_regular_file follows links, so links to files are rejected separately. The iterator
        // itself does not descend into linked folders.
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        // Paths are compared in weakly canonical form, so "a/./b" and "a/b" match. Folders that
        // are not there yet still canonicalise.
        if (skip.count(fs::weakly_canonical(entry.path()))) continue;
        files.push_back(entry.path());
    }
    // Sorting fixes the order of entries in the archive, independent of the directory listing.
    std::sort(files.begin(), files.end());
    return files;
}

[[noreturn]] void Fail(const fs::path& archive, const std::string& why)
{
    throw TError("Ошибка создания архива \"" + archive.string() + "\": " + why);
}

// A new archive; libzip writes it to a temporary file beside `archive` and renames it at close.
TZipHandle OpenArchive(const fs::path& archive)
{
    int error = 0;
    // ZIP_TRUNCATE starts empty even when a file of that name exists. That file stays untouched
    // until close.
    TZipHandle zip(::zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) {
        zip_error_t details;
        ::zip_error_init_with_code(&details, error);
        std::string text = ::zip_error_strerror(&details);
        ::zip_error_fini(&details);
        Fail(archive, text);
    }
    return zip;
}

// Adds `source` (null when libzip could not make it) under `name` with the compression `method`.
void Add(zip_t* zip, const fs::path& archive, const std::string& name, zip_source_t* source, zip_int32_t method)
{
    // A null source is reported with the archive's last error, which libzip set while creating it.
    if (source == nullptr) Fail(archive, ::zip_strerror(zip));
    // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing on it.
    const zip_int64_t index = ::zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // On failure the source still belongs to the caller and is freed here. On success the archive
    // owns it.
    if (index < 0) {
        ::zip_source_free(source);
        Fail(archive, ::zip_strerror(zip));
    }
    // The entry gets compression level 0, libzip's default for the method.
    if (::zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0) != 0)
        Fail(archive, ::zip_strerror(zip));
}

void CloseArchive(TZipHandle zip, const fs::path& archive)
{
    if (::zip_close(zip.get()) != 0) {
        // The text is read before anything else, because after a failed close the handle is still
        // open and holds the error.
        std::string text = ::zip_strerror(zip.get());
        std::error_code ec;
        fs::remove(archive, ec);
        Fail(archive, text);
    }
    // A successful zip_close also frees the handle, so it must not be discarded again.
    zip.release();   // closed: nothing left to discard
}

} // namespace

void ZipFolder(const fs::path& folder, const fs::path& archive, const std::set<fs::path>& skip)
{
    std::set<fs::path> left;
    for (const auto& path : skip) left.insert(fs::weakly_canonical(path));
    // The archive is left out, so a run that writes it inside folder never packs an older copy of
    // itself.
    left.insert(fs::weakly_canonical(archive));

    std::vector<fs::path> files;
    try {
        files = FilesBelow(folder, left);
    } catch (const fs::filesystem_error& e) {
        // recursive_directory_iterator throws on an unreadable folder, and that is turned into the
        // same TError as every other failure.
        Fail(archive, SystemErrorText(e.code().value()));
    }

    if (files.empty()) Fail(archive, "в папке нет файлов");

    TZipHandle zip = OpenArchive(archive);
    for (const auto& file : files) {
        const std::string name = file.lexically_relative(folder).generic_string();
        Add(zip.get(), archive, name, ::zip_source_file(zip.get(), file.c_str(), 0, 0), ZIP_CM_DEFLATE);
    }
    CloseArchive(std::move(zip), archive);
}

void ZipEntries(const std::vector<TZipEntry>& entries, const fs::path& archive)
{
    // An empty list is refused before the archive is opened, so no file is created.
    if (entries.empty()) Fail(archive, "нет файлов");
    TZipHandle zip = OpenArchive(archive);
    for (const auto& entry : entries) {
        // the bytes stay with the caller until the archive is closed below
        Add(zip.get(), archive, entry.Name, ::zip_source_buffer(zip.get(), entry.Bytes.data(), entry.Bytes.size(), 0),
            entry.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
    }
    CloseArchive(std::move(zip), archive);
}

} // namespace vardel::os
