-- Project database (Тех_план.mdb): one technical plan per project folder.
-- Access type names: COUNTER key, TEXT(n), MEMO, YESNO, SMALLINT, INTEGER, DOUBLE, DATETIME,
-- LONGBINARY (a whole file). Parent links are INTEGER columns named after the parent; every one
-- of them has an index. Insert_Date is filled with the current time, milliseconds included, so
-- that "Order By Insert_Date Desc" finds the row just added.

-- ---- technical plan -----------------------------------------------------------------------

CREATE TABLE TP (
  ID COUNTER PRIMARY KEY,
  Тип INTEGER DEFAULT 0,
  Вид_заявления INTEGER DEFAULT 0,
  Дата_подготовки DATETIME,
  Описание_КР MEMO,
  Заключение_КИ MEMO,
  Тип_договора TEXT(20),
  Номер_договора TEXT(100),
  Дата_договора DATETIME,
  КИ_Фамилия TEXT(100),
  КИ_Имя TEXT(100),
  КИ_Отчество TEXT(100),
  КИ_СНИЛС TEXT(20),
  КИ_ОГРНИП TEXT(20),
  КИ_Номер TEXT(50),
  КИ_Номер_регистрации TEXT(50),
  КИ_СРО_Номер TEXT(50),
  КИ_СРО_Дата DATETIME,
  КИ_СРО MEMO,
  КИ_Телефон TEXT(100),
  КИ_Адрес TEXT(255),
  КИ_EMail TEXT(100),
  КИ_Организация TEXT(255),
  КИ_Организация_Адрес MEMO,
  SRF TEXT(2),
  Дата_геопунктов DATETIME,
  IsAllOks YESNO DEFAULT 0
);

CREATE TABLE Clients (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Client_Type INTEGER DEFAULT 0,
  Person_FamilyName TEXT(100),
  Person_FirstName TEXT(100),
  Person_Patronymic TEXT(100),
  Person_SNILS TEXT(20),
  Person_Location_ID INTEGER,
  Person_Document_ID INTEGER,
  Organization_Name TEXT(255),
  Organization_INN TEXT(20),
  Organization_OGRN TEXT(20),
  Organization_Country TEXT(255),
  -- a foreign organisation's registration abroad and its address (Locations)
  Organization_RegNumber TEXT(50),
  Organization_RegDate DATETIME,
  Organization_Location_ID INTEGER
);
CREATE INDEX Clients_Person_Location_ID ON Clients (Person_Location_ID);
CREATE INDEX Clients_Person_Document_ID ON Clients (Person_Document_ID);
CREATE INDEX Clients_Organization_Location_ID ON Clients (Organization_Location_ID);

CREATE TABLE Documents (
  ID COUNTER PRIMARY KEY,
  Code_Document TEXT(12),
  NameDoc TEXT(255),
  ShortNameDoc TEXT(255),
  Series TEXT(50),
  Number TEXT(100),
  DateDoc DATETIME,
  IssueOrgan TEXT(255),
  IssueOrgan_Code TEXT(20),
  NumberReg TEXT(100),
  DateReg DATETIME,
  Duration_Started DATETIME,
  Duration_Stopped DATETIME,
  Register TEXT(255),
  Desc MEMO,
  AppliedFile LONGBINARY,
  AppliedFile_Type TEXT(10),
  AppliedFile_Name TEXT(255),
  AppliedFile_Sign LONGBINARY,
  AppliedFile_Size DOUBLE,
  Insert_Date DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))
);
CREATE INDEX Documents_Insert_Date ON Documents (Insert_Date);

CREATE TABLE Basic_Documents (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Document_ID INTEGER,
  IsInputData YESNO DEFAULT 0,
  IsAppendix YESNO DEFAULT 0,
  Scale INTEGER,
  Date_Create DATETIME,
  Date_Update DATETIME
);
CREATE INDEX Basic_Documents_Document_ID ON Basic_Documents (Document_ID);

