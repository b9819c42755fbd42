/*
 * Checks codes against the enumerations in the schema's code-list files, reading each schema
 * folder once and keeping it for the life of the process. ReadCodeLists scans a folder's d*.xsd
 * files into a map from simple-type name to its enumeration values. Files that fail to load are
 * skipped, and types of the same name in different files merge into one set. InCodeList fills the
 * cache lazily and answers membership. CheckCode wraps it and fails the plan on a miss.
 */
#include "tpxml/u_xml_codelists.h"

#include "platform/xml/Document.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace vardel::tpxml {

namespace {

using TCodeLists = std::map<std::string, std::set<std::string>>;

// The enumerated simple types of every code-list file (d*.xsd) of `folder`.
TCodeLists ReadCodeLists(const fs::path& folder)
{
    TCodeLists lists;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] != 'd' || entry.path().extension() != ".xsd") continue;
        xml::TDocument doc;
        if (!doc.Load(entry.path())) continue;
        for (const auto& type : doc.SelectNodes("//*[local-name()='simpleType'][@name]")) {
            auto& codes = lists[type.Attribute("name").value_or("")];
            for (const auto& item : type.SelectNodes(".//*[local-name()='enumeration']"))
                codes.insert(item.Attribute("value").value_or(""));
        }
    }
    return lists;
}

} // namespace

bool InCodeList(const std::string& appPath, const std::string& list, const std::string& value)
{
    static std::mutex guard;
    static std::map<std::string, TCodeLists> byFolder;
    const fs::path schema = fs::path(appPath) / kTPSchema;
    const std::string folder = schema.parent_path().string();
    // The mutex covers both the lookup and the first read of a folder, so two threads never read
    // the same folder at once.
    std::lock_guard lock(guard);
    auto found = byFolder.find(folder);
    if (found == byFolder.end()) found = byFolder.emplace(folder, ReadCodeLists(folder)).first;
    const auto codes = found->second.find(list);
    // A type with no enumerations gives an empty set, which admits any value just as an unknown
    // list does.
    if (codes == found->second.end() || codes->second.empty()) return true;
    return codes->second.count(value) > 0;
}

bool CheckCode(TTPExport& ex, const std::string& list, const std::string& value, const std::string& what)
{
    if (InCodeList(ex.AppPath(), list, value)) return true;
    ex.Fail("Значение \"" + value + "\" (" + what + ") отсутствует в классификаторе " + list + ".");
    return false;
}

} // namespace vardel::tpxml
