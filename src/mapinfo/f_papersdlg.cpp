// The two small dialogs of the sheets window: paper format and numbering.
#include "mapinfo/f_papers.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "common/u_messages.h"
#include "common/u_windowkit.h"
#include "platform/db/Database.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListControls.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace vardel {

namespace {

constexpr double kMaxWidth = 52;
constexpr double kMaxHeight = 49;
constexpr const char* kOtherSize = "Другой";

// A number as the user types it: "." or "," before the decimals; nullopt for anything else.
std::optional<double> TypedNumber(const std::string& typed)
{
    // Commas become dots so that "12,5" and "12.5" both read as 12.5. Text that does not parse,
    // and infinities or NaN, give nullopt, so callers can treat them like empty input.
    std::string text = os::Trim(typed);
    for (char& c : text)
        if (c == ',') c = '.';
    const auto value = os::ParseNumber<double>(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Only surrounding blanks are trimmed. There is no comma handling, so "7" parses and "7.0" or
// "7,0" do not.
std::optional<int> ParseInteger(const std::string& typed) { return os::ParseNumber<int>(os::TrimView(typed)); }

std::string Shown(double value) { return FormatGeneral(value); }

class TfmPaperSettings : public ui::TForm {
public:
    // The reference database is opened before any control is built, because the scale list and the
    // size-name labels below both query it.
    TfmPaperSettings(const std::string& appPath, int kind, bool numberWanted, const TPaperFormat& format, int winScale)
        : ui::TForm("fmPaperSettings", "Формат листов"), kind_(kind), numberWanted_(numberWanted)
    {
        Resizable = false;
        ref_.Open(ConnectionString(appPath, kRefDatabase));
        Add<ui::TLabel>("lbNumber", "Номер листа");
        auto& number = Add<ui::TEdit>("edNumber");
        number.Enabled = kind == 2;
        // The number is filled in only when editing with a number wanted. Otherwise the field
        // stays empty, and bbOkClick never reads it.
        if (kind == 2 && numberWanted) number.SetText(std::to_string(format.Number));

        auto& first = Add<ui::TCheckBox>("cbFirst", "Размер первого листа");
        auto& panel = Add<ui::TPanel>("pnFirst");
        SizeFields(panel, "edFirstWidth", "edFirstHeight", "llFirstName", "sbFirstRef");
        Add<ui::TLabel>("lbSize", "Размер листа (см)");
        SizeFields(*this, "edWidth", "edHeight", "llName", "sbRef");
        // The first-sheet block (checkbox, panel and its reference button) is shown only when
        // laying sheets (kind 1).
        first.Visible = panel.Visible = kind == 1;
        Get<ui::TButton>("sbFirstRef").Visible = kind == 1;
        first.OnChange = [this] { UpdateFirst(); };

        Add<ui::TLabel>("lbScale", "Масштаб 1:");
        auto& scale = Add<ui::TComboBox>("cbScale", false);
        // Reference scales are shown as denominators, the value times 100 and rounded. A reference
        // 5 (metres per paper centimetre) appears as "500". bbOkClick divides by 100 to go back.
        for (const auto& row : QueryRows(ref_, "Select Значение From Масштабы Order By Значение"))
            if (const auto value = TypedNumber(row[0])) scale.AddItem(Shown(std::round(*value * 100)));
        scale.SetValueText(Shown(std::round(format.Scale * 100)));

        auto& ok = Add<ui::TButton>("bbOk", "OK");
        ok.Default = true;
        ok.OnClick = [this] { bbOkClick(); };
        Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel).Cancel = true;

        // quiet_ stops Clamp from clamping and querying names for each of the four initial texts.
        // The names are refreshed once afterwards by UpdateNames.
        quiet_ = true;
        Get<ui::TEdit>("edFirstWidth").SetText(Shown(format.FirstWidth));
        Get<ui::TEdit>("edFirstHeight").SetText(Shown(format.FirstHeight));
        Get<ui::TEdit>("edWidth").SetText(Shown(format.Width));
        Get<ui::TEdit>("edHeight").SetText(Shown(format.Height));
        quiet_ = false;
        // The checkbox starts checked only for kind 1 with a first size that differs from the
        // regular one. For 17x17 and 17x17 it starts unchecked and the first fields stay disabled.
        first.SetChecked(kind == 1 && (format.FirstWidth != format.Width || format.FirstHeight != format.Height));
        UpdateNames();
        UpdateFirst();
        // without the first sheet's size (kind 2) everything below it moves up by its block
        const int up = kind == 1 ? 0 : 80;
        // 305 is the kind 1 height. Kind 2 ends with 225, which is 305 minus the 80 taken off by
        // `up`.
        Bounds = {0, 0, 300, 305};
        PlaceControls(*this, {{"lbNumber", {8, 12, 100, 16}},
                              {"edNumber", {112, 8, 80, 21}},
                              {"cbFirst", {8, 44, 284, 17}},
                              {"pnFirst", {8, 66, 284, 50}},
                              {"edFirstWidth", {0, 4, 60, 21}},
                              {"edFirstHeight", {66, 4, 60, 21}},
                              {"llFirstName", {132, 8, 112, 16}},
                              {"sbFirstRef", {250, 4, 30, 21}},
                              {"lbSize", {8, 124 - up, 200, 16}},
                              {"edWidth", {8, 146 - up, 60, 21}},
                              {"edHeight", {74, 146 - up, 60, 21}},
                              {"llName", {140, 150 - up, 112, 16}},
                              {"sbRef", {258, 146 - up, 30, 21}},
                              {"lbScale", {8, 186 - up, 80, 16}},
                              {"cbScale", {92, 182 - up, 100, 21}},
                              {"bbOk", {124, 250 - up, 80, 25}},
                              {"bbCancel", {212, 250 - up, 80, 25}}});
        if (winScale != 100) ScaleBy(winScale);
        // The height is set after ScaleBy, with integer arithmetic. For winScale 150, kind 1 gives
        // 305*150/100 = 457 and kind 2 gives 337.
        Bounds.Height = winScale * (kind == 1 ? 305 : 225) / 100;
    }

    TPaperFormat Result;

private:
    void SizeFields(ui::TControl& parent, const char* width, const char* height, const char* name, const char* ref)
    {
        auto& w = parent.Add<ui::TEdit>(width);
        auto& h = parent.Add<ui::TEdit>(height);
        parent.Add<ui::TLabel>(name, kOtherSize);
        auto& pick = parent.Add<ui::TButton>(ref, "...");
        pick.Hint = "Выбрать из справочника";
        // The lambdas keep references to the two edits just created, so a pick or clamp always
        // acts on its own width/height pair.
        pick.OnClick = [this, &w, &h] { PickSize(w, h); };
        w.OnChange = [this, &w] { Clamp(w, kMaxWidth); };
        h.OnChange = [this, &h] { Clamp(h, kMaxHeight); };
    }

    // This only caps from above. A typed 60 in a width field becomes "52", while text that does
    // not parse is left as typed. The size names are refreshed after every change.
    void Clamp(ui::TEdit& edit, double most)
    {
        if (quiet_) return;
        if (const auto value = TypedNumber(edit.Text()); value && *value > most) edit.SetText(Shown(most));
        UpdateNames();
    }

    // A size of the reference book "Размеры_листов" fills the pair.
    void PickSize(ui::TEdit& width, ui::TEdit& height)
    {
        const auto sizes = QueryRows(ref_, "Select Наименование, Ширина, Высота From Размеры_листов Order By ID");
        ui::TForm picker("fmSizeSelect", "Размеры листов");
        picker.Owner = Handle();
        auto& list = picker.Add<ui::TComboBox>("cbSize");
        for (const auto& row : sizes) list.AddItem(row[0] + " (" + row[1] + "x" + row[2] + ")");
        if (!sizes.empty()) list.SetItemIndex(0);
        picker.Add<ui::TButton>("bbOk", "OK", ui::TModalResult::mrOK).Default = true;
        picker.Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel).Cancel = true;
        picker.Bounds = {0, 0, 320, 76};
        PlaceControls(picker,
                      {{"cbSize", {8, 8, 304, 21}}, {"bbOk", {144, 40, 80, 25}}, {"bbCancel", {232, 40, 80, 25}}});
        // Cancel, or no item selected, keeps the typed sizes.
        if (picker.ShowModal() != ui::TModalResult::mrOK || list.ItemIndex() < 0) return;
        const auto& row = sizes[static_cast<size_t>(list.ItemIndex())];
        width.SetText(row[1]);
        height.SetText(row[2]);
    }

    // The reference name of a size pair, "Другой" when there is none.
    std::string SizeName(const std::string& width, const std::string& height)
    {
        // Both sides are rounded to two decimals before the lookup, so "21,004" is compared as
        // 21.00. Unparsable text counts as 0 and gives "Другой" unless the book has a 0 entry.
        const double w = std::round(TypedNumber(width).value_or(0) * 100) / 100;
        const double h = std::round(TypedNumber(height).value_or(0) * 100) / 100;
        const auto rows = QueryRows(ref_, "Select Наименование From Размеры_листов Where Ширина = :W and Высота = :H",
                                    {{"W", db::TValue(w)}, {"H", db::TValue(h)}});
        // Only the first matching reference row names the pair.
        return rows.empty() ? kOtherSize : rows[0][0];
    }

    void UpdateNames()
    {
        Get<ui::TLabel>("llFirstName").Caption =
            SizeName(Get<ui::TEdit>("edFirstWidth").Text(), Get<ui::TEdit>("edFirstHeight").Text());
        Get<ui::TLabel>("llName").Caption =
            SizeName(Get<ui::TEdit>("edWidth").Text(), Get<ui::TEdit>("edHeight").Text());
    }

    void UpdateFirst()
    {
        // The first-size edits are editable only for kind 1 with the checkbox on. In every other
        // case bbOkClick copies the regular size into the first size.
        const bool own = kind_ == 1 && Get<ui::TCheckBox>("cbFirst").Checked();
        Get<ui::TEdit>("edFirstWidth").Enabled = Get<ui::TEdit>("edFirstHeight").Enabled = own;
    }

    void bbOkClick()
    {
        // All four sizes are checked even when the first pair is disabled. The first edits then
        // still hold the sizes of the incoming format and must be positive numbers too.
        const auto w = TypedNumber(Get<ui::TEdit>("edWidth").Text());
        const auto h = TypedNumber(Get<ui::TEdit>("edHeight").Text());
        auto fw = TypedNumber(Get<ui::TEdit>("edFirstWidth").Text());
        auto fh = TypedNumber(Get<ui::TEdit>("edFirstHeight").Text());
        // sizes that are not positive would lay sheets without end
        auto bad = [](const std::optional<double>& v) { return !v || *v <= 0; };
        // Checks run in the order sizes, scale, number. The first failure shows its message and
        // leaves the form open with Result untouched.
        if (bad(w) || bad(h) || bad(fw) || bad(fh)) {
            ShowMessage(Handle(), "Неправильныое значение размера листа.", kCaptionError);
            return;
        }
        // The scale is read from the combo's text, so a typed denominator not in the reference
        // list is accepted.
        const auto scale = TypedNumber(Get<ui::TComboBox>("cbScale").Text());
        if (!scale || *scale <= 0) {
            ShowMessage(Handle(), "Неправильное значение масштаба.", kCaptionError);
            return;
        }
        // Result is reset so that Number stays 0 whenever no number is asked for.
        Result = {};
        if (kind_ == 2 && numberWanted_) {
            const auto number = ParseInteger(Get<ui::TEdit>("edNumber").Text());
            if (!number) {
                ShowMessage(Handle(), "Неправильное значение номера листа.", kCaptionError);
                return;
            }
            Result.Number = *number;
        }
        Result.Width = *w;
        Result.Height = *h;
        const bool own = kind_ == 1 && Get<ui::TCheckBox>("cbFirst").Checked();
        // Without an own first size the first sheet gets the regular size. For example, with width
        // 21 and first width 30 unchecked, FirstWidth is 21.
        Result.FirstWidth = own ? *fw : *w;
        Result.FirstHeight = own ? *fh : *h;
        // The denominator becomes metres per paper centimetre: 500 becomes 5.
        Result.Scale = *scale / 100;
        CloseWith(ui::TModalResult::mrOK);
    }

    int kind_;
    bool numberWanted_;
    bool quiet_ = false;
    db::TDatabase ref_;
};

class TfmPapersNumber : public ui::TForm {
public:
    TfmPapersNumber(int start, int mode, int winScale) : ui::TForm("fmPapersNumber", "Нумерация листов")
    {
        Resizable = false;
        Add<ui::TLabel>("lbStart", "Начальный номер");
        auto& edit = Add<ui::TEdit>("edStart");
        edit.SetText(std::to_string(start));
        auto& modes = Add<ui::TRadioGroup>("rgMode", std::vector<std::string> {"Все", "Выделенные"});
        // A negative mode shows "Все" and disables the choice. PapersNumberDialog then reports
        // mode 0.
        modes.SetItemIndex(mode < 0 ? 0 : mode);
        modes.Enabled = mode >= 0;
        auto& ok = Add<ui::TButton>("bbOk", "OK", ui::TModalResult::mrOK);
        ok.Default = true;
        Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel).Cancel = true;
        // OK is enabled only while the start field holds an integer. The initial text from
        // std::to_string always parses, so OK starts enabled.
        edit.OnChange = [this] {
            Get<ui::TButton>("bbOk").Enabled = ParseInteger(Get<ui::TEdit>("edStart").Text()).has_value();
        };
        Bounds = {0, 0, 260, 150};
        PlaceControls(*this, {{"lbStart", {8, 12, 116, 16}},
                              {"edStart", {128, 8, 80, 21}},
                              {"rgMode", {8, 40, 244, 64}},
                              {"bbOk", {84, 116, 80, 25}},
                              {"bbCancel", {172, 116, 80, 25}}});
        if (winScale != 100) ScaleBy(winScale);
    }
};

} // namespace

