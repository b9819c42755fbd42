/*
 * Tests map windows by rendering them to image files and checking pixels, and by reading window
 * functions, themes, projection choice, errors and saved workspaces. TWindowTest's constructor
 * builds a table of four objects and a map window over it; Save writes the front window as PNG or
 * JPEG with the asked size and resolution and decodes the file into a TImage through cairo or
 * libjpeg. Pixel checks use Near, a per-channel tolerance, and DarkPixels, which counts near-black
 * pixels in a rectangle where a label is expected. Projection choice runs under a headless UI that
 * records the dialogs shown and plays back preset selections and clicks.
 */
#include "EngineFixture.h"

#include "TestSupport.h"
#include "platform/os/Error.h"
#include "platform/ui/HeadlessUi.h"

#include <cairo.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace vardel::mapengine::test {
namespace {

// A decoded image: size, density in dots per inch, RGB pixels.
struct TImage {
    int Width = 0, Height = 0, Dpi = 0;
    // Three bytes per pixel, row after row from the top.
    std::vector<unsigned char> Rgb;
    // Returns the pixel packed as 0xRRGGBB; in a 1000-wide image (2, 1) starts at byte (1 · 1000 +
    // 2) · 3 = 3006.
    unsigned Pixel(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * Width + x) * 3;
        return (Rgb[i] << 16) | (Rgb[i + 1] << 8) | Rgb[i + 2];
    }
};

// Reads the whole file as bytes.
std::vector<unsigned char> Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Joins size bytes from position at, most significant first: 00 00 27 10 gives 10000; b.at throws
// when the range passes the end.
unsigned BigEndian(const std::vector<unsigned char>& b, size_t at, int size)
{
    unsigned v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | b.at(at + i);
    return v;
}

TImage ReadPng(const std::string& file)
{
    TImage image;
    const auto bytes = Bytes(file);
    const std::string text(bytes.begin(), bytes.end());
    // In the pHYs chunk the x density in pixels per unit follows the tag, and the byte at offset
    // 12 is the unit, 1 meaning the metre; 10000 per metre times 0.0254 rounds to 254 dpi.
    const size_t phys = text.find("pHYs");
    if (phys != std::string::npos && bytes.at(phys + 12) == 1)
        image.Dpi = static_cast<int>(BigEndian(bytes, phys + 4, 4) * 0.0254 + 0.5);
    // cairo's image data holds native 32-bit words with red in bits 16..23, so the shifts below
    // give R, G and B whatever the byte order.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    image.Width = cairo_image_surface_get_width(surface);
    image.Height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            // Each row starts stride bytes after the previous one, which can exceed Width · 4.
            const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
            image.Rgb.insert(image.Rgb.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                               static_cast<unsigned char>(p)});
        }
    cairo_surface_destroy(surface);
    return image;
}

TImage ReadJpeg(const std::string& file)
{
    TImage image;
    // The unique_ptr closes the file on every return.
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    jpeg_decompress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in.get());
    jpeg_read_header(&info, TRUE);
    // RGB output makes each scanline three bytes per pixel, the layout of TImage.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image.Width = static_cast<int>(info.output_width);
    image.Height = static_cast<int>(info.output_height);
    // A density unit of 1 is dots per inch; any other unit leaves Dpi 0.
    image.Dpi = info.density_unit == 1 ? info.X_density : 0;
    image.Rgb.resize(static_cast<size_t>(image.Width) * image.Height * 3);
    // Each scanline is decoded straight into its row of Rgb.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.Rgb.data() + static_cast<size_t>(info.output_scanline) * image.Width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

// A text as a string literal of the map language holds it.
std::string Escaped(const std::string& text)
{
    std::string out;
    // Each quote is doubled: a"b becomes a""b.
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out;
}

// True when each of the three channels differs by at most tolerance: 0xF01010 against 0xFF0000
// differs by 15, 16 and 16, near at 40.
bool Near(unsigned actual, unsigned expected, int tolerance = 40)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((actual >> shift) & 255) - static_cast<int>((expected >> shift) & 255)) >
            tolerance)
            return false;
    return true;
}

// Counts pixels within 100 of black in each channel over x0 ≤ x < x1, y0 ≤ y < y1.
int DarkPixels(const TImage& image, int x0, int y0, int x1, int y1)
{
    int dark = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(image.Pixel(x, y), 0x000000, 100)) ++dark;
    return dark;
}

