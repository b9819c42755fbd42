// The technical-plan package end to end: the general sections, the files of the package, the
// checks that continue, validation, signing and the archive.
#include "TPFixture.h"
#include "TestPki.h"
#include "TestSupport.h"

#include "common/u_comxml.h"
#include "common/u_config.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"
#include "platform/raster/ImageWriter.h"
#include "platform/sign/Cms.h"
#include "platform/xml/Document.h"
#include "tpxml/f_filelist.h"
#include "tpxml/f_sprselect.h"
#include "tpxml/f_tpxml.h"
#include "tpxml/u_xml_general.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

// Cadastral number of the one building the fixture registers. The OKS row and its map contour are
// tied through the row's ID.
constexpr const char* kBuilding = "77:01:0001001:1001";

// Blob column value made from the bytes of a string, used for the file columns.
db::TValue Bytes(const std::string& text)
{
    return db::TValue(db::TBlob(text.begin(), text.end()));
}

// Paths relative to the folder and written with forward slashes, so the expected sets read the
// same on every platform.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).generic_string());
    return names;
}

std::set<std::string> ZipEntries(const fs::path& archive)
{
    std::set<std::string> names;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty set. The comparison that follows then fails
    // instead of crashing.
    if (!zip) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) names.insert(zip_get_name(zip, i, 0));
    zip_close(zip);
    return names;
}

// A change plan of one registered building with its contour on the map, complete general data,
// customers of every kind, documents with files and the survey data.
class TExportTest : public ::testing::Test {
protected:
    // Plan type 10 and work kind 3, the change kind in the work kinds table.
    TTPFixture F {10, 3};

    TExportTest()
    {
        F.FillEngineer();
        AddBuilding();
        AddClients();
        AddDocuments();
        // The point's name is stored with a literal "%d", which the package must carry
        // unformatted. The coordinates come out with two decimals: 12345.678 becomes 12345.68, and
        // 23456.7849 becomes 23456.78.
        F.Sql("Insert Into Геопункты (Тип, Наименование_сети, Класс_сети, Название, Тип_МЗ, X, Y, "
              "Состояние_наружное_знака, CsCode) Values (0, 'ГГС', '3 класс', 'Пункт %d', 'центр', "
              "12345.678, 23456.7849, 'сохранился', '77.1')");
        F.Sql("Insert Into Средства_измерения (Наименование, Сертификат, Свидетельство) "
              "Values ('Тахеометр Leica TS06', '1234567', 'Свидетельство о поверке № 1')");
        // Three scheme rows, where only the third has a file. The export writes that one, as
        // SchemeGeodesicPlotting_1.PDF.
        for (const char* file : std::initializer_list<const char*> {nullptr, nullptr, "%PDF-schema"})
            F.Sql("Insert Into SchemeGeodesicPlotting (File_Name, File_Kind, File_Obj) Values ('s.pdf', 'PDF', :F)",
                  {{"F", file ? Bytes(file) : db::TValue()}});
        // A contour diagram row with a file. The package test expects no DiagramContour element
        // for this plan.
        F.Sql("Insert Into DiagramContour (File_Name, File_Kind, File_Obj) Values ('d.jpg', 'JPG', :F)",
              {{"F", Bytes("jpeg")}});
    }

    void AddBuilding()
    {
        F.Sql("Insert Into OKS (Nn, OKS_Type, OKS_State, Cadastral_Number, Ass_Code, OKS_Name) "
              "Values (1, 10, 3, :C, '204001000000', 'Жилой дом')",
              {{"C", db::TValue(kBuilding)}});
        // The contour row inserted below refers to this building through Номер_ОН.
        const auto id = F.PrjDb->Scalar("Select Max(ID) From OKS").AsInteger();
        TMapInfo& mi = *F.MI;
        mi.Exec("Set CoordSys Table ОКС");
        mi.Exec("Dim o As Object");
        // A 20 × 10 m rectangle in the map units of the ОКС table.
        mi.Exec("Create Region Into Variable o 1 4 (2200000, 460000) (2200020, 460000) (2200020, 460010) "
                "(2200000, 460010)");
        mi.Exec("Insert Into ОКС (Nn, Номер_ОН, Тип_ОН, Номер_контура, Тип_контура, Расположение, "
                "Система_координат, ID_контура, obj) Values (1, " + std::to_string(id) +
                ", \"ОКС\", \"1\", \"сущ\", \"\", \"77.1\", \"К1\", o)");
        // The four corners of the same rectangle. Each point's Nn and number is its 1-based
        // position n, all tied to contour К1.
        const double corners[][2] = {{2200000, 460000}, {2200020, 460000}, {2200020, 460010}, {2200000, 460010}};
        int n = 0;
        for (const auto& c : corners) {
            ++n;
            mi.Exec("Create Point Into Variable o (" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ")");
            mi.Exec("Insert Into ОКС_точки (Nn, Nпол, Номер_точки, Метод_измерений, Mt, ID_контура, obj) Values (" +
                    std::to_string(n) + ", 1, " + std::to_string(n) + ", \"Геодезический метод\", 0.1, \"К1\", o)");
        }
        // Both map tables are committed before the export reads them.
        mi.Exec("Commit Table ОКС");
        mi.Exec("Commit Table ОКС_точки");
        ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    }

