#!/usr/bin/env python3
# Writes the technical plan's document templates (WordprocessingML 2003) into
# resources/reports/Отчеты/Технический план/: every placeholder the whole text of its own w:t, the styles
# and fonts declared, each section ending with the paragraph that closes it on an A4 portrait page with a
# running header. The files it writes are the ones committed; change this script and run it again.
#   scripts/report-templates.py
import html
import os

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'reports', 'Отчеты', 'Технический план')
os.makedirs(root, exist_ok=True)
NS = ('xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml" '
      'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:aml="http://schemas.microsoft.com/aml/2001/core" '
      'xmlns:wx="http://schemas.microsoft.com/office/word/2003/auxHint"')
FONT = 'Times New Roman'
BORDERS = ''.join(f'<w:{s} w:val="single" w:sz="4" wx:bdrwidth="10" w:space="0" w:color="000000"/>'
                  for s in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
STYLES = f'''<w:fonts><w:defaultFonts w:ascii="{FONT}" w:fareast="{FONT}" w:h-ansi="{FONT}" w:cs="{FONT}"/></w:fonts>
 <w:styles>
  <w:style w:type="paragraph" w:default="on" w:styleId="Normal"><w:name w:val="Normal"/>
   <w:pPr><w:spacing w:before="0" w:after="0"/></w:pPr>
   <w:rPr><w:rFonts w:ascii="{FONT}" w:h-ansi="{FONT}" w:cs="{FONT}"/><w:sz w:val="22"/><w:sz-cs w:val="22"/><w:lang w:val="RU"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Heading"><w:name w:val="Заголовок раздела"/><w:basedOn w:val="Normal"/>
   <w:pPr><w:keepNext/><w:jc w:val="center"/><w:spacing w:before="240" w:after="120"/></w:pPr><w:rPr><w:b/><w:sz w:val="26"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Cell"><w:name w:val="Текст таблицы"/><w:basedOn w:val="Normal"/>
   <w:rPr><w:sz w:val="20"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="CellSmall"><w:name w:val="Заголовок узкого столбца"/><w:basedOn w:val="Cell"/>
   <w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="16"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="CellPoint"><w:name w:val="Текст таблицы точек"/><w:basedOn w:val="Cell"/>
   <w:rPr><w:sz w:val="18"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="CellHead"><w:name w:val="Заголовок таблицы"/><w:basedOn w:val="Cell"/>
   <w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>
 </w:styles>'''

def t(text):
    return f'<w:r><w:t>{html.escape(text, quote=False)}</w:t></w:r>'

def p(*runs, style=None, bold=False):
    ppr = f'<w:pPr><w:pStyle w:val="{style}"/></w:pPr>' if style else ''
    body = ''.join(runs) if runs else ''
    return f'<w:p>{ppr}{body}</w:p>'

def cell(width, *paragraphs, span=1):
    tcpr = f'<w:tcPr><w:tcW w:w="{width}" w:type="dxa"/>' + (f'<w:gridSpan w:val="{span}"/>' if span > 1 else '') + '</w:tcPr>'
    return f'<w:tc>{tcpr}{"".join(paragraphs) or p()}</w:tc>'

def table(widths, rows, header_rows=0):
    grid = ''.join(f'<w:gridCol w:w="{w}"/>' for w in widths)
    out = f'<w:tbl><w:tblPr><w:tblW w:w="{sum(widths)}" w:type="dxa"/><w:tblBorders>{BORDERS}</w:tblBorders><w:tblLayout w:type="Fixed"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>'
    for i, row in enumerate(rows):
        trpr = '<w:trPr><w:tblHeader/></w:trPr>' if i < header_rows else ''
        out += f'<w:tr>{trpr}{"".join(row)}</w:tr>'
    return out + '</w:tbl>'

def head_row(widths, titles, style='CellHead'):
    return [cell(w, p(t(x), style=style)) for w, x in zip(widths, titles)]

def template_row(widths, texts, style='Cell'):
    return [cell(w, p(t(x), style=style)) for w, x in zip(widths, texts)]

def header(title_rows):
    # a running header: a table of the document's title rows and the page number
    w = [7937, 2000]
    rows = [[cell(w[0], p(t(text), style='CellHead')), cell(w[1], p(t('Лист № '), '<w:fldSimple w:instr=" PAGE \\* MERGEFORMAT "><w:r><w:t>1</w:t></w:r></w:fldSimple>', style='CellHead'))] for text in title_rows]
    return f'<w:hdr w:type="odd">{table(w, rows)}{p()}</w:hdr>'

def section(hdr=''):
    return (f'<w:p><w:pPr><w:sectPr>{hdr}<w:pgSz w:w="11907" w:h="16840"/>'
            '<w:pgMar w:top="1134" w:right="567" w:bottom="1134" w:left="1134" w:header="567" w:footer="567" w:gutter="0"/>'
            '<w:cols w:space="720"/></w:sectPr></w:pPr></w:p>')

def document(body):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<?mso-application progid="Word.Document"?>\n'
            f'<w:wordDocument {NS}>\n {STYLES}\n <w:body>\n{body}\n </w:body>\n</w:wordDocument>\n')

