#pragma once

#include "platform/mapengine/Table.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardel::mapengine {

// Reads a native table (.tab with its .dat/.map/.id) or a MIF file through GDAL: columns,
// rows with RowIDs 1..n, the coordinate-system clause with its Bounds, metadata keys.
// Finishes first a commit of the table that a crash interrupted.
std::shared_ptr<TTable> ReadTable(const std::filesystem::path& file, const std::string& name);

// Reads a drawing exchange file (DXF) through GDAL: its entities as rows, their coordinates taken as
// in `crs` (a drawing names no system). A closed polyline is a region, a hatch with several loops a
// region with holes.
std::shared_ptr<TTable> ReadDrawing(const std::filesystem::path& file, const std::string& name,
                                    const std::shared_ptr<const TCoordSys>& crs);

// Writes the rows of `table` that are not deleted as a native table at `file`, in the system
// `crs` (null: not mappable), with the table's metadata keys. The files are written beside
// the target under temporary names and renamed into place under a small journal, so that an
// interrupted commit leaves either the previous table or the new one, never a mixture.
// A durable write (Commit Table of the user's tables) also flushes the files and their folder to
// the disk before and after the renaming; a scratch write (the result of Import, read back at once
// and mostly dropped soon after) keeps the same order of renames without waiting for the disk.
enum TWriteMode { wmDurable, wmScratch };
// The metadata keys of `table` as the .tab text keeps them ("begin_metadata" ... "end_metadata"), or ""
// when it has none.
std::string MetadataBlock(const TTable& table);

void WriteTable(const TTable& table, const std::filesystem::path& file, const std::shared_ptr<const TCoordSys>& crs,
                TWriteMode mode = wmDurable);

// One table of a common commit: the rows of `Table` written as the native table `File` in `Crs`.
struct TTableWrite {
    const TTable* Table = nullptr;
    std::filesystem::path File;
    std::shared_ptr<const TCoordSys> Crs;
};

// Writes several tables as one durable commit: every table is written beside its files first, then
// one journal names them all, and only then are they renamed into place. An interruption before the
// journal leaves every previous table, after it every new one: opening any of them finishes the
// others too (each points to the common journal until the commit is done).
void WriteTables(const std::vector<TTableWrite>& tables);

// Removes the files of a native table.
void RemoveTableFiles(const std::filesystem::path& file);
bool TableFilesExist(const std::filesystem::path& file);

// Completes or discards what an interrupted commit of `file` left behind.
void RecoverCommit(const std::filesystem::path& file);

// Test seam: called at the named stages of a commit ("written" for each table, "journaled" once,
// "renamed" for each table).
void SetCommitObserver(std::function<void(const std::string& stage)> observer);

} // namespace vardel::mapengine