    void AddClients()
    {
        F.PrjDb->Execute("Insert Into Documents (Code_Document, NameDoc, Number, DateDoc) "
                         "Values ('008001001000', 'Паспорт гражданина РФ', '45 01 123456', '2005-03-04')");
        // Each ID is read with Max(ID) straight after its own insert, so no other insert may come
        // between the two.
        const auto passport = F.PrjDb->Scalar("Select Max(ID) From Documents").AsInteger();
        F.PrjDb->Execute("Insert Into Locations (Region, City_Name, City_Type, Street_Name, Street_Type, "
                         "Level1_Value, Level1_Type) Values ('77', 'Москва', 'г', 'Ленина', 'ул', '5', 'д')");
        const auto home = F.PrjDb->Scalar("Select Max(ID) From Locations").AsInteger();
        F.PrjDb->Execute("Insert Into Locations (Region, Postal_Code, City_Name, City_Type) "
                         "Values ('77', '101000', 'Москва', 'г')");
        const auto office = F.PrjDb->Scalar("Select Max(ID) From Locations").AsInteger();
        // The customer types run 0 to 3. The XML checks expect Person, Organization, Governance
        // and ForeignOrganization in that order, with two persons first.
        F.Sql("Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_FirstName, Person_SNILS) "
              "Values (1, 0, 'Иванов', 'Иван', '11223344595')");
        F.Sql("Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_FirstName, Person_Location_ID, "
              "Person_Document_ID) Values (2, 0, 'Сидорова', 'Анна', :L, :D)",
              {{"L", db::TValue(home)}, {"D", db::TValue(passport)}});
        F.Sql("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_INN, Organization_OGRN) "
              "Values (3, 1, 'ООО \"Ромашка\"', '7701234567', '1027700000001')");
        F.Sql("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_INN, Organization_OGRN) "
              "Values (4, 2, 'Администрация района', '7709876543', '1037700000002')");
        // The foreign organization has no INN, and the package test expects no INN element for it.
        F.Sql("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_Country, "
              "Organization_RegNumber, Organization_RegDate, Organization_Location_ID) "
              "Values (5, 3, 'Acme Ltd', 'Великобритания', 'UK-778899', '2010-01-15', :L)",
              {{"L", db::TValue(office)}});
    }

    void AddDocuments()
    {
        // One document is input data and appendix at once; another appendix is an archive.
        F.Sql("Insert Into Documents (Code_Document, NameDoc, Number, DateDoc, AppliedFile, AppliedFile_Type, "
              "AppliedFile_Name, AppliedFile_Sign) Values ('558101010000', 'Разрешение на строительство', "
              "'77-101-2020', '2020-02-03', :F, 'PDF', '../../разрешение.pdf', :S)",
              {{"F", Bytes("%PDF-permit")}, {"S", Bytes("signature")}});
        const auto permit = F.PrjDb->Scalar("Select Max(ID) From Documents").AsInteger();
        F.Sql("Insert Into Documents (Code_Document, NameDoc, DateDoc, AppliedFile, AppliedFile_Type, "
              "AppliedFile_Name) Values ('558203000000', 'Проектная документация', '2019-05-06', :F, 'ZIP', "
              "'проект.zip')",
              {{"F", Bytes("PK-project")}});
        const auto project = F.PrjDb->Scalar("Select Max(ID) From Documents").AsInteger();
        // The permit is both input data and appendix, and the project is an appendix only. So the
        // permit file is referred to twice but written once.
        F.Sql("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) Values (1, :D, 1, 1)",
              {{"D", db::TValue(permit)}});
        F.Sql("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) Values (2, :D, 0, 1)",
              {{"D", db::TValue(project)}});
    }

    tpxml::TExportRequest Request(const std::string& name, bool separate = true)
    {
        tpxml::TExportRequest request;
        request.Folder = (F.Folder.Path() / name).string();
        // With SeparateFolder set, document files go into an AppliedFiles subfolder. Without it,
        // the tests find them directly in the package folder.
        request.SeparateFolder = separate;
        return request;
    }

    // The signing tool in the application folder with one signer issued by a trusted test root.
    void InstallSigner()
    {
        const fs::path app = F.App;
        fs::create_directories(app / "Win64");
        // Overwriting lets the signing tool be installed even when the file is already there.
        fs::copy_file(VARDEL_SIGN_TOOL_PATH, app / "Win64" / "vardel-sign", fs::copy_options::overwrite_existing);
        fs::create_directories(app / "Certificates" / "Roots");
        fs::copy_file(Pki.Issue("Исполнитель", "rsa"), app / "Certificates" / "signer.pem");
        fs::copy_file(Pki.RootCertificate(), app / "Certificates" / "Roots" / "root.crt");
    }

    // Pki is declared after F, because it is built inside F's temporary folder.
    test::TTestPki Pki {F.Folder.Path() / "pki"};

    fs::path XmlOf(const tpxml::TExportRequest& request) const
    {
        // The package XML is named after DocGUID, which is read after Run.
        return fs::path(request.Folder) / ("GKUOKS_" + F.Export->DocGUID + ".xml");
    }
};

