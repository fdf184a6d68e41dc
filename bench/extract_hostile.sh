#!/usr/bin/env bash
# Times the document readers (wendlecove_bench extract) on small crafted files
# that expand to huge tokens, re-read parts, long cell texts, long lists and
# lists of long texts, and the comparison of two such versions
# (wendlecove_bench diff, which reads both at once).
# Goal: each ends within 30 s and 1 GiB, with its text or a failure text.
# First a series of long attributes under the token limit, against the floor
# (bench/floor/expat_floor, the same part tokenised once): the time per MiB
# stays flat when the reading is linear in the token's length.
# Usage: bench/extract_hostile.sh [build folder]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/extract_setup.sh
source "$here/extract_setup.sh" "${1:-}"

python3 - "$work" <<'PY'
import os, sys, zipfile
work = sys.argv[1]
S = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
P = 'http://schemas.openxmlformats.org/presentationml/2006/main'
MiB = 1 << 20

def rels(items, extra=''):
    return ('<Relationships xmlns="%s">' % PKG +
            ''.join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (i, R, t, target) for i, t, target in items) +
            extra + '</Relationships>')

def package(name, parts):
    with zipfile.ZipFile(os.path.join(work, name), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for part, text in parts:
            z.writestr(part, text)

def document(name, body):
    package(name, [('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')])),
                   ('word/document.xml', '<w:document xmlns:w="%s"><w:body>%s<w:p><w:r><w:t>end</w:t></w:r></w:p>'
                                         '</w:body></w:document>' % (W, body))])

