/*
 * Shows the module's forms and standard dialogs with Qt widgets. Each open form gets a TQtWindow
 * that builds one widget per control once, then keeps the widgets in step with the controls: a
 * widget signal runs the matching control method through Apply, which reports exceptions in a
 * message box and then either ends the dialog, when the form has closed, or calls Sync to show the
 * controls' new state. TQtUi keeps those windows in opening order in TImpl and picks dialog owners
 * from them. It drives widgets for scripts by raising the same signals a user would. RunModal,
 * ShowModeless and ShowMirror add windows; FormClosed, CloseMirror and the end of RunModal remove
 * them, which deletes their dialogs.
 */
#include "platform/ui/QtUi.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TreeView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace vardel::ui {

namespace {

// Conversions between std::string and QString; the std::string side is read and written as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The application object Qt needs before any widget; made once, when the first window or dialog needs it.
QApplication& Application()
{
    // A QApplication made by the host is reused as it is; otherwise one is made here, with static
    // argc and argv because the application keeps using them for its whole life.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "vardel";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

} // namespace

// Turns a filter of alternating descriptions and patterns, split by '|', into Qt's form; a
// description with no pattern after it is dropped, so "A|*.a|B" gives "A (*.a)".
std::string QtFileFilter(const std::string& filter)
{
    // "Описание|*.xml;*.zip|Все файлы|*.*" → "Описание (*.xml *.zip);;Все файлы (*.*)"
    std::vector<std::string> parts;
    size_t start = 0;
    // Each '|' ends one part; the text after the last one, or the whole filter when there is none,
    // is the final part.
    for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(filter.substr(start, bar - start));
    parts.push_back(filter.substr(start));
    std::string result;
    // Parts are taken in pairs of description and patterns; semicolons between patterns become the
    // spaces Qt separates them with, and the pairs are joined by ";;".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        result += (result.empty() ? "" : ";;") + parts[i] + " (" + patterns + ")";
    }
    return result;
}

// ---- a window ------------------------------------------------------------------------------------

// A dialog whose closing by the title bar or Escape asks its window first.
class TDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> OnReject;
    // Escape and the title bar's close button both come here; with OnReject set, the dialog stays
    // open unless that handler closes the form.
    void reject() override
    {
        if (OnReject) OnReject();
        else QDialog::reject();
    }
};

// One window of the module as Qt widgets: built from its controls once, shown again from them after
// every event.
class TQtWindow {
public:
    // The dialog is made a child of owner, so Qt deletes it together with its owner; dialog_ is a
    // QPointer so that this case leaves it null instead of dangling.
    TQtWindow(TForm& form, QWidget* owner) : form_(form), dialog_(new TDialog(owner))
    {
        dialog_->setWindowTitle(Q(form.Caption));
        dialog_->resize(form.Bounds.Width, form.Bounds.Height);
        // closing by the title bar asks the window, as its close button would; it may refuse
        dialog_->OnReject = [this] { Apply([this] { form_.Close(); }); };
        // Every widget is built before the first Sync, which then fills in texts, values and
        // states; the handlers keep references to the controls, so the form and its controls must
        // outlive this window.
        for (const auto& child : form.Children()) Build(*child, dialog_);
        // a window that gives no size of its own takes the room its controls need
        if (form.Bounds.Width <= 0 || form.Bounds.Height <= 0) dialog_->adjustSize();
        Sync();
    }
    // The dialog of a window that an owner window took with it is already gone.
    ~TQtWindow() { delete dialog_.data(); }
    TQtWindow(const TQtWindow&) = delete;
    TQtWindow& operator=(const TQtWindow&) = delete;

    QDialog& Dialog() { return *dialog_; }
    TForm& Form() { return form_; }
    // The item that shows `node` of one of the window's trees; nullptr when none does.
    QTreeWidgetItem* ItemOf(const TTreeView::TNode* node) const
    {
        // A linear search over the map's values; the first item found that shows node is returned.
        for (const auto& [item, shown] : nodes_)
            if (shown == node) return item;
        return nullptr;
    }
    QWidget* WidgetOf(const TControl& control) const
    {
        // The map is keyed by non-const pointers, so the lookup casts const away; nothing is
        // changed through the pointer.
        const auto found = widgets_.find(const_cast<TControl*>(&control));
        return found == widgets_.end() ? nullptr : found->second;
    }

    // Runs what the user did on the controls, then shows them again; an error goes into a message box.
    void Apply(const std::function<void()>& action)
    {
        // The action runs first and Sync after it, so a control method that changes other controls
        // or the caption shows all its effects at once.
        try {
            action();
        } catch (const std::exception& e) {
            // Only std::exception is caught; the message box is owned by this form's window and
            // must be dismissed before the window is synced.
            Ui().MessageBox(form_.Handle(), e.what(), "Ошибка", TMsgButtons::mbOK);
        }
        // A form that closed during the action ends its dialog: done(0) ends exec in RunModal or
        // hides a modeless one, and no Sync follows because the window may be removed next.
        if (!form_.IsOpen()) {
            if (dialog_->isVisible()) dialog_->done(0);
            return;
        }
        Sync();
    }

