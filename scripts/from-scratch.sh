#!/usr/bin/env bash
# A technical plan from scratch, through the windows only: lays down an application folder, creates a
# project, and enters the plan's general information, the cadastral engineer, a customer of each
# kind, an input document with its PDF file, two geodetic points, a measuring device and a coordinate
# system with `vardel info` and its window options (no SQL, no sample project).
# Then a plan of each kind — a building, a construction of two contours, an object of unfinished
# construction with a hole: the object described in the object editor, its contours loaded from a
# survey catalogue (`vardel contours`), its block and parcel read off an imported plan of territory,
# and the package exported (`vardel tp-xml`): valid against the published schema, its ordinates the
# catalogue's points; and the printed plan (`vardel tp-doc --pdf`) naming the engineer and listing them.
#   scripts/from-scratch.sh [WORK_DIR]
# Everything is written under WORK_DIR (default from-scratch/ in the repository). At the end the
# project is read back: the exit status is 0 only when the database and the map hold what was typed.
# With VARDEL_BIN set to a built `vardel` nothing is installed or built (the test suite runs it so);
# VARDEL_SHARED_DIR names the folder of the published schemas (default ../shared).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(realpath -m "${1:-$root/from-scratch}")

vardel=$(scripts/built-vardel.sh vardel vardel-sign)

mkdir -p "$work"
app="$work/app"
project="$work/project-$(date +%Y%m%d-%H%M%S)"
"$vardel" setup-app "$app" --region 21 >/dev/null
# The published schemas are not shipped with the module: take them from the shared folder beside the
# repository when the application folder has none; their code lists fill the reference database.
shared="${VARDEL_SHARED_DIR:-$root/../shared}"
if [ ! -f "$app/Схемы/TP_v07/TP_v07.xsd" ] && [ -d "$shared/schemas/TP_v07" ]; then
  ln -sfn "$(realpath "$shared/schemas/TP_v07")" "$app/Схемы/TP_v07"
fi
if [ ! -f "$app/Схемы/TP_v07/TP_v07.xsd" ]; then
  echo "Нет схем TP_v07: положите их в \"$app/Схемы/TP_v07\" и запустите снова." >&2
  exit 1
fi
"$vardel" import-dictionaries --app "$app" "$app/Схемы/TP_v07" >/dev/null
"$vardel" create --app "$app" --folder "$project" --region 21 --coordsys 21.1 >/dev/null
echo "Проект: $project"

# The scanned permit the input document carries: a one-page PDF.
permit="$work/Разрешение на строительство.pdf"
printf '%s\n' '%PDF-1.4' '1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj' \
  '2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj' \
  '3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj' \
  'trailer << /Root 1 0 R >>' '%%EOF' >"$permit"