def write(name, body):
    with open(os.path.join(root, name), 'w', encoding='utf-8') as f:
        f.write(document(body))

W = 9937  # text width of an A4 portrait page with these margins, twips
TP_HEADER = header(['Технический план'])

# 00: the empty start of every assembled document
write('00 - Чистый лист.xml', p())

# 01: title and general information
def line(label, *placeholders, sep=', '):
    runs = [t(label)]
    for i, ph in enumerate(placeholders):
        if i: runs.append(t(sep))
        runs.append(t(ph))
    return p(*runs, style='Cell')
w2 = [3600, W - 3600]
rows = [
    [cell(W, p(t('Общие сведения о кадастровых работах'), style='CellHead'), span=2)],
    [cell(w2[0], p(t('1. Технический план подготовлен в результате выполнения кадастровых работ в связи с:'), style='Cell')), cell(w2[1], p(t('%cause'), style='Cell'))],
    [cell(W, p(t('2. Сведения о заказчике кадастровых работ'), style='CellHead'), span=2)],
    [cell(w2[0], p(t('Фамилия, имя, отчество (при наличии) физического лица'), style='Cell')), cell(w2[1], p(t('%cust_fl'), style='Cell'))],
    [cell(w2[0], p(t('Страховой номер индивидуального лицевого счета'), style='Cell')), cell(w2[1], p(t('%cust_fl_snils'), style='Cell'))],
    [cell(w2[0], p(t('Основной государственный регистрационный номер индивидуального предпринимателя'), style='Cell')), cell(w2[1], p(t('%cust_fl_ogrnip'), style='Cell'))],
    [cell(w2[0], p(t('Идентификационный номер налогоплательщика'), style='Cell')), cell(w2[1], p(t('%cust_fl_inn'), style='Cell'))],
    [cell(w2[0], p(t('Документ, удостоверяющий личность'), style='Cell')), cell(w2[1], p(t('%cust_fl_doc'), style='Cell'))],
    [cell(w2[0], p(t('Адрес'), style='Cell')), cell(w2[1], p(t('%cust_fl_addr'), style='Cell'))],
    [cell(w2[0], p(t('Полное наименование юридического лица, органа государственной власти, органа местного самоуправления'), style='Cell')), cell(w2[1], p(t('%cust_org'), style='Cell'))],
    [cell(w2[0], p(t('Основной государственный регистрационный номер'), style='Cell')), cell(w2[1], p(t('%cust_org_ogrn'), style='Cell'))],
    [cell(w2[0], p(t('Идентификационный номер налогоплательщика'), style='Cell')), cell(w2[1], p(t('%cust_org_inn'), style='Cell'))],
    [cell(w2[0], p(t('Полное наименование иностранного юридического лица'), style='Cell')), cell(w2[1], p(t('%cust_org_foreign'), style='Cell'))],
    [cell(w2[0], p(t('Страна регистрации (инкорпорации)'), style='Cell')), cell(w2[1], p(t('%cust_country'), style='Cell'))],
    [cell(W, p(t('3. Сведения о кадастровом инженере'), style='CellHead'), span=2)],
    [cell(w2[0], p(t('Фамилия, имя, отчество (при наличии)'), style='Cell')), cell(w2[1], p(t('%cad_fio'), style='Cell'))],
    [cell(w2[0], p(t('Страховой номер индивидуального лицевого счета'), style='Cell')), cell(w2[1], p(t('%cad_snils'), style='Cell'))],
    [cell(w2[0], p(t('Основной государственный регистрационный номер индивидуального предпринимателя'), style='Cell')), cell(w2[1], p(t('%cad_ogrnip'), style='Cell'))],
    [cell(w2[0], p(t('Наименование саморегулируемой организации кадастровых инженеров'), style='Cell')), cell(w2[1], p(t('%cad_sro'), style='Cell'))],
    [cell(w2[0], p(t('Уникальный регистрационный номер в реестре членов СРО и дата внесения'), style='Cell')), cell(w2[1], p(t('%cad_sro_no'), t(' от '), t('%cad_sro_date'), style='Cell'))],
    [cell(w2[0], p(t('Контактный телефон'), style='Cell')), cell(w2[1], p(t('%cad_phone'), style='Cell'))],
    [cell(w2[0], p(t('Почтовый адрес и адрес электронной почты для связи'), style='Cell')), cell(w2[1], p(t('%cad_addr'), t(', '), t('%cad_email'), style='Cell'))],
    [cell(w2[0], p(t('Наименование юридического лица, если кадастровый инженер является его работником, и его адрес'), style='Cell')), cell(w2[1], p(t('%cad_org'), style='Cell'))],
    [cell(w2[0], p(t('Наименование, номер и дата документа, на основании которого выполняются кадастровые работы'), style='Cell')), cell(w2[1], p(t('%dog_type'), t(' № '), t('%dog_no'), t(' от '), t('%dog_date'), style='Cell'))],
    [cell(w2[0], p(t('Дата подготовки технического плана'), style='Cell')), cell(w2[1], p(t('%built_date'), style='Cell'))],
]
write('01 - Общие сведения о кадастровых работах.xml',
      p(t('ТЕХНИЧЕСКИЙ ПЛАН'), style='Heading') + p(t('%oks_type'), style='Heading') + table(w2, rows) + section(TP_HEADER))