    // The widgets as the controls now are.
    void Sync()
    {
        dialog_->setWindowTitle(Q(form_.Caption));
        for (const auto& [control, widget] : widgets_) {
            // Blocking signals while writing keeps setText, setChecked and the like from firing
            // the handlers made in Build, which would run Apply and Sync again from inside Sync.
            const QSignalBlocker blocker(widget);
            // a page is shown by its tab widget, when it is the current one
            if (control->Kind() != TControlKind::ckPage) widget->setVisible(control->Visible);
            widget->setEnabled(control->Enabled);
            widget->setToolTip(Q(control->Hint));
            SyncValue(*control, *widget);
        }
    }

    // Starts the window's timers: each fires while its control is enabled.
    void StartTimers()
    {
        // Timers are made stopped in Build; RunModal and ShowModeless start them only when the
        // form is still open after Opened, and each timeout checks Enabled itself.
        for (auto& [timer, control] : timers_) timer->start();
    }

private:
    // Gives a control's widget its geometry and font and records it in widgets_, the map that Sync
    // walks.
    void Place(TControl& control, QWidget* widget)
    {
        const TBounds& b = control.Bounds;
        // Only a control with both a positive width and height is placed by its bounds: 10, 20,
        // 75×25 gives exactly that rectangle, while a width or height of 0 hands the widget to a
        // vertical layout of its parent.
        if (b.Width > 0 && b.Height > 0) {
            widget->setGeometry(b.Left, b.Top, b.Width, b.Height);
        } else if (QWidget* parent = widget->parentWidget()) {
            // a window that places none of its controls gets them one under another
            if (!parent->layout()) new QVBoxLayout(parent);
            parent->layout()->addWidget(widget);
        }
        // the font the layout check measures captions in (Layout.h), at the control's (scaled) size
        widget->setFont(QFont(kWindowFont, control.FontSize));
        // Sync reaches a control's widget only if it was recorded here; pages are recorded
        // separately in the page control case.
        widgets_[&control] = widget;
    }