info=(
  # general information
  --set cbTPType=Здание --set cbApp="Создание объекта недвижимости"
  --set mmCause="Технический план подготовлен в связи с созданием здания"
  --set cbDogType=Договор --set edDogNo=17/2026 --set dtDogDate=01.12.2026 --set dtBuiltDate=14.12.2026
  # the cadastral engineer
  --set edCIFamilyName=Петров --set edCIFirstName=Петр --set edCIPatronymic=Петрович
  --set edCINumber=77-11-123 --set edCIRegNumber=12345 --set edCIPhone="+7 495 123-45-67"
  --set edCIEMail=petrov@example.ru --set edCIAddress="125009, г. Москва, ул. Тверская, д. 1"
  --set edCISNILS=11223344595 --set mmCISRO="Ассоциация кадастровых инженеров"
  --set edCISRONumber=001 --set dtCISRODate=01.02.2020
  # a customer of each kind
  --click sbClientAdd --set cbClientType=0 --set edFamilyName=Иванов --set edFirstName=Иван
  --set edPatronymic=Иванович --set edSNILS=11223344595 --click bbOK
  --click sbClientAdd --set cbClientType=1 --set edOrganizationName='ООО "Ромашка"' --set edINN=7701234567
  --set edOGRN=1027700000001 --click bbOK
  --click sbClientAdd --set cbClientType=2 --set edOrganizationName="Администрация района"
  --set edINN=7709876543 --set edOGRN=1037700000002 --click bbOK
  --click sbClientAdd --set cbClientType=3 --set edOrganizationName="Acme Ltd" --set edINN=9909000001
  --set edOGRN=1037700000009 --set edCountry=Великобритания --set edRegNumber=UK-778899 --set deRegDate=15.01.2010
  --set edOrganizationAddress="Великобритания, Лондон, Бейкер-стрит, 221Б"
  --click bbOK
  # an input document with its file
  --click sbDocAdd --click bbDocument --set cbGroup="Правоустанавливающие и правоудостоверяющие документы"
  --set cbKind="Разрешение на строительство" --set edNumber=77-101-2026
  --set deDate=03.02.2026 --file "$permit" --click bbAttach --click bbOK
  --set cbIsInputData=1 --set cbIsAppendix=1 --click bbOK
  # the coordinate system, from the reference list of the plan's subject; two geodetic points in it
  # and a measuring device
  --click sbCSSpr --set dbgCoordSys=0 --click bbSelect
  --set dtpGeoDate=10.12.2026
  --click sbGeoAdd --set cbТип=0 --set cbНаименование_сети="Государственная геодезическая сеть" --set edКласс_сети="3 класс"
  --set edНазвание="Тушино" --set edX=408100.12 --set edY=1246000.34 --set cbСостояние_наружное_знака=сохранился
  --set cbСостояние_центра_знака=сохранился --set cbСостояние_марки_знака=сохранился --set cbCsCode="МСК-21 зона 1"
  --click bbSave
  --click sbGeoAdd --set cbТип=0 --set cbНаименование_сети="Государственная геодезическая сеть" --set edКласс_сети="4 класс"
  --set edНазвание="Строгино" --set edX=408500.56 --set edY=1246300.78 --set cbСостояние_наружное_знака=сохранился
  --set cbСостояние_центра_знака=сохранился --set cbСостояние_марки_знака=сохранился --set cbCsCode="МСК-21 зона 1"
  --click bbSave
  --click sbDevAdd --set edНаименование="Тахеометр электронный" --set edСертификат=1234567
  --set mmСвидетельство="Свидетельство о поверке № С-1/2026" --click bbSave
  --click bbClose
)
"$vardel" info --app "$app" --project "$project" "${info[@]}" >/dev/null
echo "Общие сведения введены через окно \"Информация о техническом плане\"."

# What the project holds now, against what was typed.
failed=0
expect() { # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf 'Не совпадает: %s\n  введено:  %s\n  записано: %s\n' "$1" "$2" "$3" >&2
    failed=1
  fi
}
query() { sqlite3 -separator ' | ' "$project/Тех_план.mdb" "$1"; }
expect "общие сведения" "Петров | 11223344595 | 17/2026 | 2026-12-01 | 0 | 2026-12-10" \
  "$(query "Select КИ_Фамилия, КИ_СНИЛС, Номер_договора, substr(Дата_договора, 1, 10), Вид_заявления,
            substr(Дата_геопунктов, 1, 10) From TP")"
expect "заказчики" "$(printf '%s\n' '0 | Иванов | Иван | ' '1 |  |  | ООО "Ромашка"' \
  '2 |  |  | Администрация района' '3 |  |  | Acme Ltd')" \
  "$(query "Select Client_Type, ifnull(Person_FamilyName, ''), ifnull(Person_FirstName, ''),
            ifnull(Organization_Name, '') From Clients Order By Nn")"
expect "исходный документ" "Разрешение на строительство | 77-101-2026 | $(wc -c <"$permit")" \
  "$(query "Select NameDoc, Number, length(AppliedFile) From Basic_Documents b Join Documents d
            On b.Document_ID = d.ID Where b.IsInputData")"
expect "геопункты" "$(printf '%s\n' 'Тушино | 408100.12 | 1246000.34 | 21.1' 'Строгино | 408500.56 | 1246300.78 | 21.1')" \
  "$(query "Select Название, X, Y, CsCode From Геопункты Order By ID")"
