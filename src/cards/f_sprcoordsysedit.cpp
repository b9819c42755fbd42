/*
 * Edits one row of a "CoordSystems" dataset and holds the rules for subject codes, validation and
 * projection text. FormShow fills the subject list and the edits from the current row, or blanks
 * for a new row, and only then puts the dataset in Edit or Insert. Each edit change and subject
 * change reruns CheckValid, which enables "OK". bbOKClick writes the trimmed texts, blanks as
 * Null, and the subject code into the row, posts it and closes with mrOK. Closing any other way
 * lets FormClose cancel the pending edit or insert.
 */
#include "cards/f_sprcoordsysedit.h"

#include "cards/u_cardwindow.h"

#include "common/u_config.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/ListControls.h"

namespace vardel {

namespace {

// Matched without regard to case, and the trailing space is part of the prefix.
constexpr std::string_view kCoordSysWord = "CoordSys ";
// The prefix of a code whose subject is not yet set.
constexpr std::string_view kNoSubject = "00";

// The Projection edit is made narrower in the constructor to leave room for the "..." button.
constexpr TBoundEdit kFields[] = {
    {"lbID", "Код системы координат в ЕГРН (Код субъекта и номер зоны, разделенные точкой)", "edID", "ID"},
    {"lbCsZone", "Номер зоны", "edCsZone", "CsZone"},
    {"lbContent", "Наименование системы координат", "edContent", "Content"},
    {"lbProjection", "Проекция", "edProjection", "Projection"},
};

// A text of blanks only counts as not given.
bool Given(const std::string& text) { return !os::TrimView(text).empty(); }

} // namespace

void FillUsedSubjects(ui::TComboBox& list, db::TDatabase& ref, const std::string& selected)
{
    // the codes are texts ("01"): compared as they are, never read as numbers
    list.SetItemIndex(-1);
    for (const auto& row :
         QueryRows(ref, "Select ID, ID & \" - \" & Content From dRegionSRF Where Used=True Order By ID")) {
        list.AddItem(row[1]);
        // Items are appended, so the match is the last item; with no match the index stays -1.
        if (row[0] == selected) list.SetItemIndex(static_cast<int>(list.Items.size()) - 1);
    }
}

// For "77 - Москва" this gives "77".
std::string SubjectOfItem(const std::string& item) { return std::string(os::CutAtCharBoundary(item, 2)); }

std::string CodeForSubject(const std::string& code, const std::string& subject)
{
    const std::string trimmed = os::Trim(code);
    // For example " 50.1 " gives "50.1" and the subject is ignored.
    if (!trimmed.empty() && !trimmed.starts_with(kNoSubject)) return trimmed;
    // "00" is two bytes, so what follows it starts at a character boundary
    return SubjectOfItem(subject) + (trimmed.size() > kNoSubject.size() ? trimmed.substr(kNoSubject.size()) : "");
}

bool CoordSysValid(bool subjectChosen, const std::string& name, const std::string& zone, const std::string& code)
{
    // The code is trimmed before the "00" test, so " 00.1" is rejected too.
    return subjectChosen && Given(name) && Given(zone) && Given(code) && !os::Trim(code).starts_with(kNoSubject);
}

std::string ProjectionOfChoice(const std::string& answer)
{
    // The answer must be longer than the prefix and have non-blank text after it; the returned
    // text is not trimmed.
    if (answer.size() > kCoordSysWord.size() && os::SameText(answer.substr(0, kCoordSysWord.size()), kCoordSysWord) &&
        Given(answer.substr(kCoordSysWord.size())))
        return answer.substr(kCoordSysWord.size());
    const std::string message = "Проекция не изменена: выбор проекции ответил не описанием системы координат "
                                "(\"CoordSys ...\"), а текстом \"";
    throw TError(message + answer + "\".");
}

TfmSprCoordSysEdit::TfmSprCoordSysEdit(TMapInfo* mi, db::TDatabase& ref, db::TDataset& list, bool edit)
    : TForm("fmSprCoordSysEdit", "Система координат"), mi_(mi), conSpr_(ref), tab_(list), isEdit_(edit)
{
    Resizable = false;
    Bounds = {0, 0, 480, 300};
    Add<ui::TLabel>("lbSRF", "Субъект РФ").Bounds = {8, 8, 300, 16};
    auto& subject = Add<ui::TComboBox>("cbSRF");
    subject.Bounds = {8, 26, 456, 21};
    subject.OnChange = [this] { cbSRFChange(); };
    int top = 54;
    for (const TBoundEdit& f : kFields) {
        Add<ui::TLabel>(f.Label, f.Caption).Bounds = {8, top, 456, 16};
        auto& edit = Add<ui::TEdit>(f.Control);
        // The Projection edit is 32 pixels narrower, leaving room for the "..." button.
        edit.Bounds = {8, top + 18, f.Column == std::string_view("Projection") ? 424 : 456, 21};
        edit.OnChange = [this] { CheckValid(); };
        top += 46;
    }
    auto& choose = Add<ui::TButton>("sbProjection", "...");
    // After the loop, top = 54 + 4 × 46 = 238, so 238 - 28 = 210 puts the button on the Projection
    // edit's row (192 + 18).
    choose.Bounds = {440, top - 28, 24, 21};
    choose.Hint = "Выбрать проекцию";
    // Projection can be chosen only when a MapInfo object was given.
    choose.Enabled = mi_ != nullptr;
    choose.OnClick = [this] { sbProjectionClick(); };
    // "OK" starts disabled until FormShow runs CheckValid.
    AddClosingButtons(*this, "bbOK", "OK", "bbCancel", "Отмена", 464, top + 8, [this] { bbOKClick(); }).Enabled = false;
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

void TfmSprCoordSysEdit::FormShow()
{
    // Filled while the row is not yet being edited: the subject so selected changes no code.
    auto& subject = Get<ui::TComboBox>("cbSRF");
    subject.Clear();
    FillUsedSubjects(subject, conSpr_, isEdit_ ? tab_.FieldByName("SRF").AsString() : std::string());
    for (const TBoundEdit& f : kFields)
        Get<ui::TEdit>(f.Control).SetText(isEdit_ ? tab_.FieldByName(f.Column).AsString() : std::string());
    if (isEdit_) tab_.Edit();
    else tab_.Insert();
    CheckValid();
}

void TfmSprCoordSysEdit::FormClose()
{
    // After Post the dataset is back in browse, so a saved row is not cancelled.
    if (ModalResult != ui::TModalResult::mrOK && tab_.Active() && tab_.State() != db::TDatasetState::dsBrowse)
        tab_.Cancel();
}

void TfmSprCoordSysEdit::cbSRFChange()
{
    // Skips changes made while the card is being filled, before Edit or Insert.
    if (tab_.State() == db::TDatasetState::dsBrowse) return;
    auto& code = Get<ui::TEdit>("edID");
    code.SetText(CodeForSubject(code.Text(), Get<ui::TComboBox>("cbSRF").Text()));
    CheckValid();
}

void TfmSprCoordSysEdit::CheckValid()
{
    Get<ui::TButton>("bbOK").Enabled =
        CoordSysValid(Get<ui::TComboBox>("cbSRF").ItemIndex() >= 0, Get<ui::TEdit>("edContent").Text(),
                      Get<ui::TEdit>("edCsZone").Text(), Get<ui::TEdit>("edID").Text());
}

void TfmSprCoordSysEdit::sbProjectionClick()
{
    if (!mi_) return;
    auto& projection = Get<ui::TEdit>("edProjection");
    // The current text is passed to the chooser as its starting value.
    const std::string answer = mi_->ChooseProjection(static_cast<std::intptr_t>(Handle()), projection.Text(), true);
    if (answer.empty()) return; // the choice was cancelled
    // When ProjectionOfChoice throws, SetText is not reached and the edit keeps its text.
    projection.SetText(ProjectionOfChoice(answer));
}

void TfmSprCoordSysEdit::bbOKClick()
{
    for (const TBoundEdit& f : kFields) {
        const std::string text = os::Trim(Get<ui::TEdit>(f.Control).Text());
        // Trimmed first, so a text of blanks is stored as Null.
        tab_.FieldByName(f.Column).SetValue(text.empty() ? db::TValue() : db::TValue(text));
    }
    tab_.FieldByName("SRF").SetValue(db::TValue(SubjectOfItem(Get<ui::TComboBox>("cbSRF").Text())));
    tab_.Post();
    // Closing with mrOK keeps FormClose from cancelling the posted row.
    CloseWith(ui::TModalResult::mrOK);
}

bool RunCoordSysEdit(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& ref, db::TDataset& list, bool edit,
                     int winScale)
{
    if (edit && list.IsEmpty()) return false;
    TfmSprCoordSysEdit form(mi, ref, list, edit);
    form.WinScale = winScale > 0 ? winScale : 100;
    return ShowCardModal(form, owner, form.WinScale);
}

} // namespace vardel