    // Builds the widget for one control and, for containers, its children recursively, wiring each
    // widget signal to the control through Apply.
    void Build(TControl& control, QWidget* parent)
    {
        switch (control.Kind()) {
        case TControlKind::ckPanel: {
            auto* panel = new QWidget(parent);
            Place(control, panel);
            for (const auto& child : control.Children()) Build(*child, panel);
            break;
        }
        case TControlKind::ckGroupBox: {
            auto* box = new QGroupBox(Q(control.Caption), parent);
            Place(control, box);
            for (const auto& child : control.Children()) Build(*child, box);
            break;
        }
        case TControlKind::ckPageControl: {
            auto* tabs = new QTabWidget(parent);
            Place(control, tabs);
            for (const auto& child : control.Children()) {
                // Pages are made for the tab widget without Place, so they get no geometry or font
                // of their own; their children are built into them.
                auto* page = new QWidget;
                tabs->addTab(page, Q(child->Caption));
                widgets_[child.get()] = page;
                for (const auto& grandchild : child->Children()) Build(*grandchild, page);
            }
            auto* pages = static_cast<TPageControl*>(&control);
            // A new current tab index is written to the control as text, so the third tab is
            // passed as "2".
            QObject::connect(tabs, &QTabWidget::currentChanged,
                             [this, pages](int index) { Apply([=] { pages->SetValueText(std::to_string(index)); }); });
            break;
        }
        case TControlKind::ckLabel:
        case TControlKind::ckLinkLabel: {
            auto* label = new QLabel(parent);
            Place(control, label);
            if (control.Kind() == TControlKind::ckLinkLabel)
                QObject::connect(label, &QLabel::linkActivated, [this, &control] { Apply([&] { control.Click(); }); });
            break;
        }
        case TControlKind::ckButton: {
            auto* button = new QPushButton(parent);
            auto& model = static_cast<TButton&>(control);
            // Only the control marked Default answers Enter; with autoDefault off, a focused
            // button does not take that role.
            button->setDefault(model.Default);
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, [this, &control] { Apply([&] { control.Click(); }); });
            Place(control, button);
            // a caption wider than the button is shown in lines by a label over it
            auto* lines = new QLabel(button);
            lines->setObjectName("caption");
            lines->setAlignment(Qt::AlignCenter);
            // The label covers the button but lets clicks through to it; its rectangle is the
            // button's after Place, 3 pixels in at the sides and 2 at top and bottom.
            lines->setAttribute(Qt::WA_TransparentForMouseEvents);
            lines->setGeometry(button->rect().adjusted(3, 2, -3, -2));
            lines->setFont(button->font());
            break;
        }
        case TControlKind::ckCheckBox: {
            auto* box = new QCheckBox(parent);
            auto& model = static_cast<TCheckBox&>(control);
            QObject::connect(box, &QCheckBox::toggled,
                             [this, &model](bool on) { Apply([&] { model.SetValueText(on ? "1" : "0"); }); });
            Place(control, box);
            break;
        }
        case TControlKind::ckRadioGroup: {
            auto* box = new QGroupBox(Q(control.Caption), parent);
            auto& model = static_cast<TRadioGroup&>(control);
            for (size_t i = 0; i < model.Items.size(); ++i) {
                auto* radio = new QRadioButton(Q(model.Items[i]), box);
                // Radio buttons are stacked 20 pixels apart from y 18, 8 pixels in from each side
                // of the box: the third item (i = 2) sits at y 58 with width Bounds.Width − 16.
                radio->setGeometry(8, 18 + static_cast<int>(i) * 20, control.Bounds.Width - 16, 18);
                QObject::connect(radio, &QRadioButton::clicked, [this, &model, i] {
                    Apply([&] { model.SetItemIndex(static_cast<int>(i)); });
                });
            }
            Place(control, box);
            break;
        }
        case TControlKind::ckComboBox: {
            auto* combo = new QComboBox(parent);
            auto& model = static_cast<TComboBox&>(control);
            // A DropDownList control gets a combo that only picks from its list; any other also
            // takes typed text.
            combo->setEditable(!model.DropDownList);
            QObject::connect(combo, QOverload<int>::of(&QComboBox::activated),
                             [this, &model](int index) { Apply([&] { model.SetItemIndex(index); }); });
            if (!model.DropDownList)
                QObject::connect(combo, &QComboBox::editTextChanged, [this, &model](const QString& text) {
                    Apply([&] {
                        if (S(text) != model.Text()) model.SetValueText(S(text));
                    });
                });
            Place(control, combo);
            break;
        }
        case TControlKind::ckCheckList: {
            auto* list = new QListWidget(parent);
            auto& model = static_cast<TCheckList&>(control);
            QObject::connect(list, &QListWidget::itemChanged, [this, list, &model](QListWidgetItem* item) {
                // The row is read before the action runs; Sync reuses the same item objects, so
                // item stays valid during Apply.
                const int row = list->row(item);
                Apply([&] { model.SetChecked(static_cast<size_t>(row), item->checkState() == Qt::Checked); });
            });
            Place(control, list);
            break;
        }
        case TControlKind::ckEdit: {
            auto* edit = new QLineEdit(parent);
            auto& model = static_cast<TEdit&>(control);
            QObject::connect(edit, &QLineEdit::textEdited,
                             [this, &model](const QString& text) { Apply([&] { model.SetValueText(S(text)); }); });
            Place(control, edit);
            break;
        }
        case TControlKind::ckMemo: {
            auto* memo = new QPlainTextEdit(parent);
            auto& model = static_cast<TMemo&>(control);
            QObject::connect(memo, &QPlainTextEdit::textChanged, [this, memo, &model] {
                Apply([&] { model.SetValueText(S(memo->toPlainText())); });
            });
            Place(control, memo);
            break;
        }
        case TControlKind::ckDateEdit: {
            // a date that may be empty: typed as "дд.мм.гггг", taken when the field is left
            auto* edit = new QLineEdit(parent);
            edit->setPlaceholderText("дд.мм.гггг");
            QObject::connect(edit, &QLineEdit::editingFinished, [this, edit, &control] {
                // editingFinished fires on Enter or when focus leaves; comparing with the
                // control's text means leaving an unchanged field does nothing.
                if (S(edit->text()) != control.ValueText()) Apply([&] { control.SetValueText(S(edit->text())); });
            });
            Place(control, edit);
            break;
        }
        case TControlKind::ckGrid: {
            auto* table = new QTableWidget(parent);
            auto& model = static_cast<TGrid&>(control);
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setSelectionMode(QAbstractItemView::ExtendedSelection);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->verticalHeader()->setVisible(false);
            // The table reports row -1 when it has no current cell, which is ignored.
            QObject::connect(table, &QTableWidget::currentCellChanged, [this, &model](int row, int, int, int) {
                if (row >= 0) Apply([&] { model.MoveTo(row); });
            });
            // Marking bypasses Apply: it only records the rows and nothing is shown again. One
            // selected row counts as no marking, so rows 1 and 3 give {1, 3} while row 1 alone
            // gives an empty set.
            QObject::connect(table, &QTableWidget::itemSelectionChanged, [table, &model] {
                std::set<int> marked;
                for (const auto& range : table->selectedRanges())
                    for (int row = range.topRow(); row <= range.bottomRow(); ++row) marked.insert(row);
                model.MarkedRows = marked.size() > 1 ? marked : std::set<int> {};
            });
            QObject::connect(table, &QTableWidget::cellDoubleClicked,
                             [this, &model](int, int) { Apply([&] { model.DblClick(); }); });
            Place(control, table);
            break;
        }
        case TControlKind::ckTreeView: {
            auto* tree = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            auto& model = static_cast<TTreeView&>(control);
            tree->setSelectionMode(model.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
            QObject::connect(tree, &QTreeWidget::itemSelectionChanged, [this, tree, &model] {
                // Items missing from nodes_ are left out of the selection passed to the control.
                std::vector<TTreeView::TNode*> nodes;
                for (QTreeWidgetItem* item : tree->selectedItems())
                    if (const auto found = nodes_.find(item); found != nodes_.end()) nodes.push_back(found->second);
                Apply([&] { model.Select(nodes); });
            });
            Place(control, tree);
            break;
        }
        case TControlKind::ckProgressBar: Place(control, new QProgressBar(parent)); break;
        case TControlKind::ckTimer: {
            auto& model = static_cast<TTimer&>(control);
            // The timer belongs to the dialog and is deleted with it; it gets no widget, so Sync
            // never touches it.
            auto* timer = new QTimer(dialog_.data());
            timer->setInterval(model.Interval);
            QObject::connect(timer, &QTimer::timeout, [this, &model] {
                // Enabled is read at each timeout, so a disabled control skips firing while the
                // timer keeps running.
                if (model.Enabled) Apply([&] { model.Fire(); });
            });
            timers_.emplace_back(timer, &model);
            break;
        }
        case TControlKind::ckForm:
        case TControlKind::ckPage: break;
        }
    }