bool PaperSettingsDialog(ui::TWindowHandle owner, const std::string& appPath, int kind,
                         const std::string& /*sheetTable*/, bool numberWanted, TPaperFormat& format, int winScale)
{
    // The form works on a copy of the incoming values. `format` is overwritten only when the
    // dialog is accepted.
    TfmPaperSettings form(appPath, kind, numberWanted, format, winScale);
    form.Owner = owner;
    if (form.ShowModal() != ui::TModalResult::mrOK) return false;
    format = form.Result;
    return true;
}

bool PapersNumberDialog(ui::TWindowHandle owner, int& start, int& mode, int winScale)
{
    TfmPapersNumber form(start, mode, winScale);
    form.Owner = owner;
    if (form.ShowModal() != ui::TModalResult::mrOK) return false;
    // The start text is parsed again after the modal loop ends. Text that fails to parse turns an
    // accepted dialog into false and leaves `start` and `mode` unchanged.
    const auto value = ParseInteger(form.Get<ui::TEdit>("edStart").Text());
    if (!value) return false;
    start = *value;
    const auto& modes = form.Get<ui::TRadioGroup>("rgMode");
    // A disabled group, which comes from a negative mode passed in, always yields 0 ("Все").
    mode = modes.Enabled ? modes.ItemIndex() : 0;
    return true;
}

} // namespace vardel
