/*
 * Wraps one DOM document together with the node list selected last, escapes carriage returns for
 * XML text, and checks a file against a schema to build a report for the user. SelectNodes
 * replaces the current list and NodeAttribute indexes into it, so an attribute read refers to
 * whatever was selected last. In validation, SchemaErrors gathers parse and schema messages,
 * ValidationReport keeps five of them reflowed to 80-character lines and caps the text at 4000
 * characters, and ValidateXml shows either that report or a TError's text in a message box. The
 * constructor catches its own failures, which can leave an object without a document that
 * SelectNodes then rejects.
 */
#include "common/u_comxml.h"

#include "common/u_messages.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/xml/Schema.h"

#include <algorithm>
#include <filesystem>

namespace vardel {

namespace {

// The heading text in ValidationReport names this count literally, so the two change together.
constexpr size_t kReportedErrors = 5;
// Counted in UTF-8 characters, not bytes, by ReflowReason.
constexpr int kReasonLineLength = 80;
// Measured with os::CharCount and enforced by FirstChars, both in characters.
constexpr size_t kReportLength = 4000;

// Bytes of the UTF-8 character starting with `lead` (1 for a stray continuation byte).
size_t CharLength(unsigned char lead)
{
    // A Cyrillic lead byte such as 0xD0 gives 2; a continuation byte 0x80..0xBF falls through to
    // 1, so a scan always advances.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The first `count` characters of UTF-8 text.
std::string FirstChars(const std::string& text, size_t count)
{
    size_t at = 0;
    // A sequence cut short at the end can push `at` past the size, hence the clamp below; for "Да"
    // (4 bytes) and count 1, `at` ends at 2 and "Д" is returned.
    for (size_t n = 0; at < text.size() && n < count; ++n)
        at += CharLength(static_cast<unsigned char>(text[at]));
    return text.substr(0, std::min(at, text.size()));
}

} // namespace

TXml::TXml(const std::string& fn)
{
    // Any std::exception from creating or loading resets xmlRoot and is shown, while the object
    // still comes into being.
    try {
        xmlRoot = std::make_unique<xml::TDocument>();
        // The error_code overload makes an unreadable or missing path simply false, so loading is
        // skipped instead of throwing.
        std::error_code ec;
        if (!fn.empty() && std::filesystem::is_regular_file(fn, ec))
            xmlRoot->Load(fn);
        // Starting from the document node lets NodeAttribute(0, ...) read the root before any
        // selection.
        xmlCurrentNode = {xmlRoot->Node()};
    } catch (const std::exception& e) {
        xmlRoot.reset();
        ShowError(e.what());
    }
}

TXml::~TXml() = default;

int TXml::SelectNodes(const std::string& xpath)
{
    if (!xmlRoot)
        throw TError("Документ XML не создан.");
    // If the selection throws, the assignment never happens and the previous list stays current.
    xmlCurrentNode = xmlRoot->SelectNodes(xpath);
    return static_cast<int>(xmlCurrentNode.size());
}

std::string TXml::NodeAttribute(int index, const std::string& name) const
{
    // The negative test comes first because casting -1 to size_t would pass the upper bound check.
    if (index < 0 || static_cast<size_t>(index) >= xmlCurrentNode.size())
        throw TError("Индекс узла вне допустимого диапазона: " + std::to_string(index) + " (выбрано узлов: " +
                     std::to_string(xmlCurrentNode.size()) + ").");
    // A missing attribute and an empty one both give "".
    return xmlCurrentNode[static_cast<size_t>(index)].Attribute(name).value_or(std::string());
}

std::string TXml::StrToXml(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Only CR is escaped; LF passes unchanged, so "a\r\nb" becomes a, backslash, n, LF, b.
        if (c == '\r')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string TXml::XmlToStr(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the end, or one not followed by 'n', is copied as is; text that
        // already held backslash-n comes back as CR.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\r';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> SchemaErrors(const std::string& xmlFile, const std::string& xsdFile, const std::string& ns)
{
    std::shared_ptr<const xml::TSchema> schema = xml::CompiledSchema(xsdFile);
    // The namespace is compared only when the caller names one.
    if (!ns.empty() && schema->TargetNamespace() != ns)
        throw TError("Пространство имен схемы \"" + xsdFile + "\" (\"" + schema->TargetNamespace() +
                     "\") не совпадает с ожидаемым \"" + ns + "\".");

    xml::TDocument document;
    xml::TXmlErrors errors;
    std::error_code ec;
    // A missing file becomes a reported reason rather than an exception, and validation runs only
    // when Load succeeded, its parse errors already being in `errors`.
    if (!std::filesystem::is_regular_file(xmlFile, ec))
        errors.push_back({0, "Файл не найден."});
    else if (document.Load(xmlFile, &errors)) {
        xml::TXmlErrors invalid = schema->Validate(document);
        errors.insert(errors.end(), invalid.begin(), invalid.end());
    }

    std::vector<std::string> reasons;
    reasons.reserve(errors.size());
    for (const xml::TXmlError& error : errors)
        reasons.push_back(error.Message);
    return reasons;
}

std::string ReflowReason(std::string_view reason)
{
    std::string out;
    // The extra room is for the "\r\n" pairs, estimated from bytes.
    out.reserve(reason.size() + reason.size() / kReasonLineLength * 2);
    int counter = 1;
    for (size_t i = 0; i < reason.size();) {
        // The clamp keeps `i` from passing the end when the last sequence is truncated.
        const size_t length = std::min(CharLength(static_cast<unsigned char>(reason[i])), reason.size() - i);
        const bool carriageReturn = reason[i] == '\r';
        out.append(reason.substr(i, length));
        i += length;
        // After appending the 80th character counter is 80, so "\r\n" follows every 80th character
        // of a line; a CR restarts the count, an LF counts as an ordinary character.
        if (carriageReturn) {
            counter = 1;
        } else if (counter >= kReasonLineLength) {
            out += "\r\n";
            counter = 1;
        } else {
            ++counter;
        }
    }
    return out;
}

std::string ValidationReport(const std::vector<std::string>& reasons)
{
    std::string report;
    size_t count = reasons.size();
    if (count > kReportedErrors) {
        report = "Первые 5 ошибок.\r\n\r\n";
        count = kReportedErrors;
    }
    for (size_t i = 0; i < count; ++i) {
        report += ReflowReason(reasons[i]) + "\r\n\r\n";
        // Stopping early avoids reflowing reasons that would be cut anyway; FirstChars then trims
        // to exactly 4000 characters, possibly inside a reason.
        if (os::CharCount(report) > kReportLength)
            break;
    }
    return FirstChars(report, kReportLength);
}

bool ValidateXml(ui::TWindowHandle owner, const std::string& xmlFile, const std::string& xsdFile, const std::string& ns)
{
    std::string report;
    try {
        // Only TError is caught here; other exceptions from validation reach the caller.
        const std::vector<std::string> reasons = SchemaErrors(xmlFile, xsdFile, ns);
        if (reasons.empty())
            return true;
        report = ValidationReport(reasons);
    } catch (const TError& e) {
        report = e.what();
    }
    ShowMessage(owner, "Ошибка XML-файла:\r\n" + xmlFile + "\r\n\r\n" + report, kCaptionError);
    return false;
}

} // namespace vardel