    // Writes a control's current state into its widget, by kind; kinds without a case keep only
    // what Sync sets for every widget.
    void SyncValue(TControl& control, QWidget& widget)
    {
        switch (control.Kind()) {
        case TControlKind::ckGroupBox: static_cast<QGroupBox&>(widget).setTitle(Q(control.Caption)); break;
        case TControlKind::ckPageControl: {
            auto& tabs = static_cast<QTabWidget&>(widget);
            // Tab visibility follows each page's Visible, for as many tabs as both the widget and
            // the control have.
            for (int i = 0; i < tabs.count() && i < static_cast<int>(control.Children().size()); ++i)
                tabs.setTabVisible(i, control.Children()[static_cast<size_t>(i)]->Visible);
            tabs.setCurrentIndex(static_cast<TPageControl&>(control).ActivePage);
            break;
        }
        case TControlKind::ckLabel:
        case TControlKind::ckLinkLabel: {
            auto& label = static_cast<QLabel&>(widget);
            const auto color = static_cast<TLabel&>(control).Color;
            label.setText(control.Kind() == TControlKind::ckLinkLabel
                              ? "<a href=\"#\">" + Q(control.Caption).toHtmlEscaped() + "</a>"
                              : Q(control.Caption));
            // A nonzero Color becomes six hex digits padded with zeros, so 0xFF gives "color:
            // #0000ff"; zero clears the style sheet.
            label.setStyleSheet(color ? QString("color: #%1").arg(color, 6, 16, QChar('0')) : QString());
            break;
        }
        case TControlKind::ckButton: {
            auto& button = static_cast<QPushButton&>(widget);
            auto* lines = button.findChild<QLabel*>("caption");
            // With a width of 75 the room is 67: a shown caption measuring wider than 67 in the
            // window font at the control's size clears the button's own text and is shown by the
            // lines label, broken by CaptionLines and joined with newlines.
            const int room = control.Bounds.Width - 8;
            const std::string shown = ShownCaption(control.Caption);
            const bool wraps = !shown.empty() && MeasureText(shown, kWindowFont, control.FontSize).Width > room;
            // a tool button without a caption shows the start of its hint
            button.setText(wraps ? QString() : control.Caption.empty() ? Q(control.Hint).left(1) : Q(control.Caption));
            if (lines) {
                std::string text;
                if (wraps)
                    for (const auto& line : CaptionLines(shown, room, control.FontSize))
                        text += (text.empty() ? "" : "\n") + line;
                lines->setText(Q(text));
                lines->setVisible(wraps);
            }
            break;
        }
        case TControlKind::ckCheckBox: {
            auto& box = static_cast<QCheckBox&>(widget);
            box.setText(Q(control.Caption));
            box.setChecked(static_cast<TCheckBox&>(control).Checked());
            break;
        }
        case TControlKind::ckRadioGroup: {
            const auto radios = widget.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
            const int index = static_cast<TRadioGroup&>(control).ItemIndex();
            // Only the radio at ItemIndex is checked; an index outside the range, such as -1,
            // leaves all of them unchecked.
            for (int i = 0; i < radios.size(); ++i) radios[i]->setChecked(i == index);
            break;
        }
        case TControlKind::ckComboBox: {
            auto& combo = static_cast<QComboBox&>(widget);
            auto& model = static_cast<TComboBox&>(control);
            QStringList items;
            for (const auto& item : model.Items) items << Q(item.Text);
            QStringList shown;
            for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
            // Items are replaced only when their texts differ, so an unchanged list keeps its
            // widget state.
            if (shown != items) {
                combo.clear();
                combo.addItems(items);
            }
            combo.setCurrentIndex(model.ItemIndex());
            if (!model.DropDownList) combo.setEditText(Q(model.Text()));
            break;
        }
        case TControlKind::ckCheckList: {
            // the items change in place: a rebuilt list would delete the item whose signal is being handled
            auto& list = static_cast<QListWidget&>(widget);
            auto& model = static_cast<TCheckList&>(control);
            // Extra rows are deleted from the end and missing ones added, then every row is
            // rewritten; a disabled item gets no flags, so the user can neither check nor select
            // it.
            const int count = static_cast<int>(model.Items.size());
            while (list.count() > count) delete list.takeItem(list.count() - 1);
            while (list.count() < count) new QListWidgetItem(&list);
            for (int i = 0; i < count; ++i) {
                const auto& item = model.Items[static_cast<size_t>(i)];
                QListWidgetItem* row = list.item(i);
                row->setText(Q(item.Text));
                row->setFlags(item.Enabled ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::NoItemFlags);
                row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
            }
            break;
        }
        case TControlKind::ckEdit: {
            auto& edit = static_cast<QLineEdit&>(widget);
            auto& model = static_cast<TEdit&>(control);
            // Text is written only when it differs, so the cursor of a field the user is typing in
            // is left where it is.
            if (edit.text() != Q(model.Text())) edit.setText(Q(model.Text()));
            edit.setReadOnly(model.ReadOnly);
            break;
        }
        case TControlKind::ckMemo: {
            auto& memo = static_cast<QPlainTextEdit&>(widget);
            auto& model = static_cast<TMemo&>(control);
            if (memo.toPlainText() != Q(model.Text())) memo.setPlainText(Q(model.Text()));
            memo.setReadOnly(model.ReadOnly);
            break;
        }
        // The field is rewritten with the control's text on every Sync, so after an edit it shows
        // whatever text the control kept.
        case TControlKind::ckDateEdit: static_cast<QLineEdit&>(widget).setText(Q(control.ValueText())); break;
        case TControlKind::ckGrid: SyncGrid(static_cast<TGrid&>(control), static_cast<QTableWidget&>(widget)); break;
        case TControlKind::ckTreeView:
            SyncTree(static_cast<TTreeView&>(control), static_cast<QTreeWidget&>(widget));
            break;
        case TControlKind::ckProgressBar: {
            auto& bar = static_cast<QProgressBar&>(widget);
            auto& model = static_cast<TProgressBar&>(control);
            // a bar with nothing to count yet is empty (Qt would draw 0 of 0 as "busy")
            bar.setRange(0, std::max(model.Max(), 1));
            bar.setValue(model.Max() > 0 ? model.Position() : 0);
            break;
        }
        default: break;
        }
    }