TEST_F(TExportTest, PackageValidatesWithEveryCustomerKindAndDocumentFiles)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    const auto request = Request("package");
    // On failure the first recorded error is streamed with the assertion.
    ASSERT_TRUE(F.Export->Run(request)) << (F.Errors().empty() ? "" : F.Errors().front());
    EXPECT_TRUE(F.Errors().empty());
    EXPECT_EQ(F.Ui->Messages.back().Text, "Экспорт завершен.");
    EXPECT_EQ(F.Ui->Messages.back().Caption, "Информация");
    // The XML is validated against the schema copy in the application folder, the same one the
    // export uses.
    EXPECT_TRUE(SchemaErrors(XmlOf(request).string(), F.App + "Схемы/TP_v07/TP_v07.xsd", "").empty());

    const std::string g = F.Export->DocGUID;
    // 36 characters: a GUID in its hyphenated text form.
    EXPECT_EQ(g.size(), 36u);
    // Exactly these five files. The permit is written once with its stored signature, no file is
    // written for the contour diagram, and only the one scheme row with a file is written.
    EXPECT_EQ(FilesBelow(request.Folder),
              (std::set<std::string> {"GKUOKS_" + g + ".xml", "AppliedFiles/разрешение.pdf",
                                      "AppliedFiles/разрешение.pdf.sig", "AppliedFiles/проект.zip",
                                      "AppliedFiles/SchemeGeodesicPlotting_1.PDF"}));
    EXPECT_EQ(ReadText(fs::path(request.Folder) / "AppliedFiles" / "SchemeGeodesicPlotting_1.PDF"), "%PDF-schema");

    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(XmlOf(request)));
    EXPECT_EQ(doc.Root().Attribute("GUID"), g);
    const auto text = [&](const std::string& xpath) {
        const xml::TNode node = doc.SelectSingleNode(xpath);
        return node ? node.Text() : std::string("<нет>");
    };
    EXPECT_EQ(doc.SelectNodes("/TP/Building/GeneralCadastralWorks/Clients/Client").size(), 5u);
    EXPECT_EQ(text("//Client[1]/Person/SNILS"), "11223344595");
    // The address is assembled from the region, the city with its type, the street with its type
    // and the house with its type.
    EXPECT_EQ(text("//Client[2]/Person/Address"), "Москва, Москва г, ул Ленина, д 5");
    EXPECT_EQ(text("//Client[2]/Person/Document/Number"), "45 01 123456");
    EXPECT_EQ(text("//Client[3]/Organization/INN"), "7701234567");
    EXPECT_EQ(text("//Client[4]/Governance/OGRN"), "1037700000002");
    EXPECT_EQ(text("//Client[5]/ForeignOrganization/RegNumber"), "UK-778899");
    EXPECT_EQ(doc.SelectNodes("//Client[5]/ForeignOrganization/INN").size(), 0u);
    EXPECT_EQ(text("//GeneralCadastralWorks/@DateCadastral"), "2026-11-02");
    EXPECT_EQ(text("//AgreementCadWork/NumberAgreement"), "17-К");
    // the document written once, referenced from the input data and the appendix
    EXPECT_EQ(text("//InputData/Documents/Document/AppliedFile/@Name"), "AppliedFiles\\разрешение.pdf");
    EXPECT_EQ(text("//Appendix/AppliedFiles[1]/AppliedFile/@Name"), "AppliedFiles\\разрешение.pdf");
    EXPECT_EQ(text("//Appendix/AppliedFiles[2]/AppliedFile/@Name"), "AppliedFiles\\проект.zip");
    // The ZIP appendix gets Kind "02", while the PDF schemes below get "01".
    EXPECT_EQ(text("//Appendix/AppliedFiles[2]/AppliedFile/@Kind"), "02");
    EXPECT_EQ(text("//GeodesicBase/PName"), "Пункт %d");
    EXPECT_EQ(text("//GeodesicBase/OrdX"), "12345.68");
    EXPECT_EQ(text("//GeodesicBase/OrdY"), "23456.78");
    EXPECT_EQ(text("//GeodesicBase/ConditionPoint/OutdoorPoint/NetworkPoints"), "627001000000");
    EXPECT_EQ(text("//MeanSurvey/CertificateVerification"), "Свидетельство о поверке № 1");
    EXPECT_EQ(text("//Conclusion"), "Работы выполнены.");
    EXPECT_EQ(doc.SelectNodes("//DiagramContour").size(), 0u);
    // every written file listed once for signing
    EXPECT_EQ(F.Export->SignFiles.size(), 3u);
}

TEST_F(TExportTest, FailedChecksAreShownAndThePackageIsStillSignedAndZipped)
{
    InstallSigner();
    F.Sql("Update Documents Set AppliedFile_Sign = Null");
    F.Sql("Update TP Set КИ_СНИЛС='123-456', КИ_EMail='почта'");
    F.Sql("Update Clients Set Organization_INN='77012' Where Client_Type=1");
    auto request = Request("errors", false);
    request.Sign = true;
    request.Zip = true;
    // Run reports failure, but the package is still written, signed and archived.
    EXPECT_FALSE(F.Export->Run(request));
    EXPECT_EQ(F.Errors(),
              (std::vector<std::string> {
                  "Неправильный номер СНИЛС кадастрового инженера: \"123-456\".",
                  "Неправильный адрес электронной почты кадастрового инженера: \"почта\".",
                  "Неправильный ИНН юридического лица: \"77012\"\r\n\r\nИНН юридического лица должен состоять из 10 "
                  "цифр (только цифры без пробелов и дефисов).",
                  "Экспорт выполнен с ошибками.\r\nПакет записан в папку \"" + request.Folder +
                      "\", но не прошел проверку."}));
    const std::string g = F.Export->DocGUID;
    // built beside its place and renamed into it at the end: nothing else is left there
    EXPECT_EQ(FilesBelow(F.Folder.Path()).count("errors/GKUOKS_" + g + ".zip"), 1u);
    for (const auto& entry : fs::directory_iterator(F.Folder.Path()))
        EXPECT_NE(entry.path().filename().string().rfind(".vardel", 0), 0u) << entry.path();
    EXPECT_EQ(FilesBelow(request.Folder), (std::set<std::string> {"GKUOKS_" + g + ".zip"}));
    // The archive is flat, with no AppliedFiles folder, and every file, the XML included, has its
    // signature beside it.
    EXPECT_EQ(ZipEntries(fs::path(request.Folder) / ("GKUOKS_" + g + ".zip")),
              (std::set<std::string> {"GKUOKS_" + g + ".xml", "GKUOKS_" + g + ".xml.sig", "разрешение.pdf",
                                      "разрешение.pdf.sig", "проект.zip", "проект.zip.sig",
                                      "SchemeGeodesicPlotting_1.PDF", "SchemeGeodesicPlotting_1.PDF.sig"}));
}