expect "средства измерения" "Тахеометр электронный | 1234567" \
  "$(query "Select Наименование, Сертификат From Средства_измерения")"
expect "системы координат" "21.1 | МСК-21 зона 1" "$(query "Select ID, Content From CoordSystems")"
# the map keeps map axes: x is the surveyor's Y
expect "карта \"Геодезические_построения\"" "$(printf '%s\n' 'Тушино 1246000.34 408100.12' 'Строгино 1246300.78 408500.56')" \
  "$("$vardel" mapbasic --project "$project" 'Open Table "Геодезические_построения.tab"' \
     'Set CoordSys Table Геодезические_построения' \
     'Select * From Геодезические_построения Order By ID Into q NoSelect' 'Fetch First From q' \
     '=q.Название + " " + CentroidX(q.obj) + " " + CentroidY(q.obj)' 'Fetch Next From q' \
     '=q.Название + " " + CentroidX(q.obj) + " " + CentroidY(q.obj)')"
[ "$failed" = 0 ] || exit 1
echo "База проекта и карта содержат введенное."

# The registry's plan of territory of the block the objects stand in, so that their blocks and parcels
# are read off the map.
"$vardel" import --app "$app" --project "$project" "$shared/samples/extracts/kpt10_21_02_010107.xml" >/dev/null 2>&1

# A plan of each kind from the general information above: its object described in the window
# "Сведения об объекте недвижимости" opened from the list of objects, its contours loaded from a
# survey catalogue, its block and parcel read off the map, and its package: valid against the
# published schema, its ordinates the catalogue's points (each ring closed by its first point, as the
# package writes it).
# The printed plan of a project (`vardel tp-doc --pdf`): its PDF names the engineer, lists every ordinate of
# the package (a table cell may wrap a number, so blanks are dropped first) and keeps no placeholder.
document_of() { # NAME PLAN PACKAGE_XML
  local name=$1 plan=$2 xml=$3 text
  if ! "$vardel" tp-doc --pdf --app "$app" --project "$plan" >/dev/null 2>"$work/tp-doc-$name.log"; then
    echo "$name: документ технического плана не создан:" >&2
    cat "$work/tp-doc-$name.log" >&2
    failed=1
    return
  fi
  text=$(pdftotext "$plan/_Технический план.pdf" - | tr -d ' \n\t')
  expect "$name: инженер в документе" "Петров" "$(grep -o 'Петров' <<<"$text" | head -1)"
  expect "$name: заполнители в документе" "" "$(grep -o '%[a-z_]*' <<<"$text" | grep -v '^%$' | head -3)"
  local ordinate missing=""
  for ordinate in $(xmllint --xpath '//*[local-name()="Ordinate"]/@X | //*[local-name()="Ordinate"]/@Y' "$xml" |
                    grep -o '"[^"]*"' | tr -d '"' | sort -u); do
    grep -qF -- "$ordinate" <<<"$text" || missing="$missing $ordinate"
  done
  expect "$name: ординаты пакета в документе" "" "$missing"
  echo "$name: $plan/_Технический план.pdf"
}

