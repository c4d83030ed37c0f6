#!/usr/bin/python3
"""compara_zip.py A.zip B.zip: the same entries, name by name, with the same bytes.

The order may differ: a cancellation recovered while the documents stream goes in when its answer comes.

The report's generation time and the report's own lines in SHA256SUMS (the report is compared
itself) are the only parts allowed to differ, and the lines of SHA256SUMS and Relatorio.csv, which follow the entries, may come in another
order. Prints what differs and exits 1."""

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
    linhas = dados.split(b"\n")
    if nome == "SHA256SUMS":
        return b"\n".join(sorted(l for l in linhas if not l.endswith((b"Relatorio.html", b"Relatorio.csv"))))
    if nome == "Relatorio.csv":  # one line per entry, in the archive's order
        return b"\n".join(linhas[:1] + sorted(linhas[1:]))
    return dados


a, b = conteudo(sys.argv[1]), conteudo(sys.argv[2])
erros = []
for nome, entradas in ((sys.argv[1], a), (sys.argv[2], b)):
    if len({n for n, _ in entradas}) != len(entradas):
        erros.append(f"{nome}: nomes repetidos")
da, db = dict(a), dict(b)
if da.keys() != db.keys():
    erros.append(f"só no primeiro: {sorted(da.keys() - db.keys())[:5]}; só no segundo: {sorted(db.keys() - da.keys())[:5]}")
for nome in sorted(da.keys() & db.keys()):
    if normaliza(nome, da[nome]) != normaliza(nome, db[nome]):
        erros.append(f"{nome}: bytes diferentes")
for e in erros[:20]:
    print(e, file=sys.stderr)
sys.exit(1 if erros else 0)