TEST_F(TExportTest, ASignedPackageHasAValidSignatureBesideEveryFile)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    InstallSigner();
    F.Sql("Update Documents Set AppliedFile_Sign = Null");
    auto request = Request("signed");
    request.Sign = true;
    EXPECT_TRUE(F.Export->Run(request)) << (F.Errors().empty() ? "" : F.Errors().front());
    size_t files = 0;
    for (const auto& name : FilesBelow(request.Folder)) {
        if (name.ends_with(".sig")) continue;
        ++files;
        const fs::path file = fs::path(request.Folder) / name;
        EXPECT_EQ(sign::VerifyDetached(ReadText(file), ReadText(file.string() + ".sig"),
                                       sign::TVerifyMode::vmSignatureAndCertificate, Pki.RootsFolder())
                      .size(),
                  1u)
            << name;
    }
    // Four signed files: the XML, the permit, the project and the scheme.
    EXPECT_EQ(files, 4u);
}

TEST_F(TExportTest, AFileTheToolCouldNotSignMakesTheExportOneWithErrors)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    InstallSigner();   // the stored signature of the permit is not a signature: co-signing it fails
    auto request = Request("sign-fails");
    request.Sign = true;
    EXPECT_FALSE(F.Export->Run(request));
    // The first error names the unsigned files and the second is the closing message.
    ASSERT_EQ(F.Errors().size(), 2u);
    EXPECT_EQ(F.Errors()[0].rfind("Не все файлы пакета подписаны.", 0), 0u) << F.Errors()[0];
    EXPECT_EQ(F.Errors()[1].rfind("Экспорт выполнен с ошибками.\r\nПакет записан в папку", 0), 0u);
    // The XML is still signed even though another file of the package failed.
    EXPECT_TRUE(fs::exists(XmlOf(request).string() + ".sig"));
}

TEST_F(TExportTest, RefusedPackageFoldersAndMissingSchemaEndWithErrors)
{
    // a folder holding files of its own is never used: the archive step would clean it
    const fs::path used = F.Folder.Path() / "used";
    // The foreign file must come through untouched, and the export must refuse the folder.
    WriteText(used / "keep.txt", "mine");
    tpxml::TExportRequest request;
    request.Folder = used.string();
    EXPECT_FALSE(F.Export->Run(request));
    EXPECT_NE(F.Errors().front().find("не пуста"), std::string::npos);
    EXPECT_EQ(FilesBelow(used), (std::set<std::string> {"keep.txt"}));

    // Messages are cleared so that the second run's errors are counted alone.
    F.Ui->Messages.clear();
    // Without the schema folder, validation cannot run. The XML is still written, and two errors
    // follow: the missing schema, then the closing message.
    fs::remove(fs::path(F.App) / "Схемы" / "TP_v07");
    const auto second = Request("no-schema");
    EXPECT_FALSE(F.Export->Run(second));
    ASSERT_EQ(F.Errors().size(), 2u);
    EXPECT_EQ(F.Errors()[0], "Не найдена схема проверки XML-файла:\r\n" + F.App + "Схемы/TP_v07/TP_v07.xsd");
    EXPECT_TRUE(fs::exists(XmlOf(second)));
}

TEST_F(TExportTest, SchemesTakeTheFirstPdfRowWithAFile)
{
    const auto request = Request("schemes", false);
    F.Export->Run(request);
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(XmlOf(request)));
    const xml::TNode scheme = doc.SelectSingleNode("//SchemeGeodesicPlotting");
    ASSERT_TRUE(scheme);
    EXPECT_EQ(scheme.Attribute("Name"), "SchemeGeodesicPlotting_1.PDF");
    EXPECT_EQ(scheme.Attribute("Kind"), "01");
    // After one scheme written, the index of applied files stands at 1.
    EXPECT_EQ(F.Export->AppliedFileIdx, 1);
}

// The bytes of a picture file of `width` × `height` red pixels at `dpi`.
std::string Picture(raster::TImageFormat format, int width, int height, double dpi, const fs::path& folder)
{
    fs::create_directories(folder);
    const fs::path file = folder / (format == raster::ifJpeg ? "picture.jpg" : "picture.png");
    // Each pixel is a 32-bit value, so a row is width × 4 bytes.
    const std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF0000);
    auto writer = raster::MakeImageWriter(format, file, width, height, dpi);
    writer->WriteRows(reinterpret_cast<const unsigned char*>(pixels.data()), width * 4, height);
    writer->Finish();
    return ReadText(file);
}

