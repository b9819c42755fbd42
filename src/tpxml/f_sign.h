#pragma once

#include "mapinfo/DialogFrame.h"
#include "platform/sign/CertStore.h"
#include "platform/ui/Grid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardel {

// A file of the signing list: signed while its signature file exists.
struct TSignEntry {
    std::string Path;
    bool Signed = false;
};

// The signing window "Подпись файлов": a list of files that are signed (or co-signed) with a
// certificate the user chooses from the store, each result checked.
class TfmSign : public TDialogWindow {
public:
    TfmSign();

    const std::vector<TSignEntry>& Entries() const { return entries_; }
    // Colour of an entry in the list (0xRRGGBB): navy when signed, else the text colour; the hint
    // of an entry is its full path.
    std::uint32_t EntryColor(std::size_t index) const;
    std::string EntryHint(std::size_t index) const { return entries_.at(index).Path; }

    void AddFile(const std::string& path);
    void DeleteSelected();
    void ClearList();
    void SignAll();
    // Whether the last signing signed and checked every file of the list.
    bool AllSigned() const { return allSigned_; }

private:
    class TListSource : public ui::IGridSource {
    public:
        explicit TListSource(TfmSign& owner) : owner_(owner) {}
        int RowCount() const override { return static_cast<int>(owner_.entries_.size()); }
        int CurrentRow() const override { return owner_.entries_.empty() ? -1 : current_; }
        void MoveTo(int row) override { current_ = row; }
        std::string Cell(int row, std::string_view field) const override;
        int current_ = 0;

    private:
        TfmSign& owner_;
    };

    void UpdateButtons();
    std::optional<sign::TStoreEntry> ChooseCertificate(const std::filesystem::path& store);

    std::vector<TSignEntry> entries_;
    bool allSigned_ = false;
    TListSource source_ {*this};
    ui::TGrid& list_;
    ui::TProgressBar& progress_;
};

// Picks one certificate of `entries` in the window "Выбор сертификата"; nullopt when cancelled.
std::optional<std::size_t> ChooseCertificateWindow(ui::TWindowHandle owner,
                                                   const std::vector<sign::TStoreEntry>& entries);

// Shows the signing window modally, its list filled with `files`. Answers whether the last signing
// in it signed and checked every file.
bool RunSignDialog(ui::TWindowHandle parent, const std::string& appPath, const std::vector<std::string>& files = {});

} // namespace vardel
