#!/usr/bin/env bash
# Times the document readers (wendlecove_bench extract) against the floor
# (bench/floor/expat_floor: the same parts inflated and tokenised once by expat)
# and a Python ElementTree peer (bench/extract_peer.py), in one run, on generated
# files:
#   1. a workbook of 3 sheets x 100,000 rows x 8 cells (shared strings, numbers, dates, booleans);
#   2. a Word document of 200,000 paragraphs;
#   3. a presentation of 2,000 slides x 10 shapes;
#   4. a workbook of 100,000 cell styles sharing one number format of 100,000
#      characters, and one small sheet that uses some of them.
# Prints the best of RUNS wall times (the tools taking turns), the wall and the
# CPU-time ratios (the latter steadier on a busy machine), and the peak memory
# against the text made (goal: 2 x text + 50 MB).
# Usage: bench/extract.sh [build folder]   (RUNS=3 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/extract_setup.sh
source "$here/extract_setup.sh" "${1:-}"
runs=${RUNS:-3}

python3 - "$work" <<'PY'
import random, sys, os, zipfile
work = sys.argv[1]
rng = random.Random(7)
S = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
def rels(items):
    return ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">' % PKG +
            ''.join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (i, R, t, target) for i, t, target in items) +
            '</Relationships>')
def word():
    return ''.join(rng.choice('abcdefghijklmnopqrstuvwxyzäöü') for _ in range(rng.randint(3, 9)))
def sentence(n):
    return ' '.join(word() for _ in range(n))