CREATE TABLE Locations (
  ID COUNTER PRIMARY KEY,
  Is_Address INTEGER DEFAULT 1,
  Address_Kind INTEGER DEFAULT 0,
  RussianFederation TEXT(100),
  Region TEXT(2),
  District_Name TEXT(255),
  District_Type TEXT(50),
  City_Name TEXT(255),
  City_Type TEXT(50),
  Urban_District_Name TEXT(255),
  Urban_District_Type TEXT(50),
  SovietVillage_Name TEXT(255),
  SovietVillage_Type TEXT(50),
  Locality_Name TEXT(255),
  Locality_Type TEXT(50),
  PlanningElement_Name TEXT(255),
  PlanningElement_Type TEXT(50),
  Street_Name TEXT(255),
  Street_Type TEXT(50),
  Level1_Value TEXT(50),
  Level1_Type TEXT(50),
  Level2_Value TEXT(50),
  Level2_Type TEXT(50),
  Level3_Value TEXT(50),
  Level3_Type TEXT(50),
  Apartment_Value TEXT(50),
  Apartment_Type TEXT(50),
  NumberRoom TEXT(50),
  Other TEXT(255),
  Note_Value MEMO,
  Code_FIAS TEXT(36),
  Code_OKATO TEXT(11),
  Code_OKTMO TEXT(11),
  Code_KLADR TEXT(20),
  Postal_Code TEXT(6),
  EGR_Date DATETIME,
  Document_ID INTEGER,
  Insert_Date DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))
);
CREATE INDEX Locations_Document_ID ON Locations (Document_ID);
CREATE INDEX Locations_Insert_Date ON Locations (Insert_Date);

-- The key is the system's code: subject, a point, zone ("50.1").
CREATE TABLE CoordSystems (
  ID TEXT(10) PRIMARY KEY,
  SRF TEXT(2),
  Content TEXT(255),
  CsZone TEXT(10),
  Projection MEMO,
  CsId TEXT(50)
);
CREATE INDEX CoordSystems_SRF ON CoordSystems (SRF);

CREATE TABLE Геопункты (
  ID COUNTER PRIMARY KEY,
  Тип INTEGER DEFAULT 0,
  Наименование_сети TEXT(255),
  Класс_сети TEXT(255),
  Название TEXT(255),
  Тип_МЗ TEXT(100),
  X DOUBLE,
  Y DOUBLE,
  Состояние_наружное_знака TEXT(50),
  Состояние_центра_знака TEXT(50),
  Состояние_марки_знака TEXT(50),
  Состояние_дата DATETIME,
  CsCode TEXT(10)
);

CREATE TABLE Средства_измерения (
  ID COUNTER PRIMARY KEY,
  Наименование TEXT(255),
  Сертификат TEXT(255),
  Свидетельство MEMO,
  Регистрация_номер TEXT(100),
  Регистрация_срок_действия TEXT(100)
);

CREATE TABLE Input_Data (
  ID COUNTER PRIMARY KEY,
  File_Name TEXT(255),
  File_Kind TEXT(3),
  File_Obj LONGBINARY
);

CREATE TABLE Plans (
  ID COUNTER PRIMARY KEY,
  Description TEXT(255),
  Kind INTEGER DEFAULT 0,
  Level_Name TEXT(100),
  Level_Number TEXT(50),
  Level_Kind TEXT(12),
  Doorway TEXT(50)
);

CREATE TABLE PlansAppliedFiles (
  ID COUNTER PRIMARY KEY,
  Plan_ID INTEGER,
  Nn INTEGER,
  FileName TEXT(255),
  Scale INTEGER
);
CREATE INDEX PlansAppliedFiles_Plan_ID ON PlansAppliedFiles (Plan_ID);

-- ---- capital construction objects -----------------------------------------------------------

