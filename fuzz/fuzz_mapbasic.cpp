// MapBasic expressions as the map engine evaluates them: lexer, parser and evaluator, over a small
// table and a few variables made once in a private folder. Only expressions are evaluated: no
// statement runs on an input, so nothing an input says is ever written.
#include "FuzzSupport.h"

#include "platform/mapengine/Engine.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/ui/HeadlessUi.h"

#include <memory>
#include <string>

namespace {

using namespace vardel;

struct TEvalSession {
    TEvalSession()
    {
        Engine.SetBaseFolder(Folder.Path());
        const std::string table = os::Quoted((Folder.Path() / "ОКС.tab").string());
        const std::string statements[] = {
            "Set CoordSys Nonearth Units \"m\" Bounds (0, 0) (100000, 100000)",
            "Create Table ОКС (Nn Integer, Номер_ОН Integer, Тип_контура Char(10), Mt Float, Площадь Decimal(20,2), "
            "ID_контура Char(10), Дата Date, Есть Logical) File " +
                table,
            "Create Map For ОКС CoordSys Nonearth Units \"m\" Bounds (0, 0) (100000, 100000)",
            "Dim v As Object, w As Object, p As Object, n As Integer, x As Float, s As String",
            "Create Region Into Variable v 2 4 (0,0) (10,0) (10,10) (0,10) 4 (4,4) (6,4) (6,6) (4,6) "
            "Pen (2,2,255) Brush (2,65280,16777215)",
            "Create Pline Into Variable w 3 (0,0) (10,0) (20,5)",
            "Create Point Into Variable p (5, 5) Symbol (34,0,6)",
            "n = 4",
            "x = 2.5",
            "s = \"1.5\"",
            "Insert Into ОКС (Nn, Номер_ОН, Тип_контура, Mt, Площадь, ID_контура, Есть, obj) "
            "Values (1, 7, \"сущ\", 1.5, 12.35, \"к1\", 1, v)",
            "Insert Into ОКС (Nn, Номер_ОН, Тип_контура, Mt, Площадь, ID_контура, obj) "
            "Values (2, 8, \"обр\", 0, 0.5, \"к2\", w)",
            "Insert Into ОКС (Nn, Номер_ОН, Тип_контура, obj) Values (3, 7, \"удал\", p)",
            "Insert Into ОКС (Nn) Values (4)",
            "Commit Table ОКС",
            "Fetch First From ОКС",
        };
        for (const std::string& statement : statements) {
            try {
                Engine.Do(statement);
            } catch (const TError& e) {
                fuzz::SetupFailed(statement.c_str(), e.what());
            }
        }
    }

    // No dialog an expression opens waits for anyone: each is cancelled.
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    os::TTempFolder Folder {"fuzz-mapbasic"};
    mapengine::TMapEngine Engine;
};

} // namespace

VARDEL_FUZZ_SESSION(TEvalSession)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TEvalSession& session = fuzz::Session<TEvalSession>();
    const std::string expression(fuzz::Text(data, size));
    fuzz::Refusable([&] { session.Engine.Eval(expression); });
    session.Ui->Messages.clear();
    session.Ui->Dialogs.clear();
    return 0;
}
