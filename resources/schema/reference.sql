-- Reference database (Справочники.mdb): settings, code lists (tables whose names begin with a
-- lower-case d) and the user's own reference books. Same type names as the project database.

CREATE TABLE Настройки (
  ID COUNTER PRIMARY KEY,
  Параметр TEXT(50) NOT NULL,
  Наименование TEXT(255),
  Значение MEMO,
  ProgVCL INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX Настройки_Параметр ON Настройки (Параметр);

CREATE TABLE Параметры (ID COUNTER PRIMARY KEY, Версия TEXT(20));

-- ---- code lists -----------------------------------------------------------------------------

-- Document kinds. Grp: two digits of the group and two of the kind ("0100" a group, "0101" one
-- of its kinds); Prg: bit set of the programs that offer the kind (2: this one).
CREATE TABLE dAllDocuments (
  ID TEXT(12) PRIMARY KEY,
  Content MEMO,
  ShortName TEXT(255),
  Prg INTEGER DEFAULT 2,
  Grp TEXT(4)
);
CREATE TABLE dAllDocuments_05 (
  ID TEXT(12) PRIMARY KEY,
  Content MEMO,
  ShortName TEXT(255),
  Prg INTEGER DEFAULT 2,
  Grp TEXT(4)
);
CREATE TABLE dTypeParameter (ID TEXT(2) PRIMARY KEY, Content TEXT(255), Measure TEXT(50));
-- Subjects of the Russian Federation; also read under the name dRegionSRF (names ignore case,
-- so both spellings find this one table).
CREATE TABLE dRegionsRF (
  ID TEXT(2) PRIMARY KEY,
  Content TEXT(255),
  ID_RR TEXT(2),
  ID_Fias TEXT(36),
  Used YESNO DEFAULT 0,
  Updated DATETIME
);
CREATE TABLE dGeopointOpred (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dCadastralContents (ID COUNTER PRIMARY KEY, Kind INTEGER DEFAULT 0, Content MEMO);
CREATE TABLE dGeoNets (ID INTEGER PRIMARY KEY, Content TEXT(255), Наименование TEXT(255));
CREATE TABLE dGeoTypes (ID INTEGER PRIMARY KEY, Content TEXT(255), Наименование TEXT(255));
CREATE TABLE dAction (ID INTEGER PRIMARY KEY, Content TEXT(255));
CREATE TABLE dWalls (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dAssBuilding (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dAssFlat (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dAssFlatType (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dSpecialTypeFlat (ID TEXT(2) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dCultural (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dMethodFormation (ID TEXT(2) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dNetworkPoints_02 (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dOldNumbers_02 (ID TEXT(2) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dRealty (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dTypeStorey (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dAppliedFiles (ID TEXT(12) PRIMARY KEY, Content TEXT(255));
CREATE TABLE dFIAS (ID COUNTER PRIMARY KEY, Version TEXT(20));
CREATE TABLE dFIAS_Settings (ID COUNTER PRIMARY KEY, Version TEXT(20));

CREATE TABLE Материалы_стен (ID COUNTER PRIMARY KEY, Наименование TEXT(255));
CREATE TABLE Типы_номеров (Код TEXT(2) PRIMARY KEY, Наименование TEXT(255));
CREATE TABLE Категории_земель (Код TEXT(12) PRIMARY KEY, Наименование TEXT(255));
CREATE TABLE Виды_использования (ID TEXT(12) PRIMARY KEY, Наименование MEMO);
CREATE TABLE Виды_обременений (ID TEXT(12) PRIMARY KEY, Наименование MEMO);
CREATE TABLE Масштабы (ID COUNTER PRIMARY KEY, Значение DOUBLE);

-- ---- the user's reference books -------------------------------------------------------------

CREATE TABLE Кадастровые_инженеры (
  ID COUNTER PRIMARY KEY,
  КИ_Фамилия TEXT(100),
  КИ_Имя TEXT(100),
  КИ_Отчество TEXT(100),
  КИ_СНИЛС TEXT(20),
  КИ_ИНН TEXT(20),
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
  КИ_Организация_Адрес MEMO
);

CREATE TABLE Заказчики_ТП (
  ID COUNTER PRIMARY KEY,
  Тип_заказчика INTEGER DEFAULT 0,
  Заказчик_фамилия TEXT(100),
  Заказчик_имя TEXT(100),
  Заказчик_отчество TEXT(100),
  Заказчик_СНИЛС TEXT(20),
  Заказчик TEXT(255),
  Заказчик_ИНН TEXT(20),
  Заказчик_ОГРН TEXT(20),
  Агент_фамилия TEXT(100),
  Агент_имя TEXT(100),
  Агент_отчество TEXT(100),
  Заказчик_должность TEXT(255),
  Заказчик_страна TEXT(255)
);

CREATE TABLE Заключения_КИ (ID COUNTER PRIMARY KEY, Заключение_КИ MEMO);
CREATE TABLE Описания_КР (ID COUNTER PRIMARY KEY, Описание_КР MEMO);
CREATE TABLE Формулы_расчета (ID COUNTER PRIMARY KEY, Формула MEMO);
CREATE TABLE Размеры_листов (ID COUNTER PRIMARY KEY, Наименование TEXT(100), Ширина DOUBLE, Высота DOUBLE);

CREATE TABLE Перечень_документов (
  ID COUNTER PRIMARY KEY,
  Nn INTEGER,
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
  В_исходные_документы YESNO DEFAULT 0,
  В_приложение YESNO DEFAULT 0,
  Изображение LONGBINARY,
  Изображение_тип TEXT(10),
  Изображение_название TEXT(255),
  Изображение_подпись LONGBINARY
);

-- The input-document stock list of the reference database: the same tables as in the project.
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

CREATE TABLE Средства_измерения (
  ID COUNTER PRIMARY KEY,
  Наименование TEXT(255),
  Сертификат TEXT(255),
  Свидетельство MEMO,
  Регистрация_номер TEXT(100),
  Регистрация_срок_действия TEXT(100)
);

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

CREATE TABLE CoordSystems (
  ID TEXT(10) PRIMARY KEY,
  SRF TEXT(2),
  Content TEXT(255),
  CsZone TEXT(10),
  Projection MEMO,
  CsId TEXT(50)
);
CREATE INDEX CoordSystems_SRF ON CoordSystems (SRF);