CREATE TABLE OKS (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_Type INTEGER DEFAULT 0,
  OKS_State INTEGER DEFAULT 0,
  Cadastral_Number TEXT(40),
  Cadastral_Number_OKS TEXT(40),
  Cadastral_Number_Flat TEXT(40),
  Method INTEGER DEFAULT 0,
  OKS_Name TEXT(255),
  Ass_Code TEXT(12),
  Ass_Name MEMO,
  Ass_Prj MEMO,
  Ass_UnifiedComplex MEMO,
  Ass_Flat TEXT(12),
  Ass_FlatType TEXT(12),
  Ass_FlatAssets INTEGER DEFAULT 0,
  WaterObjectName MEMO,
  Levels TEXT(20),
  Levels_ug TEXT(20),
  Year_Built TEXT(4),
  Year_Used TEXT(4),
  Century_Period TEXT(100),
  Readiness TEXT(10),
  Geopoint_Opred TEXT(12),
  Formula MEMO,
  H1 TEXT(20),
  H2 TEXT(20),
  Cultural_ID INTEGER,
  CNas_Number TEXT(100),
  CNas_Type TEXT(100),
  CNas_Name MEMO,
  CNas_Document_RF MEMO,
  CNas_Document MEMO,
  OKS_Number_Type INTEGER,
  Location_OKS_ID INTEGER
);
CREATE INDEX OKS_Cultural_ID ON OKS (Cultural_ID);
CREATE INDEX OKS_Location_OKS_ID ON OKS (Location_OKS_ID);

CREATE TABLE OKSLocations (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Location_ID INTEGER
);
CREATE INDEX OKSLocations_OKS_ID ON OKSLocations (OKS_ID);
CREATE INDEX OKSLocations_Location_ID ON OKSLocations (Location_ID);

CREATE TABLE OKSKeyParameters (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  KeyType TEXT(2),
  KeyValue DOUBLE,
  KeyInaccuracy DOUBLE
);
CREATE INDEX OKSKeyParameters_OKS_ID ON OKSKeyParameters (OKS_ID);

CREATE TABLE OKSWalls (
  ID COUNTER PRIMARY KEY,
  OKS_ID INTEGER,
  Wall TEXT(12),
  DifferentWall TEXT(255)
);
CREATE INDEX OKSWalls_OKS_ID ON OKSWalls (OKS_ID);

CREATE TABLE OKSBlocks (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Cadastral_Block TEXT(40)
);
CREATE INDEX OKSBlocks_OKS_ID ON OKSBlocks (OKS_ID);

CREATE TABLE OKSParcels (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Cadastral_Number TEXT(40)
);
CREATE INDEX OKSParcels_OKS_ID ON OKSParcels (OKS_ID);

CREATE TABLE OKSOldNumbers (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Kind TEXT(2),
  Number TEXT(100),
  Number_Date DATETIME,
  Organ MEMO
);
CREATE INDEX OKSOldNumbers_OKS_ID ON OKSOldNumbers (OKS_ID);

CREATE TABLE OKSOldNumbersFlat (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Kind TEXT(2),
  Number TEXT(100),
  Number_Date DATETIME,
  Organ MEMO
);
CREATE INDEX OKSOldNumbersFlat_OKS_ID ON OKSOldNumbersFlat (OKS_ID);

CREATE TABLE OKSPrevNumbers (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Cadastral_Number TEXT(40)
);
CREATE INDEX OKSPrevNumbers_OKS_ID ON OKSPrevNumbers (OKS_ID);

CREATE TABLE OKSPositionInObject (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  NumberOnPlan TEXT(100),
  Plan_ID INTEGER
);
CREATE INDEX OKSPositionInObject_OKS_ID ON OKSPositionInObject (OKS_ID);
CREATE INDEX OKSPositionInObject_Plan_ID ON OKSPositionInObject (Plan_ID);

CREATE TABLE OKSObjectPermittedUses (
  ID COUNTER PRIMARY KEY,
  OKS_ID INTEGER,
  ObjectPermittedUse MEMO
);
CREATE INDEX OKSObjectPermittedUses_OKS_ID ON OKSObjectPermittedUses (OKS_ID);

CREATE TABLE OKSSub (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Kind INTEGER DEFAULT 0,
  Number TEXT(100),
  Parameter_Type TEXT(2),
  Parameter_Value DOUBLE,
  Parameter_Inaccuracy DOUBLE,
  Encumbrance MEMO,
  Description MEMO
);
CREATE INDEX OKSSub_OKS_ID ON OKSSub (OKS_ID);

