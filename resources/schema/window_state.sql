-- Window-state tables of the project database: one row each; every column after the key is
-- named after a control of its dialog (SMALLINT: selected index of a drop-down or radio group;
-- INTEGER: bit mask of a check list; YESNO: a check box).

CREATE TABLE Окно_технический_план_xml (
  ID COUNTER PRIMARY KEY,
  cbFolder YESNO DEFAULT 1,
  cbSign YESNO DEFAULT 0,
  cbZip YESNO DEFAULT 0
);

CREATE TABLE Окно_технический_план (
  ID COUNTER PRIMARY KEY,
  clb INTEGER DEFAULT 0,
  cbUslGeo SMALLINT DEFAULT 0,
  cbUslUsm SMALLINT DEFAULT 0,
  cbUslOks SMALLINT DEFAULT 0,
  cbUslPlan SMALLINT DEFAULT 0
);

CREATE TABLE Окно_декларация_xml (
  ID COUNTER PRIMARY KEY,
  cbFolder YESNO DEFAULT 1,
  cbSign YESNO DEFAULT 0,
  cbZip YESNO DEFAULT 0
);

CREATE TABLE Окно_акт_обследования_xml (
  ID COUNTER PRIMARY KEY,
  cbFolder YESNO DEFAULT 1,
  cbSign YESNO DEFAULT 0,
  cbZip YESNO DEFAULT 0
);

INSERT INTO Окно_технический_план_xml (cbFolder, cbSign, cbZip) VALUES (1, 0, 0);
INSERT INTO Окно_технический_план (clb, cbUslGeo, cbUslUsm, cbUslOks, cbUslPlan) VALUES (0, 0, 0, 0, 0);
INSERT INTO Окно_декларация_xml (cbFolder, cbSign, cbZip) VALUES (1, 0, 0);
INSERT INTO Окно_акт_обследования_xml (cbFolder, cbSign, cbZip) VALUES (1, 0, 0);