# 02: input data
w6 = [700, 1700, 1200, 1500, 2737, 2100]
write('02 - Исходные данные.xml',
      p(t('Исходные данные'), style='Heading') +
      p(t('1. Перечень документов, использованных при подготовке технического плана'), style='Cell') +
      table(w6, [head_row(w6, ['№ п/п', 'Вид документа', 'Дата', 'Серия и номер', 'Наименование документа', 'Сведения о документе']),
                 template_row(w6, ['1', '-', '-', '-', '-', '-'])], 1) + section(TP_HEADER))

# 03: geodetic points and instruments
w9 = [500, 1500, 1400, 1200, 1100, 1100, 1045, 1046, 1046]
w4 = [700, 3400, 2937, 2900]
write('03 - Сведения о пунктах геодезической сети и средствах измерений.xml',
      p(t('Сведения о пунктах геодезической сети и средствах измерений'), style='Heading') +
      p(t('1. Сведения о геодезической основе, использованной при подготовке технического плана, по состоянию на '), t('%geo_date'), style='Cell') +
      table(w9, [head_row(w9, ['№ п/п', 'Название геодезической сети', 'Название пункта и тип знака', 'Система координат', 'X, м', 'Y, м',
                                'Состояние наружного знака', 'Состояние центра знака', 'Состояние марки']),
                 template_row(w9, ['1', '-', '-', '-', '-', '-', '-', '-', '-'])], 1) +
      p(style='Cell') +
      p(t('2. Сведения о средствах измерений'), style='Cell') +
      table(w4, [head_row(w4, ['№ п/п', 'Наименование прибора (инструмента, аппаратуры)', 'Сведения об утверждении типа средств измерений',
                                'Реквизиты свидетельства о поверке']),
                 template_row(w4, ['1', '-', '-', '-'])], 1) + section(TP_HEADER))

# 08: the engineer's conclusion; its header table's last row carries the section's name
write('08 - Заключение кадастрового инженера.xml',
      table([W], [head_row([W], ['Заключение кадастрового инженера']), template_row([W], [' '])], 1) +
      section(header(['Технический план', 'Заключение кадастрового инженера'])))