TEST_F(TExportTest, PictureSchemesAreConvertedToPdfAndOtherFilesRefused)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    const fs::path pictures = F.Folder.Path() / "drawn";
    // 300 px at 150 dpi is 2 in, or 144 pt, wide; 150 px is 1 in, or 72 pt, high. Hence the
    // disposition page's MediaBox is 144 × 72.
    const std::string jpeg = Picture(raster::ifJpeg, 300, 150, 150, pictures);   // 2 × 1 inches
    // 254 px at 254 dpi is 1 in (72 pt), and 508 px is 2 in (144 pt), hence a 72 × 144 page.
    const std::string png = Picture(raster::ifPng, 254, 508, 254, pictures);     // 1 × 2 inches
    const auto attach = [&](const std::string& table, const std::string& name, const std::string& bytes) {
        F.Sql("Delete From " + table);
        F.Sql("Insert Into " + table + " (File_Name, File_Kind, File_Obj) Values (:N, :K, :F)",
              {{"N", db::TValue(name)},
               {"K", db::TValue(os::UpperCase(fs::path(name).extension().string().substr(1, 3)))},
               {"F", Bytes(bytes)}});
    };
    attach("SchemeGeodesicPlotting", "съемка.png", png);
    attach("SchemeDisposition", "схема.jpeg", jpeg);
    const auto request = Request("pictures");
    EXPECT_TRUE(F.Export->Run(request)) << (F.Errors().empty() ? "" : F.Errors().front());
    // Each conversion is told after the closing text, on a line of its own.
    EXPECT_EQ(F.Ui->Messages.back().Text,
              "Экспорт завершен.\r\n\r\n"
              "Схема геодезических построений: рисунок \"съемка.png\" преобразован в PDF "
              "(SchemeGeodesicPlotting_1.PDF).\r\n"
              "Схема расположения объекта КС: рисунок \"схема.jpeg\" преобразован в PDF (SchemeDisposition_1.PDF).");
    EXPECT_EQ(F.Ui->Messages.back().Caption, "Информация");
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(XmlOf(request)));
    struct {
        const char* Table;
        const char* MediaBox;   // the page: the picture at its size, in points
    } cases[] = {{"SchemeGeodesicPlotting", "/MediaBox [ 0 0 72 144 ]"},
                 {"SchemeDisposition", "/MediaBox [ 0 0 144 72 ]"}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.Table) + "_1.PDF";
        const fs::path file = fs::path(request.Folder) / "AppliedFiles" / name;
        const std::string pdf = ReadText(file);
        EXPECT_TRUE(pdf.starts_with("%PDF-")) << c.Table;
        EXPECT_NE(pdf.find(c.MediaBox), std::string::npos) << c.Table;
        const xml::TNode node = doc.SelectSingleNode(std::string("//") + c.Table);
        ASSERT_TRUE(node) << c.Table;
        EXPECT_EQ(node.Attribute("Name"), "AppliedFiles\\" + name);
        // Each converted PDF is listed for signing exactly once.
        EXPECT_EQ(std::count(F.Export->SignFiles.begin(), F.Export->SignFiles.end(), file.string()), 1) << c.Table;
    }
    // the JPEG goes into its page as it is
    EXPECT_NE(ReadText(fs::path(request.Folder) / "AppliedFiles" / "SchemeDisposition_1.PDF").find(jpeg),
              std::string::npos);

    struct {
        const char* Name;
        std::string Bytes;
        const char* Error;
    } refused[] = {{"схема.tif", std::string("II*\0tiff", 8),
                    "Схема расположения объекта КС должна быть в формате PDF: файл \"схема.tif\".\r\nПрикрепите "
                    "схему в формате PDF (рисунок JPEG или PNG будет преобразован в PDF)."},
                   {"испорчена.jpg", "not a picture",
                    "Схема расположения объекта КС не преобразована в PDF: файл \"испорчена.jpg\".\r\nФайл не "
                    "является изображением JPEG или PNG."}};
    // Each refused file makes Run fail. The errors are the refusal, then the closing message,
    // which still tells the geodesic scheme's conversion. Neither a SchemeDisposition element nor
    // its PDF is written.
    for (const auto& r : refused) {
        attach("SchemeDisposition", r.Name, r.Bytes);
        F.Ui->Messages.clear();
        const auto package = Request(std::string("refused-") + r.Name);
        EXPECT_FALSE(F.Export->Run(package));
        const std::string closing = "Экспорт выполнен с ошибками.\r\nПакет записан в папку \"" + package.Folder +
                                    "\", но не прошел проверку.\r\n\r\nСхема геодезических построений: рисунок "
                                    "\"съемка.png\" преобразован в PDF (SchemeGeodesicPlotting_1.PDF).";
        // Messages are cleared before each run, so only that run's two errors are compared.
        EXPECT_EQ(F.Errors(), (std::vector<std::string> {r.Error, closing}));
        ASSERT_TRUE(doc.Load(XmlOf(package)));
        EXPECT_EQ(doc.SelectNodes("//SchemeDisposition").size(), 0u);
        EXPECT_FALSE(fs::exists(fs::path(package.Folder) / "AppliedFiles" / "SchemeDisposition_1.PDF"));
    }
}