CREATE TABLE OKSSubPositionInObject (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Sub_ID INTEGER,
  NumberOnPlan TEXT(100),
  Plan_ID INTEGER
);
CREATE INDEX OKSSubPositionInObject_Sub_ID ON OKSSubPositionInObject (Sub_ID);
CREATE INDEX OKSSubPositionInObject_Plan_ID ON OKSSubPositionInObject (Plan_ID);

-- The distance tables keep either an object's key (OKS.ID) or a premises' key (Flats.ID) in
-- OKS_ID; the two counters overlap, so Owner_Kind tells them apart: 0 object, 1 premises.
CREATE TABLE SpecificMarkDistances (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Owner_Kind SMALLINT NOT NULL DEFAULT 0,
  NumberMark INTEGER,
  NumberPoint INTEGER,
  Distance DOUBLE
);
CREATE INDEX SpecificMarkDistances_Owner ON SpecificMarkDistances (OKS_ID, Owner_Kind);

CREATE TABLE CharacterPointDistances (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Owner_Kind SMALLINT NOT NULL DEFAULT 0,
  NumberPoint1 INTEGER,
  NumberPoint2 INTEGER,
  Distance DOUBLE
);
CREATE INDEX CharacterPointDistances_Owner ON CharacterPointDistances (OKS_ID, Owner_Kind);

CREATE TABLE Culturals (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Cultural_Type INTEGER DEFAULT 0,
  RegNumber TEXT(100),
  Cultural_Obj TEXT(12),
  Cultural_Name MEMO,
  Ensure MEMO,
  DetailsDocument_ID INTEGER
);
CREATE INDEX Culturals_DetailsDocument_ID ON Culturals (DetailsDocument_ID);

CREATE TABLE CompositeConstruction (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  ObjectType INTEGER,
  ObjectName MEMO
);
CREATE INDEX CompositeConstruction_OKS_ID ON CompositeConstruction (OKS_ID);

CREATE TABLE CompositeConstruction_KeyParameters (
  ID COUNTER PRIMARY KEY,
  Cc_ID INTEGER,
  KeyType TEXT(2),
  KeyValue DOUBLE,
  KeyInaccuracy DOUBLE
);
CREATE INDEX CompositeConstruction_KeyParameters_Cc_ID ON CompositeConstruction_KeyParameters (Cc_ID);

-- Attached images; OKS_ID Null: common to all objects.
CREATE TABLE SchemeGeodesicPlotting (
  ID COUNTER PRIMARY KEY,
  OKS_ID INTEGER,
  File_Name TEXT(255),
  File_Kind TEXT(3),
  File_Obj LONGBINARY
);
CREATE INDEX SchemeGeodesicPlotting_OKS_ID ON SchemeGeodesicPlotting (OKS_ID);

CREATE TABLE SchemeDisposition (
  ID COUNTER PRIMARY KEY,
  OKS_ID INTEGER,
  File_Name TEXT(255),
  File_Kind TEXT(3),
  File_Obj LONGBINARY
);
CREATE INDEX SchemeDisposition_OKS_ID ON SchemeDisposition (OKS_ID);

CREATE TABLE DiagramContour (
  ID COUNTER PRIMARY KEY,
  OKS_ID INTEGER,
  File_Name TEXT(255),
  File_Kind TEXT(3),
  File_Obj LONGBINARY
);
CREATE INDEX DiagramContour_OKS_ID ON DiagramContour (OKS_ID);

-- ---- premises and car-parking spaces ----------------------------------------------------------

CREATE TABLE Flats (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  OKS_ID INTEGER,
  Flat_Number TEXT(50),
  Flat_Type INTEGER DEFAULT 0,
  Flat_State INTEGER DEFAULT 0,
  Cadastral_Number TEXT(40),
  Cadastral_Number_Flat TEXT(40),
  Method INTEGER DEFAULT 0,
  Flat_Name TEXT(255),
  Location_ID INTEGER,
  Area DOUBLE,
  Inacuracy DOUBLE,
  Ass_Flat TEXT(12),
  Ass_FlatType TEXT(12),
  Ass_FlatAssets INTEGER DEFAULT 0,
  Cultural_ID INTEGER
);
CREATE INDEX Flats_OKS_ID ON Flats (OKS_ID);
CREATE INDEX Flats_Location_ID ON Flats (Location_ID);
CREATE INDEX Flats_Cultural_ID ON Flats (Cultural_ID);