# 09: appendix
w2b = [900, W - 900]
write('09 - Приложение.xml',
      p(t('Приложение'), style='Heading') +
      table(w2b, [head_row(w2b, ['№ п/п', 'Наименование документа']), template_row(w2b, ['1', '-'])], 1) + section(TP_HEADER))

def form(rows):
    # a two-column form: a caption and its value (texts and placeholders, each its own run)
    out = []
    for label, *values in rows:
        if not values:
            out.append([cell(W, p(t(label), style='CellHead'), span=2)])
        else:
            out.append([cell(w2[0], p(t(label), style='Cell')), cell(w2[1], p(*[t(v) for v in values], style='Cell'))])
    return table(w2, out)

def titled(title):
    return table([W], [[cell(W, p(t(title), style='CellHead'))]])

# the points table of one coordinate system: its zone and system, the column heads, the separator row
# between contours and rings, and the point row
# the coordinates take their eleven characters on one line; the rest wraps
w11 = [650, 850, 600, 1450, 1450, 1500, 600, 750, 700, 690, 697]
def points_table():
    heads = ['Номер контура', 'Расположение', 'Номер точки', 'X', 'Y', 'Метод определения координат', 'Радиус, м',
             'Формула СКП', 'Mt, м', 'Глубина, м', 'Высота, м']
    rows = [
        [cell(sum(w11), p(t('Зона № '), t('%oks_zone'), t(', система координат '), t('%coordsys'), style='CellHead'), span=11)],
        head_row(w11, heads, 'CellSmall'),
        template_row(w11, [' '] * 11, 'CellPoint'),
        template_row(w11, ['-'] * 11, 'CellPoint'),
    ]
    return table(w11, rows, 2)

w3 = [3300, 3300, 3337]
w4b = [2484, 2484, 2484, 2485]
write('04 - Описание местоположения объекта недвижимости.xml',
      p(t('Описание местоположения объекта недвижимости'), style='Heading') +
      titled('1. Сведения о характерных точках контура объекта недвижимости') + p(style='Cell') +
      points_table() + p(style='Cell') +
      form([('2. Сведения о высоте (глубине) объекта недвижимости',), ('Высота, м', '%oks_h1'), ('Глубина, м', '%oks_h2')]) + p(style='Cell') +
      titled('3. Сведения о местоположении машино-места') + p(style='Cell') +
      form([('Наименование (номер) машино-места', '%car')]) + p(style='Cell') +
      table(w3, [[cell(W, p(t('Расстояния от характерных точек до специальных меток'), style='CellHead'), span=3)],
                 head_row(w3, ['Номер метки', 'Номер точки', 'Расстояние, м']), template_row(w3, ['-', '-', '-'])], 2) + p(style='Cell') +
      table(w3, [[cell(W, p(t('Расстояния между характерными точками'), style='CellHead'), span=3)],
                 head_row(w3, ['Номер точки', 'Номер точки', 'Расстояние, м']), template_row(w3, ['-', '-', '-'])], 2) + p(style='Cell') +
      table(w4b, [[cell(W, p(t('Характерные точки контура машино-места'), style='CellHead'), span=4)],
                  head_row(w4b, ['Номер контура', 'X', 'Y', 'Mt, м']), template_row(w4b, ['-', '-', '-', '-'])], 2) + p(style='Cell') +
      form([('Иные сведения', ' ')]) +
      section(TP_HEADER))