    // The cells change in place: a rebuilt table would delete the item whose signal is being handled.
    static void SyncGrid(TGrid& model, QTableWidget& table)
    {
        // A grid without a source shows no rows.
        const IGridSource* source = model.Source();
        const int rows = source ? source->RowCount() : 0;
        const int columns = static_cast<int>(model.Columns.size());
        // Titles and widths are written when the column count differs from the table's.
        if (table.columnCount() != columns) {
            table.setColumnCount(columns);
            QStringList titles;
            for (int c = 0; c < columns; ++c) {
                titles << Q(model.Columns[static_cast<size_t>(c)].Title);
                table.setColumnWidth(c, model.Columns[static_cast<size_t>(c)].Width);
            }
            table.setHorizontalHeaderLabels(titles);
        }
        if (table.rowCount() != rows) table.setRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // Each cell is asked of the source by row and by the column's Field; only changed
                // texts are written, and missing cells are created.
                const QString text = Q(source->Cell(r, model.Columns[static_cast<size_t>(c)].Field));
                if (QTableWidgetItem* item = table.item(r, c)) {
                    if (item->text() != text) item->setText(text);
                } else {
                    table.setItem(r, c, new QTableWidgetItem(text));
                }
            }
        const int current = model.CurrentRow();
        // The current cell moves to the control's row, in column 0, only when that row exists and
        // differs; Sync has blocked the table's signals, so this does not call MoveTo back.
        if (current >= 0 && current < rows && table.currentRow() != current) table.setCurrentCell(current, 0);
    }

    // The nodes are built again only when they changed (a rebuilt tree would delete the item whose
    // signal is being handled); otherwise only the selection follows the control.
    void SyncTree(TTreeView& model, QTreeWidget& tree)
    {
        // The control's nodes in pre-order, each with its depth; items below lists the widget's
        // items in the same order, so the two can be compared position by position.
        std::vector<std::pair<int, const TTreeView::TNode*>> nodes;   // depth and node, in order
        std::function<void(const TTreeView::TNode&, int)> walk = [&](const TTreeView::TNode& node, int depth) {
            nodes.emplace_back(depth, &node);
            for (const auto& child : node.Children) walk(*child, depth + 1);
        };
        for (const auto& root : model.Roots()) walk(*root, 0);
        std::vector<QTreeWidgetItem*> items;
        std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
            items.push_back(item);
            for (int i = 0; i < item->childCount(); ++i) collect(item->child(i));
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i) collect(tree.topLevelItem(i));
        // The tree counts as unchanged only if both lists have the same length and each item maps
        // through nodes_ to the node at its position and shows that node's text.
        bool same = items.size() == nodes.size();
        for (size_t i = 0; same && i < items.size(); ++i) {
            const auto found = nodes_.find(items[i]);
            same = found != nodes_.end() && found->second == nodes[i].second &&
                   items[i]->text(0) == Q(nodes[i].second->Text);
        }
        if (!same) {
            // Old items leave nodes_ before clear deletes them, so the map never holds a deleted
            // item.
            for (QTreeWidgetItem* item : items) nodes_.erase(item);
            tree.clear();
            items.clear();
            std::vector<QTreeWidgetItem*> parents;
            for (const auto& [depth, node] : nodes) {
                // parents holds the chain of items above the current depth; cutting it to depth
                // leaves the new item's parent last. For depths 0, 1, 2, 1 the fourth item goes
                // under the first, since parents is cut back to one entry.
                parents.resize(static_cast<size_t>(depth));
                auto* item = parents.empty() ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(parents.back());
                item->setText(0, Q(node->Text));
                nodes_[item] = const_cast<TTreeView::TNode*>(node);
                parents.push_back(item);
                items.push_back(item);
            }
            tree.expandAll();
        }
        const auto& selected = model.Selections();
        // items[i] and nodes[i] show the same node here, whether the tree was kept or rebuilt;
        // only items whose selection differs are changed.
        for (size_t i = 0; i < items.size(); ++i) {
            const bool chosen = std::find(selected.begin(), selected.end(), nodes[i].second) != selected.end();
            if (items[i]->isSelected() != chosen) items[i]->setSelected(chosen);
        }
    }

    // The form this window shows; referenced, not owned.
    TForm& form_;
    // Becomes null once Qt deletes the dialog with its owner.
    QPointer<TDialog> dialog_;
    // One widget per control, pages included; timers have none.
    std::map<TControl*, QWidget*> widgets_;
    // Each tree item mapped to the node it shows, for every tree of the window.
    std::map<QTreeWidgetItem*, TTreeView::TNode*> nodes_;
    // Each timer with its control, started together by StartTimers.
    std::vector<std::pair<QTimer*, TTimer*>> timers_;
};