def workbook(name, sheets='<sheet name="S" sheetId="1" r:id="rId10"/>', sheet_parts=None, extra_rels='',
             styles=None, strings=None):
    sheet_parts = sheet_parts or [('worksheets/sheet1.xml', '<row r="1"><c r="A1"><v>1</v></c></row>')]
    parts = [('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')])),
             ('xl/workbook.xml', '<workbook xmlns="%s" xmlns:r="%s"><sheets>%s</sheets></workbook>' % (S, R, sheets))]
    items = [('rId%d' % (10 + i), 'worksheet', target) for i, (target, _) in enumerate(sheet_parts)]
    if styles is not None:
        items.append(('rId2', 'styles', 'styles.xml'))
        parts.append(('xl/styles.xml', '<styleSheet xmlns="%s">%s<cellXfs><xf numFmtId="164"/></cellXfs>'
                                       '</styleSheet>' % (S, styles)))
    if strings is not None:
        items.append(('rId3', 'sharedStrings', 'sharedStrings.xml'))
        parts.append(('xl/sharedStrings.xml', '<sst xmlns="%s">%s</sst>' % (S, strings)))
    parts.append(('xl/_rels/workbook.xml.rels', rels(items, extra_rels)))
    for target, data in sheet_parts:
        parts.append(('xl/' + target, '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (S, data)))
    package(name, parts)

def presentation(name, slide_list):
    package(name, [('_rels/.rels', rels([('rId1', 'officeDocument', 'ppt/presentation.xml')])),
                   ('ppt/presentation.xml', '<p:presentation xmlns:p="%s" xmlns:r="%s"><p:sldIdLst>%s</p:sldIdLst>'
                                            '</p:presentation>' % (P, R, slide_list)),
                   ('ppt/_rels/presentation.xml.rels', rels([('rId7', 'slide', 'slides/slide1.xml')])),
                   ('ppt/slides/slide1.xml', '<p:sld xmlns:p="%s"><p:cSld><p:spTree/></p:cSld></p:sld>' % P)])

for mib in (8, 16, 31):
    document('attribute_%d_MiB.docx' % mib, '<w:p w:rsid="%s"/>' % ('a' * (mib * MiB)))

big = 200 * MiB
document('attribute_200_MiB.docx', '<w:p w:rsid="%s"/>' % ('a' * big))
document('comment_200_MiB.docx', '<!--%s-->' % ('c' * big))
document('instruction_200_MiB.docx', '<?pi %s?>' % ('i' * big))
document('element_name_200_MiB.docx', '<w:%s/>' % ('n' * big))
workbook('cell_reference_200_MiB.xlsx', sheet_parts=[('worksheets/sheet1.xml', '<row><c r="%s"/></row>' % ('A' * big))])
workbook('relationship_target_200_MiB.xlsx', extra_rels='<Relationship Id="x" Type="t" Target="%s"/>' % ('t' * big))
workbook('number_format_200_MiB.xlsx', styles='<numFmts><numFmt numFmtId="164" formatCode="%s"/></numFmts>' % ('0' * big))
presentation('slide_id_200_MiB.pptx', '<p:sldId id="256" r:id="%s"/>' % ('r' * big))

# Many sheets naming one huge part, and many huge parts.
workbook('5000_sheets_one_200_MiB_part.xlsx',
         sheets=''.join('<sheet name="S%d" sheetId="%d" r:id="rId10"/>' % (i, i + 1) for i in range(5000)),
         sheet_parts=[('worksheets/sheet1.xml', ' ' * big)])
blanks = ' ' * (100 * MiB)  # one string for all parts
workbook('60_parts_of_100_MiB.xlsx',
         sheets=''.join('<sheet name="S%d" sheetId="%d" r:id="rId%d"/>' % (i, i + 1, 10 + i) for i in range(60)),
         sheet_parts=[('worksheets/sheet%d.xml' % i, blanks) for i in range(60)])

# Few entries of long texts, each under the token limit.
long_name = 'n' * (31 * MiB)
workbook('8_sheet_names_of_31_MiB.xlsx', sheets=''.join('<sheet name="%s" r:id="rId10"/>' % long_name for _ in range(8)))
workbook('8_relationship_targets_of_31_MiB.xlsx',
         extra_rels=''.join('<Relationship Id="x%d" Type="t" Target="%s"/>' % (i, long_name) for i in range(8)))

# Cell texts that escaping doubles (a tab becomes \t), unused or in a cell, and
# one long shared string shown in a cell.
tabs = '\t' * (250 * 10**6)
workbook('shared_string_of_250M_tabs.xlsx', strings='<si><t>%s</t></si>' % tabs)
workbook('inline_string_of_250M_tabs.xlsx',
         sheet_parts=[('worksheets/sheet1.xml', '<row><c t="inlineStr"><is><t>%s</t></is></c></row>' % tabs)])
workbook('shared_string_of_250M_letters.xlsx', sheet_parts=[('worksheets/sheet1.xml', '<row><c t="s"><v>0</v></c></row>')],
         strings='<si><t>%s</t></si>' % ('q' * (250 * 10**6)))

# Long lists of tiny entries.
workbook('15M_relationships.xlsx', extra_rels='<Relationship/>' * 15000000)
workbook('30M_sheets.xlsx', sheets='<sheet/>' * 30000000)
workbook('50M_shared_strings.xlsx', strings='<si/>' * 50000000)
presentation('25M_slide_ids.pptx', '<p:sldId/>' * 25000000)
PY

# One run: "wall_seconds peak_MB"; the output goes to $work/out.
run_once() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>/dev/null || true
  awk '{printf "%s %d\n", $1, $2 / 1024}' "$work/time"
}

echo "Long attributes under the token limit (linear: s/MiB flat):"
printf "%-26s %7s %7s %8s %7s %7s\n" file ours_s floor_s ×floor s/MiB ours_MB
for mib in 8 16 31; do
  file=attribute_${mib}_MiB.docx
  read -r wall_f _ < <(run_once "$bin/expat_floor" "$work/$file")
  read -r wall_o mb_o < <(run_once "$bin/wendlecove_bench" extract "$work/$file")
  awk -v f="$file" -v o="$wall_o" -v fl="$wall_f" -v m="$mib" -v mb="$mb_o" \
    'BEGIN{printf "%-26s %7.2f %7.2f %8.2f %7.3f %7d\n", f, o, fl, (fl > 0 ? o/fl : 0), o/m, mb}'
done

echo
echo "Hostile files (goal: each within 30 s and 1024 MB; the comparison reads two versions at once):"
printf "%-36s %7s %7s %7s %7s  %s\n" file KB ours_s ours_MB diff_MB "what the reading ends with"
for path in "$work"/*_200_MiB.* "$work"/5000_* "$work"/60_* "$work"/8_* "$work"/*M_*; do
  file=$(basename "$path")
  read -r wall_o mb_o < <(run_once "$bin/wendlecove_bench" extract "$path")
  ending=$(head -n 1 "$work/out" | sed "s|$work/||g" | cut -c 1-150)
  read -r _ mb_d < <(run_once "$bin/wendlecove_bench" diff "$path" "$path")
  printf "%-36s %7d %7.2f %7d %7d  %s\n" "$file" $(($(stat -c %s "$path") / 1024)) "$wall_o" "$mb_o" "$mb_d" "$ending"
done