plan_of() { # NAME PLAN_KIND LOAD(command|window) CATALOGUE PARCEL OBJECT_WINDOW_ACTIONS...
  local name=$1 kind=$2 load=$3 catalogue="$root/tests/data/catalogues/$4" parcel=$5
  shift 5
  local plan="$project-$name"
  cp -r "$project" "$plan"
  local works=()
  if [ -n "${plan_works:-}" ]; then works=(--set cbApp="$plan_works"); fi
  "$vardel" info --app "$app" --project "$plan" --set cbTPType="$kind" "${works[@]}" \
    --click sbOksAdd --click bbOK "$@" --click bbOK --click bbClose >/dev/null
  local object
  object=$(sqlite3 "$plan/Тех_план.mdb" "Select ID From OKS")
  # the contours by the command, or from the object editor itself
  local fromWindow=()
  if [ "$load" = command ]; then
    "$vardel" contours --app "$app" --project "$plan" --object "$object" "$catalogue" >/dev/null
  else
    fromWindow=(--file "$catalogue" --click sbContours)
  fi
  "$vardel" info --app "$app" --project "$plan" --set grOks=0 --click sbOksEdit "${fromWindow[@]}" \
    --click sbBlockMap --click sbParcelMap --click bbOK --click bbClose >/dev/null
  expect "$name: квартал и участок под контуром" "21:02:010107 | $parcel" \
    "$(sqlite3 -separator ' | ' "$plan/Тех_план.mdb" "Select b.Cadastral_Block, p.Cadastral_Number
       From OKSBlocks b, OKSParcels p Where b.OKS_ID = $object And p.OKS_ID = $object")"
  # what the plan of this kind has besides its object (premises, floor plans)
  if [ -n "${plan_extra:-}" ]; then "$plan_extra" "$plan" "$object"; fi
  local out="$work/packages-$name" package
  mkdir -p "$out"
  if ! package=$("$vardel" tp-xml --app "$app" --project "$plan" --out "$out"); then
    echo "$name: пакет не прошел проверку (сообщения выше)." >&2
    failed=1
    return
  fi
  local ordinates="$catalogue"
  if [ -n "${plan_ordinates:-}" ]; then ordinates="$root/tests/data/catalogues/$plan_ordinates"; fi
  expect "$name: ординаты пакета" "$(grep -v '^#' "$ordinates" | awk 'NF == 3 {printf "%.2f %.2f\n", $2, $3}')" \
    "$(xmllint --xpath '//*[local-name()="Ordinate"]' "$package/$(basename "$package").xml" |
       grep -o 'X="[^"]*" Y="[^"]*"' | sed 's/X="\([^"]*\)" Y="\([^"]*\)"/\1 \2/' |
       awk '{printf "%.2f %.2f\n", $1, $2}')"
  echo "$name: $package"
  document_of "$name" "$plan" "$package/$(basename "$package").xml"
}
plan_of здание Здание command building-21.txt 21:02:010107:11 \
  --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, д. 1" --click sbLocAdd \
  --set edKeyValue=240 --set edLevels=2 --set edYearBuilt=2026 --set cbAssBuilding=0 \
  --click sbPage5 --set cbWall=0 --click sbWallAdd \
  --click sbPage6 --click sbUseAdd --set mmObjectPermittedUse="Жилой дом" --click bbOK
plan_of сооружение Сооружение command construction-21.txt 21:02:010107:12 \
  --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, соор. 2" --click sbLocAdd \
  --set edKeyValue=50 --set edYearBuilt=2026 --set cbAssConstruction="Сооружение связи"
plan_of онс "Объект незавершенного строительства" window uncompleted-21.txt 21:02:010107:11 \
  --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, д. 3" --click sbLocAdd \
  --set edKeyValue=750 --set edReadiness=40 --set cbAssPrj="Жилой дом"