// ---- the services -----------------------------------------------------------------------------

struct TQtUi::TImpl {
    std::vector<std::unique_ptr<TQtWindow>> windows;   // the open ones, in the order they opened
    QPointer<QWidget> host;                            // the host program's window, if it has one

    TQtWindow* WindowOf(const TForm& form) const
    {
        for (const auto& window : windows)
            if (&window->Form() == &form) return window.get();
        return nullptr;
    }
    // The first window that has a widget for the tree answers for it, even when it has no item for
    // node.
    QTreeWidgetItem* ItemOf(const TControl& tree, const TTreeView::TNode* node) const
    {
        for (const auto& window : windows)
            if (window->WidgetOf(tree)) return window->ItemOf(node);
        return nullptr;
    }
    // A handle of an open form gives that form's dialog; any other handle, 0 included, gives the
    // most recently opened window, else the host window, which may be null.
    QWidget* Owner(TWindowHandle handle) const
    {
        for (const auto& window : windows)
            if (window->Form().Handle() == handle) return &window->Dialog();
        return windows.empty() ? host.data() : &windows.back()->Dialog();
    }
    // Erasing the unique_ptr destroys the TQtWindow, which deletes its dialog unless Qt already
    // has.
    void Remove(const TForm& form)
    {
        std::erase_if(windows, [&](const auto& window) { return &window->Form() == &form; });
    }
};

// The application object exists from construction on, so widgets can be made by any method.
TQtUi::TQtUi() : impl_(std::make_unique<TImpl>()) { Application(); }

TQtUi::~TQtUi() = default;

TMsgAnswer TQtUi::MessageBox(TWindowHandle owner, const std::string& text, const std::string& caption,
                             TMsgButtons buttons)
{
    QMessageBox::StandardButtons choice = QMessageBox::Ok;
    switch (buttons) {
    case TMsgButtons::mbOK: choice = QMessageBox::Ok; break;
    case TMsgButtons::mbOKCancel: choice = QMessageBox::Ok | QMessageBox::Cancel; break;
    case TMsgButtons::mbYesNo: choice = QMessageBox::Yes | QMessageBox::No; break;
    case TMsgButtons::mbYesNoCancel: choice = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    // The icon follows the caption text: "Ошибка" gets the critical icon, "Предупреждение" the
    // warning one, any other caption the information one.
    const auto icon = caption == "Ошибка"          ? QMessageBox::Critical
                      : caption == "Предупреждение" ? QMessageBox::Warning
                                                    : QMessageBox::Information;
    QMessageBox box(icon, Q(caption), Q(text), choice, impl_->Owner(owner));
    // exec blocks until the box is dismissed; any result other than Yes, No or OK gives maCancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return TMsgAnswer::maYes;
    case QMessageBox::No: return TMsgAnswer::maNo;
    case QMessageBox::Ok: return TMsgAnswer::maOK;
    default: return TMsgAnswer::maCancel;
    }
}

std::optional<std::string> TQtUi::OpenFile(TWindowHandle owner, const TFileDialog& dialog)
{
    // The dialog starts at FileName when one is given, else at InitialDir.
    const QString start = Q(dialog.FileName.empty() ? dialog.InitialDir : dialog.FileName);
    if (dialog.AllowMultiple) {
        const QStringList files = QFileDialog::getOpenFileNames(impl_->Owner(owner), Q(dialog.Title), start,
                                                                Q(QtFileFilter(dialog.Filter)));
        if (files.isEmpty()) return std::nullopt;
        // Several files come back as one string, one path per line.
        return S(files.join('\n'));
    }
    const QString file =
        QFileDialog::getOpenFileName(impl_->Owner(owner), Q(dialog.Title), start, Q(QtFileFilter(dialog.Filter)));
    if (file.isEmpty()) return std::nullopt;
    return S(file);
}

std::optional<std::string> TQtUi::SaveFile(TWindowHandle owner, const TFileDialog& dialog)
{
    const QString start = Q(dialog.FileName.empty() ? dialog.InitialDir : dialog.FileName);
    QString file =
        QFileDialog::getSaveFileName(impl_->Owner(owner), Q(dialog.Title), start, Q(QtFileFilter(dialog.Filter)));
    if (file.isEmpty()) return std::nullopt;
    // DefaultExt is appended as it is when the chosen path has no dot anywhere, folders included:
    // "report" with ".xml" gives "report.xml".
    if (!dialog.DefaultExt.empty() && !file.contains('.')) file += Q(dialog.DefaultExt);
    return S(file);
}

std::optional<std::string> TQtUi::ChooseFolder(TWindowHandle owner, const std::string& title,
                                               const std::string& initial)
{
    const QString folder = QFileDialog::getExistingDirectory(impl_->Owner(owner), Q(title), Q(initial));
    if (folder.isEmpty()) return std::nullopt;
    return S(folder);
}

std::optional<std::string> TQtUi::InputQuery(TWindowHandle owner, const std::string& caption,
                                             const std::string& prompt, bool masked)
{
    bool ok = false;
    const QString text = QInputDialog::getText(impl_->Owner(owner), Q(caption), Q(prompt),
                                               masked ? QLineEdit::Password : QLineEdit::Normal, {}, &ok);
    // ok is false when the user cancelled; OK with an empty field gives an empty string, not
    // nullopt.
    if (!ok) return std::nullopt;
    return S(text);
}