// A plot with one red region (0..100, 0..100), a blue polyline along y = 150, a green square
// symbol at (150, 50) and a labelled blank point at (150, 150); the window shows 200 m around
// (100, 100).
class TWindowTest : public TEngineTest {
protected:
    // The session system is set to the table's before the objects are created; only the last point
    // has a non-empty Номер, the text the label tests look for.
    TWindowTest()
    {
        Do("Create Table Участки (Номер Char(20)) File \"" + Path("Участки.tab") + "\"");
        Do(std::string("Create Map For Участки ") + kPlane);
        Do("Set CoordSys Table Участки");
        Do("Dim o As Object");
        Do("Create Region Into Variable o 1 4 (0,0) (100,0) (100,100) (0,100) Pen (1,2,0) Brush (2,16711680,16777215)");
        Do("Insert Into Участки (Номер, obj) Values (\"\", o)");
        Do("Create Pline Into Variable o 2 (0,150) (100,150) Pen (3,2,255)");
        Do("Insert Into Участки (Номер, obj) Values (\"\", o)");
        Do("Create Point Into Variable o (150,50) Symbol (32,65280,12)");
        Do("Insert Into Участки (Номер, obj) Values (\"\", o)");
        Do("Create Point Into Variable o (150,150) Symbol (31,0,12)");
        Do("Insert Into Участки (Номер, obj) Values (\"Метка 1\", o)");
        Do("Map From Участки Position (0,0) Units \"cm\" Width 10 Units \"cm\" Height 10 Units \"cm\"");
        // A 200 m view of a 10 cm window centred on (100, 100) shows x and y from 0 to 200.
        Do("Set Map Center (100,100) Zoom 200 Units \"m\"");
    }

    // Save: the file name depends only on the type, so each save replaces the previous one; any
    // type other than "PNG" is decoded as JPEG.
    TImage Save(const std::string& type, double cm, double dpi)
    {
        const std::string file = Path("окно." + type);
        Do("Save Window FrontWindow() As \"" + file + "\" Type \"" + type + "\" Width " + std::to_string(cm) +
           " Units \"cm\" Height " + std::to_string(cm) + " Units \"cm\" Resolution " + std::to_string(dpi));
        return type == "PNG" ? ReadPng(file) : ReadJpeg(file);
    }
};

TEST_F(TWindowTest, SavedImagesHaveTheAskedSizeDensityAndContent)
{
    // Labels of layer 1 show Номер, so only the labelled point draws dark text.
    Do("Set Map Layer 1 Label Font (\"Times new Roman CYR\",0,12,0) Position Center With Номер Auto On");
    struct TCase {
        const char* Type;
        double Cm, Dpi;
        int Pixels;
    } cases[] = {{"PNG", 10, 254, 1000}, {"JPEG", 10, 254, 1000}, {"JPEG", 5, 100, 197}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Dpi));
        const TImage image = Save(c.Type, c.Cm, c.Dpi);
        EXPECT_EQ(image.Width, c.Pixels);
        EXPECT_EQ(image.Height, c.Pixels);
        EXPECT_EQ(image.Dpi, static_cast<int>(c.Dpi));
        // The pixel positions below hold only for the 1000-pixel images.
        if (c.Pixels != 1000) continue;
        // 5 pixels a metre, (100, 100) at the middle
        EXPECT_TRUE(Near(image.Pixel(250, 750), 0xFF0000)) << std::hex << image.Pixel(250, 750);   // region fill
        EXPECT_TRUE(Near(image.Pixel(600, 750), 0xFFFFFF)) << std::hex << image.Pixel(600, 750);   // outside it
        EXPECT_TRUE(Near(image.Pixel(250, 250), 0x0000FF)) << std::hex << image.Pixel(250, 250);   // the polyline
        EXPECT_TRUE(Near(image.Pixel(750, 750), 0x00FF00)) << std::hex << image.Pixel(750, 750);   // the symbol
        // The labelled point (150, 150) lands at pixel (750, 250); the box 690..810 by 220..280
        // surrounds it.
        EXPECT_GT(DarkPixels(image, 690, 220, 810, 280), 50);                                       // the label
    }
}

