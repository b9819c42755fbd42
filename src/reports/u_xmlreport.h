#pragma once

#include "common/u_comxml.h"
#include "platform/xml/Node.h"

#include <string>
#include <vector>

namespace vardel {

// The printed documents' templates and the assembled document: WordprocessingML 2003 documents filled in
// memory. A template's placeholders are `w:t` elements whose whole text is the placeholder's name
// ("%cad_fio"); a table's last row is the row cloned per record. Texts are written as text: an "&" or a
// "<" of the data stays what it is.
class TXmlReport : public TXml {
public:
    // Create: opens `fn` (a missing or broken file gives an empty document); `noBody` is set when the
    // document has no /w:wordDocument/w:body, which cancels the rest of a build.
    TXmlReport(const std::string& fn, bool& noBody);

    // The document's w:body; null when it has none.
    xml::TNode Body;
    // Finds Body again; true when there is none.
    bool GetBody();

    // Appends a copy of every child of `node`, in order, to the end of Body.
    void Assign(xml::TNode node);
    // Sets the attributes `names` to `values` (pairs by position) on `node`.
    static void AddAttr(xml::TNode node, const std::vector<std::string>& names, const std::vector<std::string>& values);
    // A new w:fldSimple, not yet in the document, with the instruction " <name> \* MERGEFORMAT " and the
    // shown text `defaultText` until the word processor updates fields.
    xml::TNode AddField(const std::string& name, const std::string& defaultText);

    // Every w:t below `root` whose whole text is `par` (with `firstOnly`, only the first in document
    // order) gets `value`, or `defValue` when `value` is empty.
    void InsertXMLParam(xml::TNode root, const std::string& par, const std::string& value, const std::string& defValue,
                        bool firstOnly = false);
    // Inserts into `tab` before `trPos` a copy of `trClone` whose n-th w:t holds the n-th value ("-" for an
    // empty one; w:t beyond the values keep the template's text) and answers it.
    xml::TNode InsertRow(xml::TNode tab, xml::TNode trPos, xml::TNode trClone, const std::vector<std::string>& values);
    // Marks the first w:t below `src` with the bookmark `name` (its own id in this document).
    void InsertBookmark(xml::TNode src, const std::string& name);
    // Appends to `pic` (a w:p) the picture file `fileName` embedded in Base64, shown `width` × `height`
    // centimetres; with `picInfo` the picture shape type goes with it.
    void InsertXMLPicture(xml::TNode pic, const std::string& fileName, double width, double height, bool picInfo);
    // Chooses the paper for a picture of `psWidth` × `psHeight` centimetres (A4 or A3, portrait or
    // landscape, or the picture's own size with margins) and writes it into every section; `pgW` receives
    // the page width in twips.
    void SetPage(double psWidth, double psHeight, int& pgW);

    // Before saving: the last paragraph's section properties become the body's own, and the paragraph
    // goes, so that no empty page follows the last section.
    void Finish();

private:
    int bookmarks_ = 0;   // the ids given so far
};

// One table of a template: its template row (the last w:tr below it) and the header row before it. A
// table that only served as a pattern (IsTemplate) leaves the document when the object goes.
class TXmlTable {
public:
    explicit TXmlTable(xml::TNode item);
    ~TXmlTable();
    TXmlTable(const TXmlTable&) = delete;
    TXmlTable& operator=(const TXmlTable&) = delete;

    xml::TNode root;
    xml::TNode tr;   // null when the table has no row
    xml::TNode th;   // null when it has fewer than two
    bool IsTemplate = false;
};

// The paper of a page that holds a picture, in twips (567 to the centimetre).
struct TPageSize {
    int Width = 0, Height = 0;
    bool Landscape = false;
};
TPageSize PageForPicture(double widthCm, double heightCm);

} // namespace vardel