std::string TQtUi::ClipboardText() { return S(QGuiApplication::clipboard()->text()); }

void TQtUi::SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }

void TQtUi::ProcessMessages()
{
    // called over and over by long work: only the window on top (its progress) is shown again; the
    // others follow their controls after their own events
    if (!impl_->windows.empty()) impl_->windows.back()->Sync();
    // Pending Qt events run here, so widget handlers and Apply may run from inside the caller's
    // work.
    QCoreApplication::processEvents();
}

TModalResult TQtUi::RunModal(TForm& form)
{
    // The owner is picked before the new window joins the list, so without a matching handle the
    // dialog goes over the window that was on top.
    auto window = std::make_unique<TQtWindow>(form, impl_->Owner(form.Owner));
    TQtWindow& shown = *window;
    impl_->windows.push_back(std::move(window));
    // The guard removes the window on every way out of RunModal, exceptions included, which
    // deletes its dialog.
    struct TRemove {
        TImpl& Impl;
        TForm& Form;
        ~TRemove() { Impl.Remove(Form); }
    } remove {*impl_, form};
    shown.Dialog().setModal(true);
    shown.Dialog().show();
    // Opened goes through Apply, so its errors land in a message box, and a form that closes
    // itself there never reaches exec.
    shown.Apply([&] { form.Opened(true); });
    if (form.IsOpen()) {
        shown.StartTimers();
        shown.Dialog().exec();
    }
    // exec may end while the form still counts as open; ForceClose then closes it, so the caller
    // always gets a closed form and its ModalResult.
    if (form.IsOpen()) form.ForceClose();
    return form.ModalResult;
}

void TQtUi::ShowModeless(TForm& form)
{
    // A form that already has a window is left as it is.
    if (impl_->WindowOf(form)) return;
    auto window = std::make_unique<TQtWindow>(form, impl_->Owner(form.Owner));
    TQtWindow& shown = *window;
    impl_->windows.push_back(std::move(window));
    shown.Dialog().setModal(false);
    shown.Dialog().show();
    shown.Apply([&] { form.Opened(false); });
    // No exec here: the call returns at once and the window stays in the list until FormClosed
    // removes it.
    if (form.IsOpen()) shown.StartTimers();
}

void TQtUi::FormClosed(TForm& form) { impl_->Remove(form); }

// Every window with that handle is raised, activated and told it became active.
void TQtUi::Activate(TWindowHandle window)
{
    for (const auto& shown : impl_->windows)
        if (shown->Form().Handle() == window) {
            shown->Dialog().raise();
            shown->Dialog().activateWindow();
            shown->Form().ActiveChanged(true);
        }
}

// A mirror has no owner, so it is a top-level window; it gets no Opened call and no timers, and
// showing it again only syncs it.
void TQtUi::ShowMirror(TForm& form)
{
    if (TQtWindow* shown = impl_->WindowOf(form)) {
        shown->Sync();
        return;
    }
    auto window = std::make_unique<TQtWindow>(form, nullptr);
    window->Dialog().show();
    impl_->windows.push_back(std::move(window));
}

void TQtUi::CloseMirror(const TForm& form) { impl_->Remove(form); }

namespace {

// The item of a list a script's value names: its text, else its index.
int ItemOf(const QStringList& items, const std::string& value)
{
    // Text is tried first, then an index: with items "a" and "b", "b" gives 1, "1" gives 1, "-1"
    // gives -1 and "5" gives -2.
    const int byText = items.indexOf(Q(value));
    if (byText >= 0) return byText;
    const auto index = os::ParseNumber<int>(value);
    return index && *index >= -1 && *index < items.size() ? *index : -2;
}

} // namespace

