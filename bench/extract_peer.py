#!/usr/bin/env python3
"""The peer of `wendlecove_bench extract`: the text of an .xlsx, .docx or .pptx
file by Python's ElementTree (iterparse, streaming), in the same layout as near
as a short script gets. Writes it to stdout."""
import sys
import zipfile
import posixpath
import xml.etree.ElementTree as ET

S = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
P = '{http://schemas.openxmlformats.org/presentationml/2006/main}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PR = '{http://schemas.openxmlformats.org/package/2006/relationships}'


def relationships(package, part):
    folder, name = posixpath.split(part)
    rels = ET.fromstring(package.read(posixpath.join(folder, '_rels', name + '.rels')))
    return {r.get('Id'): posixpath.normpath(posixpath.join(folder, r.get('Target')))
            for r in rels.iter(PR + 'Relationship')}


def column(reference):
    number = 0
    for c in reference:
        if not c.isalpha():
            break
        number = number * 26 + ord(c) - 64
    return number


def workbook(package, out):
    strings = []
    for _, element in ET.iterparse(package.open('xl/sharedStrings.xml')):
        if element.tag == S + 'si':
            strings.append(''.join(t.text or '' for t in element.iter(S + 't')))
            element.clear()
    targets = relationships(package, 'xl/workbook.xml')
    book = ET.fromstring(package.read('xl/workbook.xml'))
    for sheet in book.iter(S + 'sheet'):
        out.write('=== Sheet: %s ===\n' % sheet.get('name'))
        lines = []
        for _, row in ET.iterparse(package.open(targets[sheet.get(R + 'id')])):
            if row.tag != S + 'row':
                continue
            cells = []
            for c in row.iter(S + 'c'):
                v = c.find(S + 'v')
                if v is None:
                    continue
                value = strings[int(v.text)] if c.get('t') == 's' else v.text
                if c.get('t') is None:
                    number = float(value)
                    value = str(int(number)) if number.is_integer() else repr(number)
                position = column(c.get('r', ''))
                cells += [''] * (position - 1 - len(cells))
                cells.append(value)
            lines.append('\t'.join(cells))
            row.clear()
        out.write('\n'.join(lines) + '\n\n')


def document(package, out):
    depth = 0
    for event, element in ET.iterparse(package.open('word/document.xml'), ('start', 'end')):
        if event == 'start':
            depth += 1
            continue
        depth -= 1
        if element.tag == W + 'p' and depth == 2:
            text = ''.join(t.text or '' for t in element.iter(W + 't'))
            if text.strip():
                out.write(text + '\n')
            element.clear()


def presentation(package, out):
    targets = relationships(package, 'ppt/presentation.xml')
    listing = ET.fromstring(package.read('ppt/presentation.xml'))
    for number, slide in enumerate(listing.iter(P + 'sldId'), 1):
        out.write('=== Slide %d ===\n' % number)
        tree = ET.fromstring(package.read(targets[slide.get(R + 'id')]))
        for shape in tree.find(P + 'cSld').find(P + 'spTree').findall(P + 'sp'):
            text = '\n'.join(''.join(t.text or '' for t in p.iter(A + 't')) for p in shape.iter(A + 'p'))
            if text.strip():
                out.write(text + '\n')
        out.write('\n')


def main():
    path = sys.argv[1]
    with zipfile.ZipFile(path) as package:
        reader = {'.xlsx': workbook, '.docx': document, '.pptx': presentation}[path[-5:].lower()]
        reader(package, sys.stdout)


main()
