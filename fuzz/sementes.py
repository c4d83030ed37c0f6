#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into fuzz/corpus/<target>/ from the project's test
fixtures and a few hand-made cases (among them inputs that once found faults). Targets whose first
byte chooses a reader get each seed with the byte that sends it to the right one. Run from anywhere;
what the fuzzing grows in the same folders is kept."""
import base64
import gzip
import hashlib
import pathlib
import re

raiz = pathlib.Path(__file__).resolve().parent.parent
fix = raiz / "tests" / "fixtures"
corpus = raiz / "fuzz" / "corpus"
NFE = "http://www.portalfiscal.inf.br/nfe"


def grava(alvo, dados, regressao=None):
    """A seed, named by its content as libFuzzer names what it adds; an input that found a fault is
    kept under a name that says which (regressao)."""
    if isinstance(dados, str):
        dados = dados.encode("utf-8")
    pasta = corpus / alvo
    pasta.mkdir(parents=True, exist_ok=True)
    nome = "regressao-" + regressao if regressao else "semente-" + hashlib.sha1(dados).hexdigest()
    (pasta / nome).write_bytes(dados)


def le(caminho):
    return caminho.read_bytes()


def envelope(servico, documento):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/'
            'soap-envelope"><soap:Body><nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/'
            + servico + '">' + documento + "</nfeResultMsg></soap:Body></soap:Envelope>")


def corta(texto, raiz_local):
    m = re.search(rb"<(\w+:)?" + raiz_local + rb"[ >].*</(\w+:)?" + raiz_local + rb">", texto, re.S)
    return m.group(0) if m else None


SERVICOS = ["NFeConsultaProtocolo4", "NFeStatusServico4", "NFeAutorizacao4", "NFeRecepcaoEvento4",
            "NFeInutilizacao4"]
CHAVE = "43211105730928000145650010000002401717268120"

# The SOAP replies, each with the service it answers.
for f in sorted((fix / "sefaz").glob("*.xml")) + [fix / "documentos" / "soap-retEnviNFe-sincrono-autorizada-RS-nfce.xml",
                                                  fix / "sefaz-respostas" / "soap-retConsSitNFe-latin1.xml",
                                                  fix / "sefaz-respostas" / "soap-retConsSitNFe-doctype-entidade.xml"]:
    b = le(f)
    servico = next((i for i, s in enumerate(SERVICOS) if s.encode() in b), 0)
    tipo = b"text/xml; charset=iso-8859-1" if b"latin1" in f.name.encode() or b"ISO-8859-1" in b[:80] \
        else b"application/soap+xml; charset=utf-8"
    grava("soap_resposta", bytes([servico]) + tipo + b"\0" + b)
grava("soap_resposta", b"\x00application/soap+xml; charset=gbk\0" + le(fix / "sefaz" / "status-em-operacao-107.xml"))
grava("soap_resposta", b"\x00text/xml; charset=\"utf-16\"\0" + le(fix / "sefaz" / "status-em-operacao-107.xml"))
grava("soap_resposta", b"\x01\0" + envelope("NFeStatusServico4", "<retConsStatServ xmlns=\"" + NFE +
                                              "\"><cStat>107</cStat>\0</retConsStatServ>").encode())

# The lookups' replies: retConsSitNFe documents, in both environments.
for f in sorted((fix / "sefaz-respostas").glob("retConsSitNFe-*.xml")) + \
        sorted((fix / "documentos").glob("retConsSitNFe-*.xml")):
    for ambiente in (0, 1):
        grava("consulta", bytes([ambiente]) + le(f))

# The other replies, cut out of their envelopes or made as the authority sends them.
grava("retornos", b"\x00" + corta(le(fix / "sefaz" / "status-em-operacao-107.xml"), b"retConsStatServ"))
grava("retornos", b"\x01" + corta(le(fix / "documentos" / "soap-retEnviNFe-sincrono-autorizada-RS-nfce.xml"),
                                  b"retEnviNFe"))
grava("retornos", "\x02<retEnvEvento xmlns=\"" + NFE + "\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb>"
      "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\"><infEvento>"
      "<tpAmb>2</tpAmb><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" + CHAVE +
      "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2021-11-11T19:10:00-03:00"
      "</dhRegEvento><nProt>143210000000001</nProt></infEvento></retEvento></retEnvEvento>")
grava("retornos", "\x03<retInutNFe xmlns=\"" + NFE + "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><cStat>102"
      "</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>43</cUF><ano>21</ano><CNPJ>05730928000145"
      "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>1</nNFIni><nNFFin>2</nNFFin><dhRecbto>2021-11-11T19:10:00-03:00"
      "</dhRecbto><nProt>143210000000002</nProt></infInut></retInutNFe>")

# "<!-->" opens a comment; the event was cut short at it, and its procEventoNFe was no XML.
grava("retornos", "\x02<retEnvEvento xmlns=\"" + NFE + "\" versao=\"1.00\"><cStat>128</cStat><retEvento versao=\"1.00\">"
      "<infEvento><cStat>135</cStat><chNFe>" + CHAVE + "</chNFe><nProt>1</nProt><!-->x</retEvento>--></infEvento>"
      "</retEvento></retEnvEvento>", "comentario-aberto")

# Stored documents, each in the folders it may be listed under (Terceiros, NFCeAutorizados,
# SatAutorizados, NFeAutorizados, NFCeCancelados, SatCancelados, NFeCancelados).
pastas = {"nfeProc-55": [0, 3], "nfeProc-65": [1], "procEventoNFe": [4, 6], "retConsSitNFe": [6]}
for f in sorted((fix / "documentos").glob("*.xml")):
    for prefixo, ps in pastas.items():
        if f.name.startswith(prefixo):
            for p in ps:
                grava("integridade", bytes([p]) + le(f))
cfe = ("<CFe><infCFe Id=\"CFe35240161099008000141599000026310000000001234\" versao=\"0.08\"><ide><cUF>35</cUF>"
       "<dEmi>20240115</dEmi></ide><total><vCFe>12.50</vCFe></total></infCFe></CFe>")
grava("integridade", "\x02" + cfe)
grava("integridade", "\x05<CFeCanc><infCFe Id=\"CFe35240161099008000141599000026310000000001234\" "
      "chCanc=\"CFe35240161099008000141599000026310000000001234\"/></CFeCanc>")
grava("integridade", b"\x03<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe><infNFe>\xe7</infNFe></NFe>")
grava("integridade", "\x03<!DOCTYPE x [<!ENTITY a \"b\">]><nfeProc>&a;</nfeProc>")

# Settings files, each for every section's reader (the first byte chooses it).
inis = [le(fix / "settings" / "sistema_vek-garbled.ini"),
        ("[sefaz]\r\ncadeia_ca=cadeia.pem\r\ntempo_limite_s=30\r\nenderecos=enderecos.tsv\r\n"
         "pasta_certificados=certificados\r\n[email]\r\nsenha_cifrada=S\r\nlimite_mb=20\r\ntempo_limite_s=120\r\n"
         "senha=0A1B2C3D\r\n[cifra]\r\nchave=segredo\r\n[trondel]\r\nsem_relatorio=1\r\n"
         "espera_cancelamento_ms=30000\r\n[venda]\r\nhomologacao=1\r\nretornoconsultanfce=c:\\retorno\r\n"
         "[nfe]\r\ndata_nt_2015_002=08/12/2015\r\n[ntp]\r\nporta=123\r\ntimeout=5000\r\n").encode(),
        b"\xef\xbb\xbf[Sefaz]\nTempo_Limite_S = 0x10 ; comentario\n[sefaz]\ntempo_limite_s=99\n\0[email]\n"]
for texto in inis:
    for secao in range(6):
        grava("ini", bytes([secao]) + texto)
hexa = lambda t: t.encode().hex().upper()
grava("connection_conf", le(fix / "settings" / "connection-garbled.conf"))
grava("connection_conf", "[connection]\r\nDatabaseIP=" + hexa("127.0.0.1") + "\r\nPorta=" + hexa("3306") +
      "\r\nDatabasename=" + hexa("retaguarda") + "\r\nUsuario=" + hexa("root") + "\r\nSenha=" + hexa("s3nha") +
      "\r\nCharset=latin1\r\nTempoConexao=10\r\nTempoLeitura=600\r\nTempoEscrita=60\r\n")
grava("connection_conf", "[connection]\r\nDatabaseIP=" + hexa("db") + "\r\nCharset=gbk\r\nPorta=99999\r\n"
      "TempoConexao=-1\r\nSenha=4G\r\n")

# A login line the dialog's rewrite did not see as the reader does: the old password stayed and won.
grava("connection_conf", b"[connection]\n\x0cSenha=73336E\n\nanha=73336E6861\r\n", "login-com-form-feed")

# The distribution's replies: several docZip of each kind, none, a broken one.
def dist(cstat, ult, maxi, docs):
    lote = "".join('<docZip NSU="%015d" schema="%s">%s</docZip>' % (n, esq, base64.b64encode(gzip.compress(x.encode(), mtime=0)).decode())
                   for n, esq, x in docs)
    return ('<retDistDFeInt xmlns="' + NFE + '" versao="1.01"><tpAmb>2</tpAmb><verAplic>1</verAplic><cStat>%s</cStat>'
            '<xMotivo>m</xMotivo><dhResp>2026-12-15T10:00:00-03:00</dhResp><ultNSU>%015d</ultNSU><maxNSU>%015d</maxNSU>'
            % (cstat, ult, maxi) + ("<loteDistDFeInt>" + lote + "</loteDistDFeInt>" if docs else "") + "</retDistDFeInt>")
RES = ('<resNFe xmlns="' + NFE + '" versao="1.01"><chNFe>' + CHAVE + '</chNFe><CNPJ>05730928000145</CNPJ>'
       '<xNome>Fornecedor</xNome><dhEmi>2021-11-05T10:00:00-03:00</dhEmi><vNF>10.50</vNF><cSitNFe>3</cSitNFe></resNFe>')
EVT = ('<resEvento xmlns="' + NFE + '" versao="1.01"><cOrgao>43</cOrgao><CNPJ>05730928000145</CNPJ><chNFe>' + CHAVE +
       '</chNFe><dhEvento>2021-11-06T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento></resEvento>')
PROC = le(fix / "documentos" / "nfeProc-55-autorizada-SC.xml").decode("utf-8")
grava("distribuicao", dist(138, 3, 9, [(1, "resNFe_v1.01.xsd", RES), (2, "resEvento_v1.01.xsd", EVT),
                                       (3, "procNFe_v4.00.xsd", PROC)]))
grava("distribuicao", dist(137, 9, 9, []))
grava("distribuicao", dist(656, 9, 9, []))
grava("distribuicao", dist(138, 1, 1, [(1, "resNFe_v1.01.xsd", RES)]).replace("H4sI", "H4sX", 1))
grava("distribuicao", gzip.compress(RES.encode(), mtime=0))

# Command lines (NUL between arguments).
for linha in [["exportar", "--filial", "1", "--de", "2024-05-01", "--ate", "31/05/2024", "--dir", "/tmp"],
              ["listar", "--filial=2", "--mes-anterior", "--formato", "csv", "--tipos", "nfe,nfce,sat",
               "--emissao", "propria,terceiros", "--ordem", "numnota desc"],
              ["exportar", "--filial", "todas", "--de", "1/5/2024", "--ate", "29/02/2023", "--chaves", "1,2",
               "--sem-consulta", "--enviar"],
              ["sefaz", "consultar", "43211105730928000145650010000002401717268120"],
              ["configurar", "--servidor", "db", "--porta", "3307", "--banco", "b", "--usuario", "u",
               "--senha-stdin"],
              ["--help"], ["exportar", "--help"], ["--version"]]:
    grava("linha_comando", "\0".join(linha))
for linha in [["trondel", "--filial", "3", "--de", "01/05/2024", "--ate=2024-05-31"],
              ["trondel", "--dir", "/x", "--filial=abc", "--de"], ["trondel", "--dir=c:\\trondel", "resto"]]:
    grava("argumentos_janela", "\0".join(linha))

# Keys and names.
for chave in [CHAVE, "NFe" + CHAVE, CHAVE + "\r\n", "43-2111-05.730.928/0001-45-65-001-000000240-1-71726812-0",
              "CFe35240161099008000141599000026310000000001234", "CON", "..\\x", CHAVE + "1"]:
    grava("chave", chave)
# 43 digits whose last is the check digit computed over all of them: taken for a key once.
grava("chave", "4221077527752500017855003000026663176288500", "chave-de-43-digitos")

# The address tables as built in, and hostile lines.
grava("tabelas", b"\x00" + le(raiz / "data" / "sefaz" / "enderecos-4.00.tsv"))
grava("tabelas", b"\x01" + le(raiz / "data" / "sefaz" / "qrcode-nfce.tsv"))
grava("tabelas", b"\x00RS\t55\t1\tNFeStatusServico4\thttps://x/\x00@y\n", "url-com-nul")

# Dates and numbers.
for texto in ["2024-01-15T10:00:00-03:00", "2024-01-15T10:00:00.250+02:00", "2024-01-15T01:30:00Z",
              "15/01/2024", "1/1/0001", "9999-12-31T23:59:59+14:00", "1.5", "1,5", "-0.01", "1e308"]:
    grava("data_hora", texto)

# Object XML form.
for i, texto in enumerate([
        "<Item Type=\"NotaFiscalEx\"><Id Type=\"Integer\">5</Id><Emissao Type=\"TDateTime\">2024-01-15T10:00:00"
        ".250+02:00</Emissao><Itens Type=\"Lista\"><Item Type=\"NotaFiscalItemEx\"><Quantidade Type=\"Double\">"
        "1.5</Quantidade></Item></Itens></Item>",
        "<Item><Texto Type=\"String\">&lt;a&gt; &#233;</Texto><Ativo Type=\"Boolean\">True</Ativo></Item>"]):
    for entidade in range(5):
        grava("xml_objeto", bytes([entidade]) + texto.encode())

# Requests as the stand-in receives them.
for servico, doc in [("NFeConsultaProtocolo4", "<consSitNFe xmlns=\"" + NFE + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                      "<xServ>CONSULTAR</xServ><chNFe>" + CHAVE + "</chNFe></consSitNFe>"),
                     ("NFeStatusServico4", "<consStatServ xmlns=\"" + NFE + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                      "<cUF>43</cUF><xServ>STATUS</xServ></consStatServ>")]:
    grava("standin_pedido", "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:soap12=\"http://"
          "www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/"
          "nfe/wsdl/" + servico + "\">" + doc + "</nfeDadosMsg></soap12:Body></soap12:Envelope>")