TEST_F(TWindowTest, LabelsAndThemesFollowTheLayerSettings)
{
    // Without Label On the box around the point holds no dark pixel.
    EXPECT_EQ(DarkPixels(Save("PNG", 10, 254), 690, 220, 810, 280), 0) << "labels are off until asked for";
    // The region's Номер is "", so the theme fills it with the brush of that value, blue at the
    // pixel checked.
    Do("Shade Window FrontWindow() Участки With Номер Values \"\" Brush (2,255,0), \"x\" Brush (2,0,0) "
       "Default Brush (1,0,0) Pen (1,2,0) Line (1,2,0)");
    const TImage image = Save("PNG", 10, 254);
    EXPECT_TRUE(Near(image.Pixel(250, 750), 0x0000FF)) << std::hex << image.Pixel(250, 750);
}

TEST_F(TWindowTest, RangeThemesShadeByTheRangeTheValueFallsIn)
{
    // the region is 10 000 sq m: a range includes its minimum, and its maximum only when last
    struct TCase {
        const char* Ranges;
        unsigned Fill;
    } cases[] = {
        {"0 : 10000 Brush (2,255,0), 10000 : 20000 Brush (2,65280,0)", 0x00FF00},
        {"0 : 5000 Brush (2,255,0), 5000 : 10000 Brush (2,65280,0)", 0x00FF00},
        {"-1 : 5000 Brush (2,255,0)", 0xFFFFFF},
        {"Apply All Use Color 0 : 20000 Brush (2,255,0)", 0x0000FF},
    };
    // The region's area of 10000 falls in 10000 : 20000 because a minimum is included; in 5000 :
    // 10000 because the last range includes its maximum; in no range of -1 : 5000, taking the
    // white default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ranges);
        Do("Shade Window FrontWindow() Участки With Area(obj, \"sq m\") Ranges " + std::string(c.Ranges) +
           " Default Brush (2,16777215,0)");
        const TImage image = Save("PNG", 10, 254);
        EXPECT_TRUE(Near(image.Pixel(250, 750), c.Fill)) << std::hex << image.Pixel(250, 750);
    }
    // The window's recreate text must list the last theme's range.
    const std::string recreate = Eval("WindowInfo(FrontWindow(),15)");
    EXPECT_NE(recreate.find("Ranges\n  0 : 20000 Brush (2,255,0)\n  Default"), std::string::npos) << recreate;
    // A range whose minimum exceeds its maximum is refused, and so is one without its colon.
    EXPECT_THAT(DoError("Shade Window FrontWindow() Участки With Area(obj, \"sq m\") Ranges 5 : 1 Brush (2,255,0)"),
                HasSubstr("Неверный диапазон: 5 : 1"));
    EXPECT_THAT(DoError("Shade Window FrontWindow() Участки With Area(obj, \"sq m\") Ranges 1 5 Brush (2,255,0)"),
                HasSubstr("(ожидается \":\") у \"5 Brush"));
}

TEST_F(TWindowTest, RegionsKeepTheirHolesAcrossTheBandsOfThePicture)
{
    // A square with a 40..60 hole replaces row 1's object.
    Do("Create Region Into Variable o 2 4 (0,0) (100,0) (100,100) (0,100) 4 (40,40) (60,40) (60,60) (40,60) "
       "Pen (1,2,0) Brush (2,16711680,16777215)");
    Do("Update Участки Set obj = o Where RowID = 1");
    Do("Create Pline Into Variable o 2 (0,190) (200,190) Pen (3,3,255)");   // dashed
    Do("Insert Into Участки (Номер, obj) Values (\"\", o)");
    const TImage image = Save("PNG", 10, 254);
    int wrong = 0;
    // Column x 100 is map x 20, beside the hole; rows 505..994 cover map y 99 down to 1, so every
    // pixel there must be red.
    for (int y = 505; y < 995; ++y) wrong += !Near(image.Pixel(100, y), 0xFF0000);   // through the seams of the bands
    EXPECT_EQ(wrong, 0);
    // (250, 750) is map (50, 50), inside the hole.
    EXPECT_TRUE(Near(image.Pixel(250, 750), 0xFFFFFF)) << std::hex << image.Pixel(250, 750);   // the hole
    // (350, 650) is map (70, 70), between the hole and the outer edge.
    EXPECT_TRUE(Near(image.Pixel(350, 650), 0xFF0000)) << std::hex << image.Pixel(350, 650);
    int blue = 0;
    // Row 50 is map y 190, the dashed polyline running across the whole 0..200 view.
    for (int x = 0; x < 1000; ++x) blue += Near(image.Pixel(x, 50), 0x0000FF);
    EXPECT_GT(blue, 300);   // the dashes
    EXPECT_LT(blue, 950);   // and the gaps between them
}