strings = [sentence(rng.randint(1, 4)) for _ in range(31000)]
with zipfile.ZipFile(os.path.join(work, 'book.xlsx'), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')]))
    z.writestr('xl/workbook.xml', '<workbook xmlns="%s" xmlns:r="%s"><sheets>%s</sheets></workbook>' % (
        S, R, ''.join('<sheet name="Sheet %d" sheetId="%d" r:id="rId%d"/>' % (i, i, 10 + i) for i in range(1, 4))))
    z.writestr('xl/_rels/workbook.xml.rels', rels([('rId%d' % (10 + i), 'worksheet', 'worksheets/sheet%d.xml' % i)
                                                   for i in range(1, 4)] +
                                                  [('rId2', 'sharedStrings', 'sharedStrings.xml'),
                                                   ('rId3', 'styles', 'styles.xml')]))
    z.writestr('xl/sharedStrings.xml', '<sst xmlns="%s">%s</sst>' % (
        S, ''.join('<si><t>%s</t></si>' % s for s in strings)))
    z.writestr('xl/styles.xml', '<styleSheet xmlns="%s"><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/>'
                                '</cellXfs></styleSheet>' % S)
    for sheet in range(1, 4):
        rows = []
        for r in range(1, 100001):
            rows.append('<row r="%d"><c r="A%d" t="s"><v>%d</v></c><c r="B%d"><v>%d</v></c>'
                        '<c r="C%d"><v>%r</v></c><c r="D%d" s="1"><v>%d</v></c><c r="E%d" t="s"><v>%d</v></c>'
                        '<c r="F%d" t="b"><v>%d</v></c><c r="G%d"><v>%r</v></c><c r="H%d" t="s"><v>%d</v></c></row>' % (
                r, r, rng.randrange(31000), r, rng.randrange(100000), r, rng.random() * 1000, r,
                rng.randint(30000, 50000), r, rng.randrange(31000), r, rng.randrange(2), r,
                round(rng.random() * 100, 2), r, rng.randrange(31000)))
        z.writestr('xl/worksheets/sheet%d.xml' % sheet,
                   '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (S, ''.join(rows)))

# Each style names the one long format: read once per style, it costs its length each time.
with zipfile.ZipFile(os.path.join(work, 'styles.xlsx'), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')]))
    z.writestr('xl/workbook.xml', '<workbook xmlns="%s" xmlns:r="%s"><sheets>'
                                  '<sheet name="Styled" sheetId="1" r:id="rId10"/></sheets></workbook>' % (S, R))
    z.writestr('xl/_rels/workbook.xml.rels', rels([('rId10', 'worksheet', 'worksheets/sheet1.xml'),
                                                   ('rId2', 'sharedStrings', 'sharedStrings.xml'),
                                                   ('rId3', 'styles', 'styles.xml')]))
    z.writestr('xl/sharedStrings.xml', '<sst xmlns="%s"/>' % S)
    code = ('yyyy-mm-dd hh:mm:ss ' * 5000)[:100000]
    z.writestr('xl/styles.xml', '<styleSheet xmlns="%s"><numFmts count="1"><numFmt numFmtId="164" formatCode="%s"/>'
                                '</numFmts><cellXfs count="100000">%s</cellXfs></styleSheet>' % (
                                    S, code, '<xf numFmtId="164"/>' * 100000))
    z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (
        S, ''.join('<row r="%d"><c r="A%d" s="%d"><v>%d.5</v></c></row>' % (r, r, r * 997, 45000 + r)
                   for r in range(1, 101))))

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
with zipfile.ZipFile(os.path.join(work, 'report.docx'), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('_rels/.rels', rels([('rId1', 'officeDocument', 'word/document.xml')]))
    z.writestr('word/document.xml', '<w:document xmlns:w="%s"><w:body>%s<w:sectPr/></w:body></w:document>' % (
        W, ''.join('<w:p><w:pPr><w:pStyle w:val="Normal"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>%s</w:t></w:r>'
                   '<w:r><w:t xml:space="preserve"> %s</w:t></w:r></w:p>' % (sentence(2), sentence(8))
                   for _ in range(200000))))

P = 'http://schemas.openxmlformats.org/presentationml/2006/main'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
with zipfile.ZipFile(os.path.join(work, 'deck.pptx'), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('_rels/.rels', rels([('rId1', 'officeDocument', 'ppt/presentation.xml')]))
    z.writestr('ppt/presentation.xml', '<p:presentation xmlns:p="%s" xmlns:r="%s"><p:sldIdLst>%s</p:sldIdLst>'
               '</p:presentation>' % (P, R, ''.join('<p:sldId id="%d" r:id="rId%d"/>' % (256 + i, 10 + i)
                                                    for i in range(2000))))
    z.writestr('ppt/_rels/presentation.xml.rels', rels([('rId%d' % (10 + i), 'slide', 'slides/slide%d.xml' % i)
                                                        for i in range(2000)]))
    for i in range(2000):
        shapes = ''.join('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="Text"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>'
                         '<p:spPr/><p:txBody><a:bodyPr/>%s</p:txBody></p:sp>' % (
                             k + 2, ''.join('<a:p><a:r><a:rPr lang="en-US"/><a:t>%s</a:t></a:r></a:p>' % sentence(6)
                                            for _ in range(3))) for k in range(10))
        z.writestr('ppt/slides/slide%d.xml' % i, '<p:sld xmlns:p="%s" xmlns:a="%s"><p:cSld><p:spTree>'
                   '<p:nvGrpSpPr/><p:grpSpPr/>%s</p:spTree></p:cSld></p:sld>' % (P, A, shapes))
PY

# One run: "wall_seconds cpu_seconds peak_MB"; the output goes to $work/out.
run_once() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/out" 2>/dev/null
  awk '{printf "%s %.2f %d\n", $1, $2 + $3, $4 / 1024}' "$work/time"
}
smaller() { awk -v a="$1" -v b="$2" 'BEGIN{print (b == "" || a < b) ? a : b}'; }

printf "%-12s %7s %7s %7s %7s %7s %9s %9s %7s %7s %7s\n" file ours_s floor_s peer_s ×floor ×peer cpu×floor cpu×peer ours_MB text_MB goal_MB
for file in book.xlsx report.docx deck.pptx styles.xlsx; do
  wall_f="" cpu_f="" wall_p="" cpu_p="" wall_o="" cpu_o="" mb_o=""
  # The tools take turns, so a busy moment of the machine hits each alike; the best run of each counts.
  for _ in $(seq "$runs"); do
    read -r w c _ < <(run_once "$bin/expat_floor" "$work/$file"); wall_f=$(smaller "$w" "$wall_f"); cpu_f=$(smaller "$c" "$cpu_f")
    read -r w c _ < <(run_once python3 "$here/extract_peer.py" "$work/$file"); wall_p=$(smaller "$w" "$wall_p"); cpu_p=$(smaller "$c" "$cpu_p")
    read -r w c m < <(run_once "$bin/wendlecove_bench" extract "$work/$file"); wall_o=$(smaller "$w" "$wall_o"); cpu_o=$(smaller "$c" "$cpu_o"); mb_o=$m
  done
  # The text as the readers return it to the preview: UTF-16, two bytes a unit.
  text_mb=$(python3 -c "import sys; print(len(open(sys.argv[1], encoding='utf-8').read().encode('utf-16-le')) // 1048576)" "$work/out")
  awk -v f="$file" -v o="$wall_o" -v fl="$wall_f" -v p="$wall_p" -v co="$cpu_o" -v cf="$cpu_f" -v cp="$cpu_p" \
      -v om="$mb_o" -v tm="$text_mb" \
    'BEGIN{printf "%-12s %7.2f %7.2f %7.2f %7.2f %7.2f %9.2f %9.2f %7d %7d %7d\n", f, o, fl, p, o/fl, o/p, co/cf, co/cp, om, tm, 2*tm+50}'
done