// Drives a control's widget for a script as a user would, so the usual handlers and Apply run;
// false when no open window shows the control or its kind does not take this action or value.
bool TQtUi::Drive(TControl& control, TWidgetAction action, const std::string& value)
{
    QWidget* widget = WidgetOf(control);
    if (!widget) return false;
    const bool set = action == TWidgetAction::waSet;
    switch (control.Kind()) {
    case TControlKind::ckButton:
        if (action != TWidgetAction::waClick) return false;
        static_cast<QPushButton*>(widget)->click();
        return true;
    case TControlKind::ckEdit:
    case TControlKind::ckDateEdit: {
        if (!set) return false;
        auto* edit = static_cast<QLineEdit*>(widget);
        edit->setText(Q(value));
        // setText raises no textEdited, so it is emitted by hand for an edit; a date edit gets
        // editingFinished, whose handler takes the text only if it differs.
        if (control.Kind() == TControlKind::ckEdit) emit edit->textEdited(Q(value));
        else emit edit->editingFinished();
        return true;
    }
    case TControlKind::ckMemo:
        if (!set) return false;
        // setPlainText raises textChanged itself, which the memo's handler passes on to the
        // control.
        static_cast<QPlainTextEdit*>(widget)->setPlainText(Q(value));
        return true;
    case TControlKind::ckComboBox: {
        if (!set) return false;
        auto* combo = static_cast<QComboBox*>(widget);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        const int item = ItemOf(items, value);
        // setCurrentIndex raises no activated, so it is emitted to reach the control; a negative
        // result, no match or -1, is taken as typed text by an editable combo and refused
        // otherwise.
        if (item >= 0) {
            combo->setCurrentIndex(item);
            emit combo->activated(item);
        } else if (combo->isEditable()) {
            combo->setEditText(Q(value));
        } else {
            return false;   // the control refuses it in its own words
        }
        return true;
    }
    case TControlKind::ckCheckBox: {
        auto* box = static_cast<QCheckBox*>(widget);
        // A click toggles the box; set takes only "1" or "0", and setChecked raises toggled only
        // when the state changes.
        if (action == TWidgetAction::waClick) box->click();
        else if (set && (value == "1" || value == "0")) box->setChecked(value == "1");
        else return false;
        return true;
    }
    case TControlKind::ckRadioGroup: {
        if (!set) return false;
        const auto radios = widget->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        QStringList items;
        for (const auto* radio : radios) items << radio->text();
        const int item = ItemOf(items, value);
        if (item < 0) return false;
        // click raises clicked, so the handler selects that item even when it was already checked.
        radios[item]->click();
        return true;
    }
    case TControlKind::ckCheckList: {
        // "0,2": those items checked, the others not
        if (!set) return false;
        auto* list = static_cast<QListWidget*>(widget);
        std::set<int> checked;
        // "0,2" on four items checks 0 and 2 and unchecks 1 and 3; an empty value unchecks all; a
        // bad or out-of-range index refuses before anything changes.
        for (const auto& part : QString::fromStdString(value).split(',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int index = part.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= list->count()) return false;
            checked.insert(index);
        }
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const auto state = checked.contains(i) ? Qt::Checked : Qt::Unchecked;
            // setCheckState raises itemChanged, so each changed row reaches the control on its
            // own; rows without the checkable flag are left alone.
            if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() != state) item->setCheckState(state);
        }
        return true;
    }
    case TControlKind::ckPageControl: {
        if (!set) return false;
        auto* tabs = static_cast<QTabWidget*>(widget);
        QStringList pages;
        // Pages are named by their control's Name or by index; setCurrentIndex raises
        // currentChanged, which passes the index to the control.
        for (const auto& page : control.Children()) pages << Q(page->Name());
        const int page = ItemOf(pages, value);
        if (page < 0) return false;
        tabs->setCurrentIndex(page);
        return true;
    }
    case TControlKind::ckGrid: {
        auto* table = static_cast<QTableWidget*>(widget);
        if (action == TWidgetAction::waDblClick) {
            // The double click goes to the current row, or to row 0 when there is none.
            emit table->cellDoubleClicked(std::max(table->currentRow(), 0), 0);
            return true;
        }
        // "3", or "1,3" to mark those rows: the rows selected, the current one the first
        std::vector<int> rows;
        // "1,3" selects rows 1 and 3, clearing the rest, and makes row 1 current without changing
        // that selection; this raises itemSelectionChanged, marking {1, 3}, and
        // currentCellChanged, calling MoveTo(1). Any action other than set, or any bad row,
        // refuses before anything changes.
        for (const auto& part : Q(value).split(',')) {
            const auto row = os::ParseNumber<int>(S(part.trimmed()));
            if (!set || !row || *row < 0 || *row >= table->rowCount()) return false;   // refusals: the control's
            rows.push_back(*row);
        }
        if (rows.empty()) return false;
        QItemSelection selection;
        for (int row : rows) selection.select(table->model()->index(row, 0), table->model()->index(row, 0));
        table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->setCurrentCell(rows.front(), 0, QItemSelectionModel::NoUpdate);
        return true;
    }
    case TControlKind::ckTreeView: {
        if (!set) return false;
        std::vector<TTreeView::TNode*> nodes;
        try {
            nodes = static_cast<TTreeView&>(control).NodesOf(value);
        } catch (const TError&) {
            return false;   // the control refuses it in its own words
        }
        auto* tree = static_cast<QTreeWidget*>(widget);
        QItemSelection selection;
        QTreeWidgetItem* first = nullptr;
        // Nodes the widget shows no item for are skipped; when none is found, the value is
        // refused.
        for (TTreeView::TNode* node : nodes)
            if (QTreeWidgetItem* item = impl_->ItemOf(control, node)) {
                const QModelIndex index = tree->indexFromItem(item);
                selection.select(index, index);
                if (!first) first = item;
            }
        if (!first) return false;
        tree->scrollToItem(first);
        // Selecting raises itemSelectionChanged, whose handler passes the selected nodes to the
        // control.
        tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    default: return false;
    }
}

// Kept as a QPointer, so a host window deleted later reads as null and dialogs then open without
// an owner.
void TQtUi::SetHostWindow(QWidget* window) { impl_->host = window; }

QWidget* TQtUi::WidgetOf(const TControl& control) const
{
    // Windows are searched in opening order; the first one with a widget for the control answers.
    for (const auto& window : impl_->windows)
        if (QWidget* widget = window->WidgetOf(control)) return widget;
    return nullptr;
}

bool TQtUi::SavePicture(const TForm& form, const std::string& file) const
{
    TQtWindow* window = impl_->WindowOf(form);
    if (!window) return false;
    // Pending events run first so the picture shows the widgets as last synced and laid out; false
    // when the form has no window or the PNG cannot be saved.
    QCoreApplication::processEvents();
    return window->Dialog().grab().save(Q(file), "PNG");
}

} // namespace vardel::ui
