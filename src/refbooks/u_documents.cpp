/*
 * Finds, deletes and copies rows of the Documents table together with the rows that refer to them
 * through kDocumentLinks. DocumentReferences is the shared step: it queries each link whose table
 * and column exist in the given database, and names each referring row by that link's SQL
 * expression. Deletion uses it to refuse on a blocking link or to clear the other links, all in
 * one transaction. Copying writes through a dataset of the target table, so only the columns that
 * table has are filled. Stock entries of the reference database are copied into a project, or
 * deleted along with their document once nothing else refers to it.
 */
#include "refbooks/u_documents.h"

#include "common/u_messages.h"
#include "common/u_rowtexts.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>

namespace vardel::refbooks {

namespace {

bool HasColumn(db::TDatabase& db, const char* table, const char* column)
{
    // A table that `db` lacks, or one that has no such column, adds no references instead of
    // making the query fail.
    if (!db.TableExists(table)) return false;
    const auto columns = db.TableColumns(table);
    // Column names are compared without regard to case.
    return std::any_of(columns.begin(), columns.end(),
                       [column](const db::TColumnInfo& info) { return os::SameText(info.Name, column); });
}

std::string ReferenceLines(const std::vector<TDocumentReference>& references)
{
    std::string lines;
    // Each reference becomes an indented line ending in CR LF, e.g. "  адрес № 7\r\n".
    for (const auto& reference : references) lines += "  " + reference.Text + "\r\n";
    return lines;
}

bool AnyBlocks(const std::vector<TDocumentReference>& references)
{
    // Link always points to an entry of kDocumentLinks, since DocumentReferences sets it from that
    // array.
    return std::any_of(references.begin(), references.end(),
                       [](const TDocumentReference& reference) { return reference.Link->Blocks; });
}

std::string RefusalText(const std::vector<TDocumentReference>& references)
{
    return "Документ нельзя удалить: на него ссылаются\r\n" + ReferenceLines(references) +
           "Сначала удалите его из списка исходных документов.";
}

} // namespace

std::vector<TDocumentReference> DocumentReferences(db::TDatabase& db, std::int64_t documentId)
{
    std::vector<TDocumentReference> references;
    for (const TDocumentLink& link : kDocumentLinks) {
        if (!HasColumn(db, link.Table, link.Column)) continue;
        // Table, column and naming come from the constant list and are pasted into the SQL; only
        // the document key is a parameter.
        const std::string sql = std::string("Select ID, ") + link.Naming + " From " + link.Table + " Where " +
                                link.Column + " = :ID Order By ID";
        // References come in the order of kDocumentLinks, and by row ID within each link.
        for (db::TDataset q(db, sql, {{"ID", db::TValue(documentId)}}); !q.Eof(); q.Next())
            references.push_back({&link, q.Field(0).AsInteger(), q.Field(1).AsString()});
    }
    return references;
}

void DeleteDocument(db::TDatabase& db, std::int64_t documentId)
{
    // The references are read within the same transaction as the updates and the delete, and
    // Commit is reached only after all of them have run.
    db::TTransaction transaction(db);
    const auto references = DocumentReferences(db, documentId);
    // A single blocking reference refuses the whole deletion before any update is made.
    if (AnyBlocks(references)) throw TError(RefusalText(references));
    // Each non-blocking reference has its link column set to Null, by row ID, before the document
    // row is deleted.
    for (const auto& reference : references)
        db.Execute(std::string("Update ") + reference.Link->Table + " Set " + reference.Link->Column +
                       " = Null Where ID = :ID",
                   {{"ID", db::TValue(reference.RowId)}});
    db.Execute("Delete From Documents Where ID=:ID", {{"ID", db::TValue(documentId)}});
    transaction.Commit();
}

bool DeleteDocumentAsked(ui::TWindowHandle owner, db::TDatabase& db, std::int64_t documentId)
{
    // References are read here for the question, and DeleteDocument reads them again inside its
    // transaction before acting.
    const auto references = DocumentReferences(db, documentId);
    if (AnyBlocks(references)) {
        ShowMessage(owner, RefusalText(references), kCaptionWarning);
        return false;
    }
    // A document that nothing refers to is deleted without a question.
    if (!references.empty() && ShowMessage(owner,
                                           "На документ ссылаются:\r\n" + ReferenceLines(references) +
                                               "Удалить документ? Ссылки на него будут очищены.",
                                           kCaptionWarning, ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
        return false;
    DeleteDocument(db, documentId);
    return true;
}

std::optional<std::int64_t> CopyDocument(db::TDatabase& from, db::TDatabase& to, std::int64_t documentId)
{
    db::TDataset source(from, "Select * From Documents Where ID=:ID", {{"ID", db::TValue(documentId)}});
    if (source.IsEmpty()) return std::nullopt;
    // The new row is made through a dataset of the table, so that only columns the target has are
    // written, each by its own name.
    db::TDataset target(to, "Select * From Documents Where ID=:ID", {{"ID", db::TValue()}});
    // The target query is opened with a Null ID so that it holds no row; it serves only to insert
    // one with the target's own columns.
    target.Insert();
    // The loop starts at field 1, and a target field at index 0 is never written either;
    // Insert_Date and fields the target lacks or cannot modify are skipped.
    for (int i = 1; i < source.FieldCount(); ++i) {
        const db::TField& field = source.Field(i);
        if (os::SameText(field.Name(), "Insert_Date")) continue;
        db::TField* copy = target.FindField(field.Name());
        if (copy && copy->CanModify() && copy->Index() != 0) copy->SetValue(field.Value());
    }
    target.Post();
    return target.FieldByName("ID").AsInteger();
}

int CopyStockEntries(db::TDatabase& ref, db::TDatabase& prj, const std::vector<std::int64_t>& entryIds)
{
    // Only the project database is in the transaction; the reads from the reference database are
    // outside it.
    db::TTransaction transaction(prj);
    int copied = 0;
    for (const std::int64_t entryId : entryIds) {
        db::TDataset entry(ref,
                           "Select ID, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update "
                           "From Basic_Documents Where ID = :ID",
                           {{"ID", db::TValue(entryId)}});
        // An ID the reference database lacks is skipped and not counted.
        if (entry.IsEmpty()) continue;
        db::TValue documentKey;
        // An entry without a document, or one whose document row is gone, is copied with a Null
        // Document_ID.
        if (!entry.FieldByName("Document_ID").IsNull())
            if (const auto key = CopyDocument(ref, prj, entry.FieldByName("Document_ID").AsInteger()))
                documentKey = db::TValue(*key);
        // Nn is requested anew for each entry, after the previous entry's insert.
        const std::int64_t nn = NextNn(prj, "Basic_Documents");
        prj.ExecuteInsert("Insert Into Basic_Documents(IsAppendix, IsInputData, Document_ID, Scale, Date_Create, "
                          "Date_Update, Nn) Values(:IsAppendix, :IsInputData, :Document_ID, :Scale, :Date_Create, "
                          ":Date_Update, :Nn)",
                          {{"IsAppendix", entry.FieldByName("IsAppendix").Value()},
                           {"IsInputData", entry.FieldByName("IsInputData").Value()},
                           {"Document_ID", documentKey},
                           {"Scale", entry.FieldByName("Scale").Value()},
                           {"Date_Create", entry.FieldByName("Date_Create").Value()},
                           {"Date_Update", entry.FieldByName("Date_Update").Value()},
                           {"Nn", db::TValue(nn)}});
        // Counts only the entries actually inserted.
        ++copied;
    }
    transaction.Commit();
    return copied;
}

void DeleteStockEntry(db::TDatabase& ref, std::int64_t entryId)
{
    db::TTransaction transaction(ref);
    // The document key is read first, because the row holding it is deleted next.
    const db::TValue document =
        ref.Scalar("Select Document_ID From Basic_Documents Where ID = :ID", {{"ID", db::TValue(entryId)}});
    // Deleting the entry before the check keeps its own reference from counting against the
    // document.
    ref.Execute("Delete From Basic_Documents Where ID = :ID", {{"ID", db::TValue(entryId)}});
    // The entry's document goes with it unless another row still refers to it.
    if (!document.IsNull() && DocumentReferences(ref, document.AsInteger()).empty())
        ref.Execute("Delete From Documents Where ID=:ID", {{"ID", document}});
    transaction.Commit();
}

} // namespace vardel::refbooks