CREATE TABLE FlatsOldNumbers (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Flat_ID INTEGER,
  Kind TEXT(2),
  Number TEXT(100),
  Number_Date DATETIME,
  Organ MEMO
);
CREATE INDEX FlatsOldNumbers_Flat_ID ON FlatsOldNumbers (Flat_ID);

CREATE TABLE FlatPrevNumbers (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Flat_ID INTEGER,
  Cadastral_Number TEXT(40)
);
CREATE INDEX FlatPrevNumbers_Flat_ID ON FlatPrevNumbers (Flat_ID);

CREATE TABLE FlatsPositionInObject (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Flat_ID INTEGER,
  NumberOnPlan TEXT(100),
  Plan_ID INTEGER
);
CREATE INDEX FlatsPositionInObject_Flat_ID ON FlatsPositionInObject (Flat_ID);
CREATE INDEX FlatsPositionInObject_Plan_ID ON FlatsPositionInObject (Plan_ID);

CREATE TABLE FlatObjectPermittedUses (
  ID COUNTER PRIMARY KEY,
  Flat_ID INTEGER,
  ObjectPermittedUse MEMO
);
CREATE INDEX FlatObjectPermittedUses_Flat_ID ON FlatObjectPermittedUses (Flat_ID);

-- Source documents of imported extracts, as the map-plan module of the same folder lists them.
CREATE TABLE Перечень_документов_картаплан (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  Тип TEXT(12),
  Наименование TEXT(255),
  Номер TEXT(100),
  Дата_выдачи DATETIME,
  Автор TEXT(255),
  Включать_в_XML YESNO DEFAULT 0
);

-- ---- declaration and survey act ------------------------------------------------------------

CREATE TABLE Декларация (
  ID COUNTER PRIMARY KEY,
  Тип INTEGER DEFAULT 0,
  Дата_заполнения DATETIME,
  EMail TEXT(100),
  Location_ID INTEGER,
  ФЛ_фамилия TEXT(100),
  ФЛ_имя TEXT(100),
  ФЛ_отчество TEXT(100),
  ФЛ_СНИЛС TEXT(20),
  ФЛ_Тип_документа TEXT(12),
  ФЛ_Серия TEXT(50),
  ФЛ_Номер TEXT(100),
  ФЛ_Дата_выдачи DATETIME,
  ФЛ_Автор TEXT(255),
  ЮЛ_название TEXT(255),
  ЮЛ_ОГРН TEXT(20),
  ЮЛ_ИНН TEXT(20),
  ЮЛ_Страна TEXT(255),
  ЮЛ_дата_госрег DATETIME,
  ЮЛ_дата_рег DATETIME,
  ЮЛ_номер TEXT(100),
  ПО_тип INTEGER DEFAULT 0,
  ПО_наименование TEXT(255),
  ПР_Тип INTEGER DEFAULT 0,
  ПР_Location_ID INTEGER,
  ПР_Document_ID INTEGER,
  ПР_Документ TEXT(255),
  ПР_EMail TEXT(100),
  ПР_ФЛ_фамилия TEXT(100),
  ПР_ФЛ_имя TEXT(100),
  ПР_ФЛ_отчество TEXT(100),
  ПР_ФЛ_СНИЛС TEXT(20),
  ПР_ФЛ_Тип_документа TEXT(12),
  ПР_ФЛ_Серия TEXT(50),
  ПР_ФЛ_Номер TEXT(100),
  ПР_ФЛ_Дата_выдачи DATETIME,
  ПР_ФЛ_Автор TEXT(255),
  ПР_ЮЛ_название TEXT(255),
  ПР_ЮЛ_ОГРН TEXT(20),
  ПР_ЮЛ_ИНН TEXT(20),
  ПР_ЮЛ_Страна TEXT(255),
  ПР_ЮЛ_дата_госрег DATETIME,
  ПР_ЮЛ_дата_рег DATETIME,
  ПР_ЮЛ_номер TEXT(100)
);
CREATE INDEX Декларация_Location_ID ON Декларация (Location_ID);
CREATE INDEX Декларация_ПР_Location_ID ON Декларация (ПР_Location_ID);
CREATE INDEX Декларация_ПР_Document_ID ON Декларация (ПР_Document_ID);