# An apartment house: the building as above, a floor plan drawn on the map ("Управление планами") that
# the house lies on, and in it a flat and a car-parking space entered in "Информация о помещении" (opened from the object's
# list of premises) with their places on the plan; their contours and the space's special marks from
# catalogues, the space's distances made from the map in its window, the plan's sheets laid.
catalogues="$root/tests/data/catalogues"
apartment_house() { # PLAN OBJECT
  local plan=$1 object=$2
  "$vardel" plans --app "$app" --project "$plan" --click bbAdd \
    --set "fmPlanEdit.cbDescription=План этажа" --click fmPlanEdit.bbCreate --click fmPlanEdit.bbClose >/dev/null
  "$vardel" object --app "$app" --project "$plan" --object "$object" \
    --click sbPage8 --click sbPosAdd --set cbPlan=0 --set edNumberOnPlan=1 --click bbOK --click sbPage10 \
    --click sbFlatAdd --click bbOK --set edArea=45,6 --set edFlatNumber=1 --set edFlatName=Квартира \
    --set cbAssFlat=Жилое --set cbAssFlatType=Квартира \
    --click sbPage3 --click sbFltPosAdd --set cbPlan=0 --set edNumberOnPlan=1 --click bbOK --click bbOK \
    --click sbFlatAdd --set cbFlatType=Машино-место --click bbOK --set edArea=13,5 \
    --click sbPage3 --click sbFltPosAdd --set cbPlan=0 --set edNumberOnPlan=2 --click bbOK --click bbOK \
    --click bbOK >/dev/null
  local flat space
  flat=$(sqlite3 "$plan/Тех_план.mdb" "Select ID From Flats Where Flat_Type = 0")
  space=$(sqlite3 "$plan/Тех_план.mdb" "Select ID From Flats Where Flat_Type = 1")
  "$vardel" contours --app "$app" --project "$plan" --object "$object" --part "$flat" \
    "$catalogues/premises-21.txt" >/dev/null
  "$vardel" contours --app "$app" --project "$plan" --object "$object" --part "$space" \
    "$catalogues/parking-21.txt" >/dev/null
  "$vardel" contours --app "$app" --project "$plan" --object "$object" --part "$space" --marks \
    "$catalogues/parking-marks-21.txt" >/dev/null
  "$vardel" object --app "$app" --project "$plan" --object "$object" --click sbPage10 --set grFlats=1 \
    --click sbFlatEdit --click sbPage5 --answer yes --click sbDistMap --click bbOK --click bbOK >/dev/null 2>&1
  "$vardel" papers --app "$app" --project "$plan" --plan 1 --size 17x17 --scale 500 >/dev/null
  expect "дом: помещения" "$(printf '%s\n' "1 | 0 | 45.6 | 206002000000 | 1" "2 | 1 | 13.5 | 206001000000 | 2")" \
    "$(sqlite3 -separator ' | ' "$plan/Тех_план.mdb" "Select f.Nn, f.Flat_Type, f.Area, f.Ass_Flat, p.NumberOnPlan
       From Flats f Join FlatsPositionInObject p On p.Flat_ID = f.ID Order By f.Nn")"
  expect "дом: расстояния машино-места (от меток, между точками)" "8 | 4" \
    "$(sqlite3 -separator ' | ' "$plan/Тех_план.mdb" "Select (Select Count(*) From SpecificMarkDistances
       Where OKS_ID = $space And Owner_Kind = 1), (Select Count(*) From CharacterPointDistances
       Where OKS_ID = $space And Owner_Kind = 1)")"
}
plan_extra=apartment_house plan_of дом Здание command building-21.txt 21:02:010107:11 \
  --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, д. 5" --click sbLocAdd \
  --set edKeyValue=240 --set edLevels=1 --set edYearBuilt=2026 --set cbAssBuilding="Многоквартирный дом" \
  --click sbPage5 --set cbWall=0 --click sbWallAdd
expect "дом: пакет с квартирой, машино-местом и планом этажа" "1 | 1 | 12 | 1" \
  "$(package=$(ls -d "$work"/packages-дом/*/); xml="$package$(basename "$package").xml"
     printf '%s | %s | %s | %s' "$(xmllint --xpath 'count(//*[local-name()="Flat"])' "$xml")" \
       "$(xmllint --xpath 'count(//*[local-name()="CarParkingSpace"])' "$xml")" \
       "$(xmllint --xpath 'count(//*[local-name()="CarParkingSpace"]//*[local-name()="Distance"])' "$xml")" \
       "$(ls "$package" | grep -c '^Plan_.*\.jpg$')")"

# A change plan: the registered building (its cadastral number) with its new contour, floors and area.
plan_works="Изменение объекта недвижимости" plan_of изменение Здание command building-21.txt 21:02:010107:11 \
  --set edCadNum=21:02:010107:150 \
  --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, д. 7" --click sbLocAdd \
  --set edKeyValue=260 --set edLevels=3 --set edYearBuilt=1990 --set cbAssBuilding=Нежилое \
  --click sbPage5 --set cbWall=0 --click sbWallAdd