TEST_F(TWindowTest, AFailedSaveLeavesNoHalfImage)
{
    // A folder under the image's name makes the write fail.
    std::filesystem::create_directory(Path("занято.png"));
    EXPECT_THAT(DoError("Save Window FrontWindow() As \"" + Path("занято.png") + "\" Type \"PNG\" Resolution 96"),
                HasSubstr("Не удалось записать файл \"" + Path("занято.png") + "\""));
    EXPECT_TRUE(std::filesystem::is_directory(Path("занято.png")));
    // No ".part" file is left after the failed write.
    EXPECT_FALSE(std::filesystem::exists(Path("занято.png.part")));
    // A missing folder is reported by name.
    EXPECT_THAT(DoError("Save Window FrontWindow() As \"" + Path("нет/окно.png") + "\" Type \"PNG\""),
                HasSubstr("Папка \"" + Path("нет") + "\" не существует"));
}

TEST_F(TWindowTest, TheProjectionIsChosenAmongTheSystemsTheEngineKnows)
{
    const std::string given =
        "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0 Bounds (0, 0) (10000000, 10000000)";
    struct TCase {
        const char* Choice;   // nullptr: the user cancels
        std::string Initial;
        int Bounds;
        std::string Start, End;   // of the answer
    } cases[] = {
        {"План в метрах", "", 0, "CoordSys Nonearth Units \"m\"", "\"m\""},
        {"План в метрах", "", 1, "CoordSys Nonearth Units \"m\"", "(100000000, 100000000)"},
        {"Таблица Участки", "", 1, "CoordSys Nonearth", "(100000, 100000)"},
        {"", given, 1, "CoordSys Earth Projection 8, 1001", "(10000000, 10000000)"},
        {"", given, 0, "CoordSys Earth Projection 8, 1001", "7500000, 0"},
        {"Долгота / Широта (Пулково 1942)", "не система координат", 0, "CoordSys Earth Projection 1, 1001", "1001"},
        {nullptr, given, 1, "", ""},
    };
    // A fresh headless UI is installed for each case: a non-empty Choice picks that entry of
    // cbProjection, an empty one keeps the initial text, and nullptr clicks nothing, which gives
    // an empty answer; the dialog is shown once in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Choice ? c.Choice : "cancel");
        auto headless = std::make_shared<ui::THeadlessUi>();
        ui::TScopedUi scoped(headless);
        if (c.Choice) {
            if (*c.Choice) headless->Set("cbProjection", c.Choice);
            headless->Click("btOK");
        }
        const std::string answer =
            Eval("ChooseProjection$(\"" + Escaped(c.Initial) + "\", " + std::to_string(c.Bounds) + ")");
        EXPECT_TRUE(answer.starts_with(c.Start)) << answer;
        EXPECT_TRUE(answer.ends_with(c.End)) << answer;
        EXPECT_EQ(headless->Shown, std::vector<std::string> {"Выбор проекции"});
    }
    // The window number set here is read back through SystemInfo(7).
    Do("Set Application Window 777");
    EXPECT_EQ(Eval("SystemInfo(7)"), "777");
}