write('05 - Характеристики объекта недвижимости.xml',
      p(t('Характеристики объекта недвижимости'), style='Heading') +
      form([('1. Сведения об объекте недвижимости',),
            ('Вид объекта недвижимости', '%oks_type'),
            ('Кадастровый номер', '%oks_cad'),
            ('Ранее присвоенный государственный учетный номер', '%oks_old'),
            ('Кадастровый номер объекта недвижимости, из которого образован объект', '%oks_prev'),
            ('Номер кадастрового квартала', '%kv'),
            ('Субъекты Российской Федерации, на территориях которых расположен объект', '%oks_reg'),
            ('Кадастровые номера земельных участков, в пределах которых расположен объект', '%zu'),
            ('Кадастровый номер здания или сооружения, в котором расположено помещение', '%oks_flat_room'),
            ('Кадастровый номер здания, сооружения, в котором расположено машино-место', '%oks_other'),
            ('Кадастровый номер квартиры, в которой расположена комната', '%oks_oldflat'),
            ('Кадастровые номера помещений, машино-мест в здании, сооружении', '%flt_cad'),
            ('Кадастровый номер единого недвижимого комплекса', '%cmx_cad'),
            ('Адрес объекта недвижимости', '%oks_addr'),
            ('Местоположение объекта недвижимости', '%oks_location'),
            ('Дополнение местоположения', '%oks_loc_other'),
            ('Наименование водного объекта', '%oks_water_object'),
            ('Назначение', '%oks_ass'),
            ('Проектируемое назначение', '%oks_ass_prj'),
            ('Вид жилого помещения', '%flt_ass'),
            ('Назначение помещения общего имущества', '%flt_ass1'),
            ('Вид (виды) разрешенного использования', '%oks_permitted_uses'),
            ('Наименование', '%oks_name'),
            ('Количество этажей, в том числе подземных', '%levels', ', ', '%levels_undeground'),
            ('Материал наружных стен', '%wall'),
            ('Год ввода в эксплуатацию', '%year_used'),
            ('Год завершения строительства', '%year_built'),
            ('Площадь, м² (основная характеристика и ее погрешность)', '%bld_param'),
            ('Основная характеристика объекта незавершенного строительства', '%unc_param'),
            ('Степень готовности, %', '%unc_readiness'),
            ('Номер на поэтажном плане', '%flt_no'),
            ('Номер этажа (этажей), на котором расположено помещение', '%flt_level'),
            ('Номер этажа, на котором расположено машино-место', '%car_level')]) + p(style='Cell') +
      table(w3, [[cell(W, p(t('2. Основные характеристики сооружения'), style='CellHead'), span=3)],
                 head_row(w3, ['Тип характеристики', 'Значение', 'Единица измерения']), template_row(w3, ['-', '-', '-'])], 2) + p(style='Cell') +
      form([('3. Сведения об объекте культурного наследия',),
            ('Регистрационный номер, вид и наименование объекта культурного наследия', '%cnas_name'),
            ('Реквизиты решения о включении в реестр объектов культурного наследия', '%cnas_doc_rf'),
            ('Реквизиты документа, удостоверяющего требования к сохранению объекта', '%cnas_doc')]) + p(style='Cell') +
      table(w3, [[cell(W, p(t('4. Объекты, входящие в состав единого недвижимого комплекса'), style='CellHead'), span=3)],
                 head_row(w3, ['№ п/п', 'Вид объекта', 'Кадастровый номер']), template_row(w3, ['-', '-', '-'])], 2) + p(style='Cell') +
      table(w3, [[cell(W, p(t('5. Сооружения, входящие в состав сложной вещи'), style='CellHead'), span=3)],
                 head_row(w3, ['№ п/п', 'Вид и наименование сооружения', 'Характеристики']), template_row(w3, ['-', '-', '-'])], 2) +
      section(TP_HEADER))

write('06 - Характеристики помещений машино-мест в здании сооружении.xml',
      p(t('Характеристики помещения, машино-места в здании, сооружении'), style='Heading') +
      form([('Кадастровый номер здания, сооружения', '%oks_cad'),
            ('Вид объекта недвижимости', '%oks_type'),
            ('Кадастровый номер помещения, машино-места', '%flt_cad'),
            ('Ранее присвоенный государственный учетный номер', '%oks_prev'),
            ('Кадастровый номер объекта, из которого образовано помещение', '%flt_prev'),
            ('Номер этажа', '%flt_level'),
            ('Номер на поэтажном плане', '%flt_no'),
            ('Кадастровый номер квартиры, в которой расположена комната', '%flt_old'),
            ('Адрес', '%flt_addr'),
            ('Местоположение', '%flt_location'),
            ('Дополнение местоположения', '%flt_loc_other'),
            ('Назначение, вид помещения', '%flt_ass'),
            ('Площадь, м²', '%flt_area'),
            ('Наименование', '%flt_name'),
            ('Вид (виды) разрешенного использования', '%oks_permitted_uses')]) +
      section(TP_HEADER))