# A plan of a part only: the registered building, a part of it entered in "Характеристики части" and
# its contour on "ОКС_части" from a catalogue; the package lists the part's points alone.
part_contour() { # PLAN OBJECT
  local sub
  sub=$(sqlite3 "$1/Тех_план.mdb" "Select ID From OKSSub Where OKS_ID = $2")
  "$vardel" contours --app "$app" --project "$1" --object "$2" --sub "$sub" "$catalogues/part-21.txt" >/dev/null
}
plan_works="Образование части объекта недвижимости" plan_extra=part_contour plan_ordinates=part-21.txt \
  plan_of часть Здание command building-21.txt 21:02:010107:11 \
  --set edCadNum=21:02:010107:150 --set edKeyValue=240 \
  --click sbPage9 --click sbPartAdd --set edNumber=1 --set edParameterValue=36,4 --set mmEncumbrance=Аренда \
  --click bbOK

# A unified complex: the complex itself (its name and purpose, its block typed in), a building and a
# construction in it, each with its address and contours; blocks and parcels of the two read off the map.
complex="$project-комплекс"
cp -r "$project" "$complex"
"$vardel" info --app "$app" --project "$complex" --set cbTPType="Единый недвижимый комплекс" \
  --click sbOksAdd --set cbKind="Единый недвижимый комплекс" --click bbOK --set cbName="Производственный комплекс" \
  --set edAssComplex="Производственная база" \
  --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, д. 9" --click sbLocAdd \
  --click sbPage1 --set edBlock=21:02:010107 --click sbBlockAdd --click bbOK \
  --click sbOksAdd --click bbOK --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, д. 9, стр. 1" \
  --click sbLocAdd --set edKeyValue=240 --set edLevels=1 --set edYearBuilt=2026 --set cbAssBuilding=Нежилое \
  --click sbPage5 --set cbWall=0 --click sbWallAdd --click bbOK \
  --click sbOksAdd --set cbKind=Сооружение --click bbOK \
  --set edAddress="Чувашская Республика, г. Чебоксары, ул. Ленина, д. 9, соор. 2" --click sbLocAdd \
  --set edKeyValue=50 --set edYearBuilt=2026 --set cbAssConstruction="Сооружение связи" --click bbOK \
  --click bbClose >/dev/null
"$vardel" contours --app "$app" --project "$complex" --object 2 "$catalogues/building-21.txt" >/dev/null
"$vardel" contours --app "$app" --project "$complex" --object 3 "$catalogues/construction-21.txt" >/dev/null
for row in 1 2; do
  "$vardel" info --app "$app" --project "$complex" --set grOks=$row --click sbOksEdit --click sbBlockMap \
    --click sbParcelMap --click bbOK --click bbClose >/dev/null
done
mkdir -p "$work/packages-комплекс"
if package=$("$vardel" tp-xml --app "$app" --project "$complex" --out "$work/packages-комплекс"); then
  expect "комплекс: ординаты пакета" \
    "$(cat "$catalogues/building-21.txt" "$catalogues/construction-21.txt" | grep -v '^#' |
       awk 'NF == 3 {printf "%.2f %.2f\n", $2, $3}')" \
    "$(xmllint --xpath '//*[local-name()="Ordinate"]' "$package/$(basename "$package").xml" |
       grep -o 'X="[^"]*" Y="[^"]*"' | sed 's/X="\([^"]*\)" Y="\([^"]*\)"/\1 \2/' |
       awk '{printf "%.2f %.2f\n", $1, $2}')"
  echo "комплекс: $package"
  document_of комплекс "$complex" "$package/$(basename "$package").xml"
else
  echo "комплекс: пакет не прошел проверку (сообщения выше)." >&2
  failed=1
fi

[ "$failed" = 0 ] || exit 1
echo "Пакеты прошли проверку по схеме TP_v07, их ординаты совпадают с каталогами."
"$vardel" info --app "$app" --project "$project-здание" --click bbClose