TEST(TExportHelpers, Dates)
{
    struct {
        db::TValue Value;
        const char* Iso;
    } dates[] = {{db::TValue("2026-11-02 10:11:12"), "2026-11-02"},
                 {db::TValue("02.11.2026"), "2026-11-02"},
                 {db::TValue(46328.75), "2026-11-02"},
                 {db::TValue("2026-02-30"), ""},
                 {db::TValue("2026-13-01"), ""},
                 {db::TValue(), ""}};
    os::TTempFolder folder {"dates"};
    // Each value goes through a DATETIME column, so IsoDate sees the field as the database returns
    // it.
    db::TDatabase::CreateFile(folder.Path() / "d.db");
    db::TDatabase db;
    db.OpenFile(folder.Path() / "d.db");
    db.Execute("Create Table T (V DATETIME)");
    for (const auto& c : dates) {
        db.Execute("Delete From T");
        db.Execute("Insert Into T (V) Values (:V)", {{"V", c.Value}});
        db::TDataset ds(db, "Select V From T");
        // A text timestamp, a day-first date and a number all give the ISO day. An impossible day,
        // an impossible month or null give an empty string.
        EXPECT_EQ(tpxml::IsoDate(ds.Field(0)), c.Iso) << c.Value.AsString();
    }

}

TEST(TExportWindow, SmallFormForPremisesAndCountOfInputFilesOtherwise)
{
    struct {
        int PlanType;
        bool GroupShown;
    } cases[] = {{40, false}, {10, true}};
    for (const auto& c : cases) {
        // With plan type 40 the file group is hidden. With plan type 10 it is shown and counts the
        // two input rows.
        TTPFixture f(c.PlanType, 0);
        f.Sql("Insert Into Input_Data (File_Name, File_Kind) Values ('a.pdf', 'PDF')");
        f.Sql("Insert Into Input_Data (File_Name, File_Kind) Values ('b.pdf', 'PDF')");
        TfmTPXml window;
        window.AppPath = f.App;
        window.PrjPath = f.Prj;
        window.MI = std::make_unique<TMapInfo>(nullptr, f.App);
        f.Ui->Click("bbOk");   // the save dialog is cancelled: nothing is written or shown
        window.ShowModal();
        EXPECT_EQ(window.Caption, "Экспорт в XML версии 07");
        EXPECT_EQ(window.Get<ui::TGroupBox>("gbFiles").Visible, c.GroupShown);
        if (c.GroupShown) {
            EXPECT_EQ(window.Get<ui::TLabel>("llInputDataInfo").Caption, "Документов: 2");
        }
        EXPECT_FALSE(window.LastResult());
        // The streamed text is evaluated only when the check fails, that is, when the list is not
        // empty, so front() is never called on an empty list.
        EXPECT_TRUE(f.Ui->Messages.empty()) << f.Ui->Messages.front().Text;
    }
}

// A code list "Codes" (ID, Content) in a database of its own, the picker's request over it, and a
// window layer that records.
class TSprSelectTest : public ::testing::Test {
protected:
    explicit TSprSelectTest(std::vector<std::pair<std::string, std::string>> rows = {})
    {
        db::TDatabase::CreateFile(folder.Path() / "d.db");
        db.OpenFile(folder.Path() / "d.db");
        db.Execute("Create Table Codes (ID TEXT, Content TEXT)");
        for (const auto& [id, content] : rows)
            db.Execute("Insert Into Codes Values (:I, :C)", {{"I", db::TValue(id)}, {"C", db::TValue(content)}});
    }

    os::TTempFolder folder {"spr"};
    db::TDatabase db;
    const TSprSelectRequest request {"Выбор", "Select ID, Content From Codes", "", "Content", "Content", "", "ID",
                                     {200}, 1};
    std::shared_ptr<ui::THeadlessUi> ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {ui};
};

class TSprSelectFilter : public TSprSelectTest {
protected:
    // The stored ID is wrapped in braces, and the picker returns it without them. The content
    // holds a double quote and an apostrophe for the filter test.
    TSprSelectFilter()
        : TSprSelectTest({{"{0123456789abcdef0123456789abcdef0123}", "Дом \"Старый\" О'Нил"}, {"2", "Сарай"}})
    {
    }
};

TEST_F(TSprSelectFilter, FilterTextIsAParameter)
{
    // The filter matches the content ignoring case, with its quote and apostrophe in place.
    ui->Set("edFilter", "\"старый\" о'н");
    ui->Click("bbOk");
    EXPECT_EQ(RunSprSelect(0, db, request, 100), "0123456789abcdef0123456789abcdef0123");
    // a filter is only ever a value
    db::TDataset injected(db, SprSelectSql(request, true), {{"F", db::TValue("%') OR 1=1 --%")}});
    EXPECT_TRUE(injected.IsEmpty());
    ui->Set("edFilter", "сарай");
    // Cancel returns no value even when the filter matches a row.
    ui->Click("bbCancel");
    EXPECT_EQ(RunSprSelect(0, db, request, 100), std::nullopt);
}

class TSprSelectClicks : public TSprSelectTest {
protected:
    TSprSelectClicks() : TSprSelectTest({{"01", "Дом"}, {"02", "Сарай"}, {"03", "Гараж"}}) {}
};