write('07 - Сведения о части (частях) объекта недвижимости.xml',
      p(t('Сведения о части объекта недвижимости '), t('%cu'), style='Heading') +
      table(w3, [head_row(w3, ['№ п/п', 'Площадь, м²', 'Характеристика части']), template_row(w3, ['-', '-', '-'])], 1) + p(style='Cell') +
      points_table() + p(style='Cell') +
      form([('Описание местоположения части', '%addr_other')]) +
      section(TP_HEADER))

# 10: one page of the graphic section: the sheet frame (the drawing cell with its title paragraphs and the
# paragraph that takes the picture, then the row with the scale that takes the page's bookmark) and the
# legend table (a picture cell and a description)
wf = [W]
frame_rows = [
    [cell(W, p(t('%gr_title'), style='CellHead'))],
    [cell(W, p(t('%page_title'), style='CellHead'), p(style='CellHead'))],
    [cell(W, p(t('%scale'), style='CellHead'))],
]
wl = [1500, W - 1500]
write('10 - Графический раздел.xml',
      table(wf, frame_rows) + p(style='Cell') +
      table(wl, [[cell(W, p(t('Условные обозначения'), style='CellHead'), span=2)], [cell(wl[0], p(style='Cell')), cell(wl[1], p(t('-'), style='Cell'))]], 1) +
      p(t('%act_page'), style='Cell') +
      section(header(['Технический план', '%rep_name'])))


# ---- the declaration and the survey act ----

def mark(placeholder):
    # a tick written in the template's symbol font ("ü" in Wingdings), or a blank
    return f'<w:r><w:rPr><w:rFonts w:ascii="Wingdings" w:h-ansi="Wingdings"/></w:rPr><w:t>{placeholder}</w:t></w:r>'

wm = [600, W - 600]
def marks(rows):
    return table(wm, [[cell(wm[0], p(mark(ph), style='Cell')), cell(wm[1], p(t(label), style='Cell'))] for ph, label in rows])

wn = [600, 3600, W - 4200]
def named_marks(rows):
    # a mark, its kind and the name of the one marked beside it
    return table(wn, [[cell(wn[0], p(mark(ph), style='Cell')), cell(wn[1], p(t(label), style='Cell')),
                       cell(wn[2], p(t(name), style='Cell') if name else p(style='Cell'))] for ph, label, name in rows])

def numbered(prefix, labels):
    # the details of one kind of object: "%bld1" ... "%bld9"
    return form([(label, f'%{prefix}{i}') for i, label in enumerate(labels, 1)])

def person(prefix):
    return [('Фамилия', f'%{prefix}fl_f'), ('Имя', f'%{prefix}fl_i'), ('Отчество (при наличии)', f'%{prefix}fl_o'),
            ('СНИЛС', f'%{prefix}fl_snils'), ('Документ, удостоверяющий личность', f'%{prefix}fl_doc'),
            ('Кем выдан', f'%{prefix}fl_doc_author'), ('Адрес электронной почты', f'%{prefix}fl_email'),
            ('Почтовый индекс', f'%{prefix}fl_index'), ('Субъект Российской Федерации', f'%{prefix}fl_region'),
            ('Район', f'%{prefix}fl_district'), ('Город', f'%{prefix}fl_city'), ('Населенный пункт', f'%{prefix}fl_locality'),
            ('Улица', f'%{prefix}fl_street'), ('Дом', f'%{prefix}fl_level1'), ('Корпус', f'%{prefix}fl_level2'),
            ('Строение', f'%{prefix}fl_level3'), ('Иное описание адреса', f'%{prefix}fl_addr')]

