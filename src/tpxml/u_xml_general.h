#pragma once

#include "tpxml/u_tpexport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vardel::tpxml {

// The content of the root element TP: one element per object type of the plan (or the unified
// complex), each with its package, general works, input data, conclusion, schemes and appendix.
void WriteTopLevel(TTPExport& ex, xml::TNode root);

// GeneralCadastralWorks: the date, the contractor with the agreement, the reason, the customers.
void WriteGeneralWorks(TTPExport& ex, xml::TNode parent);

// InputData under `parent` (documents, and unless `typeElement` is Flat or CarParkingSpace the
// geodetic bases and means of survey). Answers the Appendix element built on the way, detached
// (null when no document is an appendix); the caller attaches it.
xml::TNode WriteInputData(TTPExport& ex, xml::TNode parent, const std::string& typeElement);

// Conclusion, when the engineer's conclusion has text.
void WriteConclusion(TTPExport& ex, xml::TNode parent);

// The three scheme sections of one type element (or one included object) allowed under
// `typeElement`, numbered from AppliedFileIdx, which then holds the largest number used. Each is
// the file of the first row of its table (SchemeGeodesicPlotting, SchemeDisposition; the PDF rows
// of DiagramContour) that has one, as PDF: a JPEG or PNG picture is converted to a PDF page, which
// the closing report tells; a file of any other kind is refused.
void WriteSchemes(TTPExport& ex, xml::TNode parent, const std::string& typeElement);

// The fields of a document row (Documents joined with its use in the plan where there is one).
struct TDocumentRow {
    std::int64_t ID = 0;
    std::string Code;
    std::string Name;
    std::string Series;
    std::string Number;
    std::optional<std::chrono::year_month_day> Date;
    std::string IssueOrgan;
    std::string Desc;
    std::string FileType;   // AppliedFile_Type
    std::string FileName;   // AppliedFile_Name
    // Cartographic data of an input document; used when Scale is not empty.
    std::string Scale;
    std::optional<std::chrono::year_month_day> DateCreate;
    std::optional<std::chrono::year_month_day> DateUpdate;
};

// Reads the Documents row `id`; nullopt when there is none.
std::optional<TDocumentRow> ReadDocument(TTPExport& ex, std::int64_t id);

// The document element `name` for `doc`; with `withFile` its image (and stored signature) is
// written into the package and referenced. Answers the file name written ("" when none).
std::string WriteDocumentElement(TTPExport& ex, xml::TNode parent, const std::string& name, const TDocumentRow& doc,
                                 bool withFile);

// The document element `name` for the Documents row `id`, without image; nothing when there is
// no such row.
void WriteDocumentByKey(TTPExport& ex, xml::TNode parent, const std::string& name, std::int64_t id);

} // namespace vardel::tpxml