TEST_F(TSprSelectClicks, ADoubleClickChoosesTheRowAndASingleClickOnlyMovesToIt)
{
    // The expected codes follow the rows in Content order (Гараж, Дом, Сарай): row 2 is "02" and
    // row 0 is "03".
    ui->Set("dbgSpr", "2");
    ui->Click("dbgSpr:double");
    EXPECT_EQ(RunSprSelect(0, db, request, 100), "02");
    // Every queued action was consumed by the window.
    EXPECT_EQ(ui->PendingActions(), 0u);

    ui->Set("dbgSpr", "2");
    ui->Click("dbgSpr");
    // The single click above only moved the cursor. Row 0 is selected next, and OK returns its
    // code.
    ui->Set("dbgSpr", "0");
    ui->Click("bbOk");
    EXPECT_EQ(RunSprSelect(0, db, request, 100), "03");
    EXPECT_EQ(ui->PendingActions(), 0u);
}

} // namespace
} // namespace vardel::test

namespace vardel::test {
namespace {

// The second document stores the same file name as the permit. It is written with "_2" before the
// extension, and the first keeps the name.
TEST_F(TExportTest, TwoDocumentsWithOneStoredNameGetTwoFiles)
{
    F.Sql("Insert Into Documents (Code_Document, NameDoc, Number, DateDoc, AppliedFile, AppliedFile_Type, "
          "AppliedFile_Name) Values ('558101010000', 'Разрешение на ввод', '77-2', '2021-02-03', :F, 'PDF', "
          "'разрешение.pdf')",
          {{"F", Bytes("%PDF-second")}});
    F.Sql("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) Values (3, :D, 1, 0)",
          {{"D", F.PrjDb->Scalar("Select Max(ID) From Documents")}});
    const auto request = Request("same-name", false);
    F.Export->Run(request);
    // Without a separate folder, the files lie directly in the package folder.
    EXPECT_EQ(ReadText(fs::path(request.Folder) / "разрешение.pdf"), "%PDF-permit");
    EXPECT_EQ(ReadText(fs::path(request.Folder) / "разрешение_2.pdf"), "%PDF-second");
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(XmlOf(request)));
    EXPECT_EQ(doc.SelectNodes("//InputData/Documents/Document[AppliedFile/@Name='разрешение_2.pdf']").size(), 1u);
}

TEST_F(TExportTest, EveryTypeElementRefersToTheOneCopyOfEachDocumentFile)
{
    // A second OKS row of type 40 adds a Flat element beside the Building.
    F.Sql("Insert Into OKS (Nn, OKS_Type, OKS_State, Cadastral_Number) Values (2, 40, 3, '77:01:0001001:3001')");
    const auto request = Request("two-elements");
    F.Export->Run(request);
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(XmlOf(request)));
    ASSERT_EQ(doc.SelectNodes("/TP/*").size(), 2u);
    for (const char* element : {"Building", "Flat"}) {
        const std::string root = std::string("/TP/") + element;
        std::vector<std::string> names;
        for (const auto& file : doc.SelectNodes(root + "/InputData//AppliedFile | " + root + "/Appendix//AppliedFile"))
            names.push_back(file.Attribute("Name").value_or(""));
        // Each element refers to the same copies: the permit twice, as input data and appendix,
        // then the project.
        EXPECT_EQ(names, (std::vector<std::string> {"AppliedFiles\\разрешение.pdf", "AppliedFiles\\разрешение.pdf",
                                                    "AppliedFiles\\проект.zip"}))
            << element;
    }
    const std::string g = F.Export->DocGUID;
    EXPECT_EQ(FilesBelow(request.Folder),
              (std::set<std::string> {"GKUOKS_" + g + ".xml", "AppliedFiles/разрешение.pdf",
                                      "AppliedFiles/разрешение.pdf.sig", "AppliedFiles/проект.zip",
                                      "AppliedFiles/SchemeGeodesicPlotting_1.PDF"}));
    // Two elements still give three files to sign, one per written copy.
    EXPECT_EQ(F.Export->SignFiles.size(), 3u);
}

// The closing message: the last message box shown.
std::string Closing(const TTPFixture& f)
{
    // An empty string when no message was shown.
    return f.Ui->Messages.empty() ? std::string() : f.Ui->Messages.back().Text;
}

// A document whose stored name is one the export makes for a scheme keeps its file: the scheme
// takes another name, whatever the case of the stored one.
TEST_F(TExportTest, AStoredNameIsNeverOverwrittenByAGeneratedOne)
{
    // The stored name equals the generated scheme name apart from case. The scheme yields, and
    // takes "_2" before its extension.
    F.Sql("Insert Into Documents (Code_Document, NameDoc, Number, DateDoc, AppliedFile, AppliedFile_Type, "
          "AppliedFile_Name) Values ('558101010000', 'Схема из архива', '1', '2021-02-03', :F, 'PDF', "
          "'schemegeodesicplotting_1.pdf')",
          {{"F", Bytes("%PDF-document")}});
    F.Sql("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) Values (3, :D, 1, 0)",
          {{"D", F.PrjDb->Scalar("Select Max(ID) From Documents")}});
    const auto request = Request("generated-names", false);
    F.Export->Run(request);
    EXPECT_EQ(ReadText(fs::path(request.Folder) / "schemegeodesicplotting_1.pdf"), "%PDF-document");
    EXPECT_EQ(ReadText(fs::path(request.Folder) / "SchemeGeodesicPlotting_1_2.PDF"), "%PDF-schema");
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(XmlOf(request)));
    EXPECT_EQ(doc.SelectSingleNode("//SchemeGeodesicPlotting").Attribute("Name"), "SchemeGeodesicPlotting_1_2.PDF");
    EXPECT_EQ(doc.SelectNodes("//Document[AppliedFile/@Name='schemegeodesicplotting_1.pdf']").size(), 1u);
}