def organisation(prefix):
    return [('Полное наименование', f'%{prefix}ul_name'), ('ОГРН', f'%{prefix}ul_ogrn'),
            ('Дата государственной регистрации', f'%{prefix}ul_regdate'), ('ИНН', f'%{prefix}ul_inn'),
            ('Страна регистрации (инкорпорации)', f'%{prefix}ul_country'), ('Дата регистрации в стране', f'%{prefix}ul_country_regdate'),
            ('Регистрационный номер', f'%{prefix}ul_regnumber'), ('Адрес электронной почты', f'%{prefix}ul_email'),
            ('Почтовый индекс', f'%{prefix}ul_index'), ('Адрес (местонахождение)', f'%{prefix}ul_addr'),
            ('Субъект Российской Федерации', f'%{prefix}ul_region'), ('Город', f'%{prefix}ul_city'),
            ('Район', f'%{prefix}ul_district'), ('Населенный пункт', f'%{prefix}ul_locality'), ('Улица', f'%{prefix}ul_street'),
            ('Дом', f'%{prefix}ul_level1'), ('Корпус', f'%{prefix}ul_level2')]

w5 = [700, 5237, 4000]
docs = lambda title: table(w5[:2] + [w5[2]], [[cell(W, p(t(title), style='CellHead'), span=3)],
                                             head_row(w5, ['№ п/п', 'Наименование документа', 'Реквизиты']),
                                             template_row(w5, ['-', '-', '-'])], 2)
DECL_HEADER = header(['Декларация об объекте недвижимости'])
write('50 - Декларация об объекте недвижимости.xml',
      p(t('ДЕКЛАРАЦИЯ'), style='Heading') + p(t('об объекте недвижимости'), style='Heading') +
      p(t('Дата составления: '), t('%year'), style='Cell') +
      titled('1. Вид объекта недвижимости') +
      marks([('%oks1', 'Здание'), ('%oks2', 'Сооружение'), ('%oks3', 'Помещение'), ('%oks4', 'Машино-место'),
             ('%oks5', 'Объект незавершенного строительства'), ('%oks6', 'Единый недвижимый комплекс')]) + p(style='Cell') +
      titled('2. Характеристики здания') +
      numbered('bld', ['Назначение здания', 'Нежилое', 'Жилое', 'Многоквартирный дом', 'Жилой дом', 'Садовый дом',
                       'Гараж', 'Иное', 'Дополнительные сведения']) + p(style='Cell') +
      titled('3. Характеристики сооружения') +
      numbered('con', ['Назначение сооружения', 'Линейное сооружение', 'Гидротехническое сооружение', 'Сооружение связи',
                       'Сооружение трубопроводного транспорта', 'Сооружение энергетики', 'Сооружение транспорта',
                       'Иное', 'Дополнительные сведения']) + p(style='Cell') +
      titled('4. Характеристики помещения') +
      marks([('%flt1', 'Жилое помещение'), ('%flt2', 'Нежилое помещение'), ('%flt3', 'Общее имущество собственников помещений'),
             ('%flt4', 'Помещение вспомогательного использования'), ('%flt5', 'Квартира'), ('%flt6', 'Комната'),
             ('%flt7', 'Иное жилое помещение'), ('%flt8', 'Жилое помещение специализированного фонда'),
             ('%flt9', 'Жилое помещение наемного дома')]) + p(style='Cell') +
      titled('5. Характеристики объекта незавершенного строительства') +
      numbered('unc', ['Проектируемое назначение', 'Здание', 'Сооружение', 'Степень готовности определена', 'Площадь',
                       'Протяженность', 'Объем', 'Глубина', 'Дополнительные сведения']) + p(style='Cell') +
      titled('6. Характеристики единого недвижимого комплекса') +
      numbered('cmx', ['Назначение комплекса', 'Производственный', 'Имущественный', 'Линейный', 'Иной', 'Состав',
                       'Сведения о земельных участках', 'Сведения о сооружениях', 'Дополнительные сведения']) + p(style='Cell') +
      form([('7. Сведения об объекте недвижимости',),
            ('Наименование', '%oks_name'), ('Вид (виды) разрешенного использования', '%oks_permitted_uses'),
            ('Адрес', '%oks_addr'), ('Местоположение', '%oks_location'),
            ('Кадастровые номера земельных участков', '%zu'), ('Кадастровый номер здания', '%bld_cad'),
            ('Кадастровый номер помещения', '%flt_cad'), ('Кадастровый номер машино-места', '%car_cad'),
            ('Кадастровый номер единого недвижимого комплекса', '%cmx_cad'), ('Номер на поэтажном плане', '%flt_no'),
            ('Номер этажа', '%flt_level'),
            # each value in a row of its own: an empty one prints "-" alone, never beside a separator
            ('Количество этажей здания', '%bld_levels'), ('в том числе подземных', '%bld_levels_ug'),
            ('Количество этажей сооружения', '%con_levels'), ('в том числе подземных', '%con_levels_ug'),
            ('Год ввода здания в эксплуатацию', '%bld_year_used'), ('Год завершения строительства здания', '%bld_year_built'),
            ('Год ввода сооружения в эксплуатацию', '%con_year_used'),
            ('Год завершения строительства сооружения', '%con_year_built'),
            ('Степень готовности объекта незавершенного строительства, %', '%unc_readiness'),
            ('Площадь здания, м²', '%bld_par'), ('Основная характеристика сооружения', '%con_par'),
            ('Основная характеристика объекта незавершенного строительства', '%unc_par'), ('Площадь помещения, м²', '%flt_par'),
            ('Материал наружных стен', '%wall'), ('Основание определения степени готовности', '%unc_basis'),
            ('Объект культурного наследия', '%cnas_name'), ('Решение о включении в реестр', '%cnas_doc_rf'),
            ('Документ о требованиях к сохранению', '%cnas_doc')]) + p(style='Cell') +
      titled('8. Сведения о правообладателе') +
      form([('Физическое лицо',)] + person('') + [('Юридическое лицо',)] + organisation('')) +
      titled('Публично-правовое образование') +
      named_marks([('%po0', 'Российская Федерация', None), ('%po1', 'Субъект Российской Федерации', '%po_name1'),
                   ('%po2', 'Муниципальное образование', '%po_name2'), ('%po3', 'Иностранное государство', '%po_name3')]) +
      p(style='Cell') +
      titled('9. Сведения о представителе правообладателя') +
      form([('Физическое лицо',)] + person('agent_') + [('Документ, подтверждающий полномочия', '%agent_fl_acceptdoc'),
                                                         ('Юридическое лицо',)] + organisation('agent_') +
           [('Документ, подтверждающий полномочия', '%agent_ul_acceptdoc')]) + p(style='Cell') +
      docs('10. Документы, на основании которых подготовлена декларация') + p(style='Cell') +
      docs('11. Приложение') +
      section(DECL_HEADER))