CREATE TABLE Декларация_документы (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  ID_плана INTEGER,
  Тип TEXT(12),
  Наименование TEXT(255),
  Вид_документа TEXT(255),
  Серия TEXT(50),
  Номер TEXT(100),
  Дата_выдачи DATETIME,
  Автор TEXT(255),
  Код_подразделения TEXT(20),
  Номер_регистрации TEXT(100),
  Дата_регистрации DATETIME,
  Дата_начала_действ DATETIME,
  Дата_прекращения_действ DATETIME,
  Нотариус TEXT(255),
  Особые_отметки MEMO,
  Реквизиты MEMO,
  В_исходные_документы YESNO DEFAULT 0,
  В_приложение YESNO DEFAULT 0,
  Изображение LONGBINARY,
  Изображение_тип TEXT(10),
  Изображение_название TEXT(255),
  Изображение_подпись LONGBINARY
);
CREATE INDEX Декларация_документы_ID_плана ON Декларация_документы (ID_плана);

CREATE TABLE Акт_обследования (
  ID COUNTER PRIMARY KEY,
  Дата DATETIME,
  Дата_снятия TEXT(50),
  Заключение_КИ MEMO,
  Права_в_ЕГРН INTEGER DEFAULT 0,
  Xml_Type INTEGER DEFAULT 0
);

CREATE TABLE Акт_обследования_документы (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
  ID_плана INTEGER,
  Тип TEXT(12),
  Наименование TEXT(255),
  Вид_документа TEXT(255),
  Серия TEXT(50),
  Номер TEXT(100),
  Дата_выдачи DATETIME,
  Автор TEXT(255),
  Код_подразделения TEXT(20),
  Номер_регистрации TEXT(100),
  Дата_регистрации DATETIME,
  Дата_начала_действ DATETIME,
  Дата_прекращения_действ DATETIME,
  Нотариус TEXT(255),
  Особые_отметки MEMO,
  Реквизиты MEMO,
  В_исходные_документы YESNO DEFAULT 0,
  В_приложение YESNO DEFAULT 0,
  Изображение LONGBINARY,
  Изображение_тип TEXT(10),
  Изображение_название TEXT(255),
  Изображение_подпись LONGBINARY
);
CREATE INDEX Акт_обследования_документы_ID_плана ON Акт_обследования_документы (ID_плана);

-- ---- code lists kept in the project --------------------------------------------------------

CREATE TABLE d_TPTypes (ID INTEGER PRIMARY KEY, Content TEXT(255), Title TEXT(255));
CREATE TABLE d_OKSTypes (ID INTEGER PRIMARY KEY, Content TEXT(255), Title TEXT(255), Realty_ID TEXT(12));
CREATE TABLE d_OKSMethods (ID INTEGER PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_AssBuilding (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_AssConstruction (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_AssFlat (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_AssFlatTypes (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_AssFlatAssets (ID INTEGER PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_FlatTypes (ID INTEGER PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_OKSWalls (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_Culturals (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_TypeParameters (ID TEXT(2) PRIMARY KEY, Content TEXT(255), Measure TEXT(50));
CREATE TABLE d_TypeStorey (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_GeoNets (ID INTEGER PRIMARY KEY, Content TEXT(255), Code TEXT(255), Наименование TEXT(255));
CREATE TABLE d_GeoTypes (ID INTEGER PRIMARY KEY, Content TEXT(255), Наименование TEXT(255));
CREATE TABLE d_NetworkPoints_02 (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE d_RegionSRF (ID TEXT(2) PRIMARY KEY, ID_Fias TEXT(36), Content TEXT(255), Used YESNO DEFAULT 0);
CREATE TABLE d_CadastralContents (ID COUNTER PRIMARY KEY, Kind INTEGER DEFAULT 0, Content MEMO);

-- ---- version of the structure and window states ---------------------------------------------

CREATE TABLE Параметры (ID COUNTER PRIMARY KEY, Версия TEXT(20));