// Stored names a file system cannot take: line breaks are replaced, a name too long is cut (room
// left for its signature) and the document is named in the closing report.
TEST_F(TExportTest, StoredFileNamesArePortableAndShortEnoughToSign)
{
    InstallSigner();
    F.Sql("Update Documents Set AppliedFile_Sign = Null");
    std::string longName;
    // 141 two-byte UTF-8 letters make a 282-byte stem, too long for a file name.
    for (int i = 0; i < 141; ++i) longName += "ж";
    F.Sql("Update Documents Set AppliedFile_Name = :N Where AppliedFile_Type = 'PDF'",
          {{"N", db::TValue(longName + ".pdf")}});
    // Each of the two line-break characters becomes "_", giving "Проект__ная_.zip".
    F.Sql("Update Documents Set AppliedFile_Name = :N Where AppliedFile_Type = 'ZIP'",
          {{"N", db::TValue("Проект\r\nная_.zip")}});
    auto request = Request("names");
    request.Sign = true;
    F.Export->Run(request);
    // The cut keeps room for the ".pdf" extension and the signature's extra bytes, and never
    // splits a two-byte letter.
    const std::string cut = std::string(os::CutAtCharBoundary(longName, os::kMaxFileNameBytes - 16 - 4)) + ".pdf";
    const fs::path applied = fs::path(request.Folder) / "AppliedFiles";
    EXPECT_EQ(ReadText(applied / cut), "%PDF-permit");
    EXPECT_TRUE(fs::exists(applied / (cut + ".sig")));
    EXPECT_EQ(ReadText(applied / "Проект__ная_.zip"), "PK-project");
    EXPECT_NE(Closing(F).find("Имя файла документа \"Разрешение на строительство\" слишком длинное: в пакет файл "
                              "записан как \"" + cut + "\"."),
              std::string::npos)
        << Closing(F);
}

// What XML 1.0 cannot carry is taken out of every text, a line-breaking character becomes a blank,
// and each field is told once: the package stays well-formed and valid.
TEST_F(TExportTest, ControlCharactersAreCleanedFromTheXmlAndToldOncePerField)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    // A vertical tab, \x01, ESC, DEL and the code points U+FFFE and U+FFFF. The vertical tab
    // becomes a blank and all the others are removed, leaving "Разрешение на строительство".
    F.Sql("Update Documents Set NameDoc = :N Where AppliedFile_Type = 'PDF'",
          {{"N", db::TValue("Разрешение\vна\x01 строительство\x1b\x7f\xEF\xBF\xBE\xEF\xBF\xBF")}});
    const auto request = Request("controls");
    EXPECT_TRUE(F.Export->Run(request)) << (F.Errors().empty() ? "" : F.Errors().front());
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(XmlOf(request)));
    EXPECT_EQ(doc.SelectSingleNode("//InputData/Documents/Document/Name").Text(), "Разрешение на строительство");
    EXPECT_EQ(doc.SelectSingleNode("//Appendix/AppliedFiles/NameAppendix").Text(), "Разрешение на строительство");
    const std::string closing = Closing(F);
    for (const char* field : {"TP/Building/InputData/Documents/Document/Name",
                              "TP/Building/Appendix/AppliedFiles/NameAppendix"}) {
        const std::string told = std::string("Поле ") + field + ": из текста \"Разрешение на строительство\" убраны "
                                 "управляющие знаки, которые XML не допускает (перевод строки заменен пробелом).";
        // Each field is told exactly once: searching again after the first hit finds nothing.
        const size_t at = closing.find(told);
        EXPECT_NE(at, std::string::npos) << closing;
        EXPECT_EQ(closing.find(told, at + 1), std::string::npos) << closing;
    }
}

TEST(TFileList, FilesAreAddedSeveralAtOnceAndDeletedAfterConfirmation)
{
    TTPFixture f;
    const fs::path a = f.Folder.Path() / "исходные" / "Сведения о геопунктах.pdf";
    const fs::path b = f.Folder.Path() / "исходные" / "Акт.pdf";
    WriteText(a, "%PDF-a");
    WriteText(b, "%PDF-b");
    // Two paths in one answer add both files with one click.
    f.Ui->AnswerFile(a.string() + "\n" + b.string());
    f.Ui->Click("bbAdd");
    // Row 0 is selected, and the queued Yes confirms its deletion. Only "Акт.pdf" remains, with
    // its kind taken from the extension.
    f.Ui->Set("dbgFiles", "0");
    f.Ui->Answer(ui::TMsgAnswer::maYes);
    f.Ui->Click("bbDelete");
    f.Ui->Click("bbClose");
    EXPECT_EQ(RunFileListDialog(0, *f.PrjDb, "Select * From Input_Data", ".pdf", 100), 1);
    EXPECT_EQ(QueryRows(*f.PrjDb, "Select File_Name, File_Kind From Input_Data"),
              (std::vector<std::vector<std::string>> {{"Акт.pdf", "PDF"}}));
    EXPECT_EQ(f.Ui->Messages.front().Text, "Вы действительно хотите удалить выбранные строки?");
}

} // namespace
} // namespace vardel::test