# the survey act, under "Общие"
common = os.path.join(root, '..', 'Общие')
os.makedirs(common, exist_ok=True)
with open(os.path.join(common, 'Акт обследования.xml'), 'w', encoding='utf-8') as f:
    # the fields as paragraphs: the conclusion is the first table, as the builder finds it
    def field(label, *values):
        return p(t(label + ': '), *[t(v) for v in values], style='Cell')
    f.write(document(
        p(t('АКТ ОБСЛЕДОВАНИЯ'), style='Heading') + field('Дата подготовки акта', '%date') +
        p(t('1. Сведения об объекте недвижимости'), style='CellHead') +
        field('Вид объекта недвижимости', '%oks') + field('Кадастровый номер', '%zu') +
        field('Сведения о зарегистрированных правах', '%oks_right_egrn') +
        field('Дата (год) прекращения существования объекта', '%oks_date_del') +
        p(t('2. Сведения о заказчике кадастровых работ'), style='CellHead') + field('Заказчик', '%cust_org') +
        p(t('3. Сведения о кадастровом инженере'), style='CellHead') +
        field('Фамилия, имя, отчество (при наличии)', '%cad_fio') + field('СНИЛС', '%cad_snils') +
        field('Наименование саморегулируемой организации', '%cad_sro') +
        field('Номер и дата включения в реестр членов СРО', '%cad_sro_no', ' от ', '%cad_sro_date') +
        field('Контактный телефон', '%cad_phone') + field('Почтовый адрес и адрес электронной почты', '%cad_addr') +
        field('Юридическое лицо, работником которого является кадастровый инженер', '%cad_org') +
        field('Документ, на основании которого выполняются кадастровые работы', '%dog_type', ' № ', '%dog_no', ' от ', '%dog_date') +
        p(style='Cell') +
        table([W], [head_row([W], ['Заключение кадастрового инженера']), template_row([W], [' '])], 1) + p(style='Cell') +
        docs('4. Документы, использованные при подготовке акта обследования') +
        section(header(['Акт обследования']))))
