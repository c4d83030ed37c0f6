#!/usr/bin/python3
"""compara_zip.py A.zip B.zip: the same entries, in the same order, with the same bytes.

The report's generation time and the report's own line in SHA256SUMS are the only parts allowed to
differ. Prints what differs and exits 1."""

import re
import sys
import zipfile

GERADO = re.compile(rb"Gerado em [0-9/]+ [0-9:]+")


def conteudo(caminho):
    with zipfile.ZipFile(caminho) as z:
        if z.testzip() is not None:
            sys.exit(f"{caminho}: entrada corrompida")
        return [(i.filename, z.read(i)) for i in z.infolist()]


def normaliza(nome, dados):
    if nome == "Relatorio.html":
        return GERADO.sub(b"Gerado em -", dados)
    if nome == "SHA256SUMS":
        return b"\n".join(l for l in dados.split(b"\n") if not l.endswith(b"Relatorio.html"))
    return dados


a, b = conteudo(sys.argv[1]), conteudo(sys.argv[2])
erros = []
if [n for n, _ in a] != [n for n, _ in b]:
    so_a = sorted({n for n, _ in a} - {n for n, _ in b})
    so_b = sorted({n for n, _ in b} - {n for n, _ in a})
    erros.append(f"nomes diferentes: só no primeiro {so_a[:5]}, só no segundo {so_b[:5]}")
else:
    for (nome, x), (_, y) in zip(a, b):
        if normaliza(nome, x) != normaliza(nome, y):
            erros.append(f"{nome}: bytes diferentes")
for e in erros[:20]:
    print(e, file=sys.stderr)
sys.exit(1 if erros else 0)