TEST_F(TWindowTest, WindowFunctionsDescribeTheWindow)
{
    const std::string id = Eval("FrontWindow()");
    Do("Set Paper Units \"cm\"");
    Do("Set Window " + id + " Title \"Технический план\" Printer Default Snap Mode On");
    Do("Set Map Window " + id + " Layer Участки Editable On Selectable Off");
    const std::pair<std::string, std::string> cases[] = {
        {"NumWindows()", "1"},
        {"WindowID(1)", id},
        {"WindowInfo(" + id + ",1)", "Технический план"},
        {"WindowInfo(1,1)", "Технический план"},
        {"WindowInfo(" + id + ",3)", "1"},
        {"WindowInfo(" + id + ",4)", "10"},
        {"MapperInfo(" + id + ",1)", "200"},
        {"MapperInfo(" + id + ",3)", "100"},
        {"MapperInfo(" + id + ",5)", "0"},
        {"MapperInfo(" + id + ",9)", "1"},
        {"MapperInfo(" + id + ",10)", "1"},
        {"LayerInfo(" + id + ",1,1)", "Участки"},
        {"LayerInfo(" + id + ",\"Участки\",3)", "F"},
        
    };
    // WindowInfo accepts the window id or the window's number 1; the 200 and 100 of MapperInfo
    // match the Zoom and Center set in the constructor.
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;

    // The objects span 0..150, so fitting them sets the values to 150 and 75.
    Do("Set Map Window " + id + " Zoom Entire Layer 1");
    EXPECT_EQ(Eval("MapperInfo(" + id + ",3)"), "75");   // objects span 0..150
    EXPECT_EQ(Eval("MapperInfo(" + id + ",1)"), "150");
    EXPECT_EQ(Eval("WindowInfo(1011,4)"), Eval("1280/96*2.54"));

    // Closing the table closes its window, so the old id then fails with a message that no window
    // is open.
    Do("Close Table Участки");
    EXPECT_EQ(Eval("NumWindows()"), "0");
    EXPECT_EQ(Eval("FrontWindow()"), "0");
    EXPECT_THAT(EvalError("WindowInfo(" + id + ",1)"), StartsWith("Окно " + id + " не существует; открытых окон нет"));
}

TEST_F(TWindowTest, WrongWindowStatementsFailWithoutChangingTheWindow)
{
    const std::string id = Eval("FrontWindow()");
    const struct {
        const char* Statement;
        std::string Error;
    } cases[] = {
        {"Set Map Window 99999 Zoom 10", "Окно 99999 не существует; открыты окна: " + id},
        {"Set Map Layer Кварталы Editable On", "Слой Кварталы не найден в окне карты; слои окна " + id + ": Участки"},
        {"Shade Window FrontWindow() Участки With НетТакой Values 1 Brush (2,0,0)",
         "Колонка НетТакой не найдена в таблице Участки"},
        {"Map From НетТакой", "Таблица НетТакой не открыта; открыты: Участки"},
        {"Save Window FrontWindow() As \"x.bmp\" Type \"BMP\"", "Тип изображения BMP не поддерживается"},
        {"Set Map Zoom -5", "Неверный масштаб окна карты"},
    };
    // Each refused statement names what does exist; afterwards the zoom must still be 200.
    for (const auto& c : cases) EXPECT_THAT(DoError(c.Statement), StartsWith(c.Error)) << c.Statement;
    EXPECT_EQ(Eval("MapperInfo(" + id + ",1)"), "200");
}

TEST_F(TWindowTest, WorkspaceReopensTablesAndWindows)
{
    const std::string id = Eval("FrontWindow()");
    // Doubled quotes put "1" in quotes into the title.
    Do("Set Window " + id + " Title \"Чертеж \"\"1\"\"\"");
    Do("Set Map Layer 1 Label Line Simple Font (\"Times new Roman CYR\",0,8,0) Position Below Right With Номер "
       "Overlap On Auto On Visibility On");
    Do("Shade Window " + id +
       " Участки With Номер Values \"Метка 1\" Brush (2,255,0) Symbol (34,0,12) Default Brush (1,0,0)");
    Do("Commit Table Участки");
    const std::string recreate = Eval("WindowInfo(" + id + ",15)");
    EXPECT_NE(recreate.find("Map From Участки"), std::string::npos) << recreate;
    Do("Save Workspace As \"проект.wor\"");
    const std::string saved = vardel::test::ReadText(Folder.Path() / "проект.wor");
    // The name spelled as in this source must not appear in the text read back from the file.
    EXPECT_EQ(saved.find("Участки"), std::string::npos) << "the file is in Windows-1251";

    // After the restart Run Application replays the workspace, which must reopen the one table and
    // the window with its title, center, zoom and recreate text unchanged.
    Restart();
    MI->SetBaseFolder(Folder.Path() / "..");
    Do("Run Application \"" + Path("проект.wor") + "\"");
    const std::string again = Eval("FrontWindow()");
    EXPECT_EQ(Eval("NumTables()"), "1");
    EXPECT_EQ(Eval("WindowInfo(" + again + ",1)"), "Чертеж \"1\"");
    EXPECT_EQ(Eval("MapperInfo(" + again + ",3)"), "100");
    EXPECT_EQ(Eval("MapperInfo(" + again + ",1)"), "200");
    EXPECT_EQ(Eval("WindowInfo(" + again + ",15)"), recreate);
}

} // namespace
} // namespace vardel::mapengine::test
