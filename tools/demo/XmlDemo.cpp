/*
 * Builds compact, single-line XML strings for demo fiscal documents: an authorised NF-e/NFC-e with
 * its protocol, the cancellation event of one, a SAT coupon and a coupon cancellation. Every
 * element is made by string concatenation through Tag and TagTexto, and amounts come in as integer
 * cents that Dinheiro formats. Each builder draws its random signature fields from the caller's
 * Rng, so every call advances it and changes what later calls draw. XmlNfeProc captures the digest
 * that Assinatura writes so that the protocol's digVal repeats it. Own notes are converted to
 * latin1 at the end, and the other outputs stay UTF-8.
 */
#include "XmlDemo.h"

#include "Chaves.h"
#include "framework/BaseHelper.h"

namespace trondel::demo {

namespace {

// One namespace string shared by nfeProc, NFe and procEventoNFe.
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// Writes the value unescaped, so it suits codes, numbers, keys and nested markup such as
// Tag("transp", Tag("modFrete", ...)); free text goes through TagTexto.
std::string Tag(const char* nome, const std::string& valor) {
    return std::string("<") + nome + ">" + valor + "</" + nome + ">";
}

// Escapes through TBaseHelper::EscapeXML and is used for names, addresses, product descriptions
// and the additional-information text.
std::string TagTexto(const char* nome, const std::string& texto) {
    return Tag(nome, TBaseHelper::EscapeXML(texto));
}

// Whole units with four decimals: 3 becomes "3.0000".
std::string Quantidade(int q) {
    return std::to_string(q) + ".0000";
}

// Gives the unit price ten decimals by appending eight zeros to Dinheiro's two: 1234 cents becomes
// "12.34", then "12.3400000000".
std::string Unitario(int64_t centavos) {
    return Dinheiro(centavos) + "00000000";
}

// Linear search over the 27 state abbreviations.
int CodigoUf(const std::string& uf) {
    static const struct {
        const char* sigla;
        int codigo;
    } ufs[] = {{"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
               {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
               {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
               {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
    for (const auto& u : ufs)
        if (uf == u.sigla)
            return u.codigo;
    // An abbreviation not in the table falls back to 35, the same code as "SP".
    return 35;
}

// digest: the DigestValue written, which the authorisation protocol repeats as digVal.
std::string Assinatura(const std::string& uri, Rng& rng, std::string* digest = nullptr) {
    // 28 base64 characters is the length of a 20-byte SHA-1 digest. The value is written into
    // DigestValue and is also handed back through digest when the caller asks for it.
    const std::string valor = Base64Aleatorio(rng, 28);
    if (digest)
        *digest = valor;
    // The RSA value takes 344 characters, the base64 length of 256 bytes. The certificate is
    // "MIIH" followed by kTamanhoCertificado random characters. None of it is computed from the
    // document.
    return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
           "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
           "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
           "<Reference URI=\"#" +
           uri +
           "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
           "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
           "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>" +
           valor + "</DigestValue></Reference></SignedInfo><SignatureValue>" + Base64Aleatorio(rng, 344) +
           "</SignatureValue><KeyInfo><X509Data><X509Certificate>MIIH" +
           Base64Aleatorio(rng, kTamanhoCertificado) + "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// The country is always written as 1058/BRASIL, and fone is written only when it is non-empty.
std::string EnderecoXml(const char* tag, const Endereco& e) {
    std::string s = std::string("<") + tag + ">";
    s += TagTexto("xLgr", e.logradouro) + TagTexto("nro", e.numero) + TagTexto("xBairro", e.bairro) +
         Tag("cMun", e.codMunicipio) + TagTexto("xMun", e.cidade) + Tag("UF", e.uf) + Tag("CEP", e.cep) +
         "<cPais>1058</cPais><xPais>BRASIL</xPais>";
    if (!e.fone.empty())
        s += Tag("fone", e.fone);
    return s + "</" + tag + ">";
}

// end points into the Documento's Filial or outraParte, so an Emitente must not outlive the
// Documento it came from.
struct Emitente {
    std::string cnpj, nome, fantasia, ie;
    const Endereco* end;
};

// A third-party note is issued by the supplier in outraParte, which must be set; every other kind
// is issued by the branch.
Emitente EmitenteDe(const Documento& d) {
    if (d.especie == Especie::Terceiro)
        return {d.outraParte->documento, d.outraParte->nome, d.outraParte->fantasia, d.outraParte->ie,
                &d.outraParte->end};
    return {d.filial->cnpj, d.filial->razao, d.filial->nome, d.filial->ie, &d.filial->end};
}

// A third-party note names the branch as the recipient, with IE indicator 1. Otherwise outraParte
// gives CNPJ or CPF by Juridica, an address only on NF-e, and IE only when it is present and the
// document is not NFC-e. Without outraParte only a consumer CPF is written. With neither, the
// result is empty and no dest element appears.
std::string Destinatario(const Documento& d) {
    if (d.especie == Especie::Terceiro) {
        const Filial& f = *d.filial;
        return "<dest>" + Tag("CNPJ", f.cnpj) + TagTexto("xNome", f.razao) + EnderecoXml("enderDest", f.end) +
               "<indIEDest>1</indIEDest>" + Tag("IE", f.ie) + "</dest>";
    }
    if (d.outraParte) {
        const Pessoa& p = *d.outraParte;
        std::string s =
            "<dest>" + Tag(p.Juridica() ? "CNPJ" : "CPF", p.documento) + TagTexto("xNome", p.nome);
        if (d.especie == Especie::NFe)
            s += EnderecoXml("enderDest", p.end);
        if (p.ie.empty() || d.especie == Especie::NFCe)
            s += "<indIEDest>9</indIEDest>";
        else
            s += "<indIEDest>1</indIEDest>" + Tag("IE", p.ie);
        return s + "</dest>";
    }
    if (!d.cpfConsumidor.empty())
        return "<dest>" + Tag("CPF", d.cpfConsumidor) + "<indIEDest>9</indIEDest></dest>";
    return "";
}

// ICMS of an item: substitution already paid (CST 60) or taxed at 18%.
std::string Icms(const Item& i, int64_t* base, int64_t* valor) {
    // Items under substitution return without touching base or valor, so they stay out of the ICMS
    // totals.
    if (i.produto->substituicao)
        return "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.00</pST>"
               "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>";
    int64_t bc = i.Total();
    // Integer division truncates: a total of 1999 cents gives 35982 / 100 = 359 cents of ICMS.
    int64_t v = bc * 18 / 100;
    *base += bc;
    *valor += v;
    return "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>" + Tag("vBC", Dinheiro(bc)) +
           "<pICMS>18.00</pICMS>" + Tag("vICMS", Dinheiro(v)) + "</ICMS00></ICMS>";
}

} // namespace

std::string XmlNfeProc(const Documento& d, Rng& rng) {
    // propria decides the XML declaration, tpNF, verProc, the closing text of infCpl and the
    // latin1 conversion at the end.
    const bool propria = d.especie != Especie::Terceiro;
    const int modelo = d.especie == Especie::NFCe ? 65 : 55;
    Emitente emit = EmitenteDe(d);
    // The 44th character of the access key is used as cDV, so the key is expected to have 44
    // characters.
    const std::string dv = d.chave.substr(43, 1);
    // Only a supplier note from another state counts as interstate; this sets idDest to 2 and the
    // CFOP prefix to 6.
    const bool interestadual = d.especie == Especie::Terceiro && d.outraParte->end.uf != d.filial->end.uf;

    std::string x;
    x.reserve(8192);
    // This declaration has to match the encoding applied at the return: latin1 for own notes,
    // UTF-8 otherwise.
    x += propria ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                 : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // The Id "NFe" + key is the same string passed to Assinatura as the Reference URI.
    x += std::string("<nfeProc versao=\"4.00\" xmlns=\"") + kNsNFe + "\"><NFe xmlns=\"" + kNsNFe +
         "\"><infNFe Id=\"NFe" + d.chave + "\" versao=\"4.00\"><ide>";
    x += Tag("cUF", std::to_string(CodigoUf(emit.end->uf))) + Tag("cNF", d.codigoNumerico) +
         TagTexto("natOp", d.naturezaOperacao) + Tag("mod", std::to_string(modelo)) +
         Tag("serie", std::to_string(d.serie)) + Tag("nNF", std::to_string(d.numero)) +
         Tag("dhEmi", DataHoraTz(d.emissao, d.hora));
    if (modelo == 55)
        x += Tag("dhSaiEnt", DataHoraTz(d.emissao, d.hora));
    // tpNF is 0 only for an own note with sentido 'E'. finNFe becomes 4 when tipoNota is 'C'.
    // Model 65 gets tpImp 4, indFinal 1 and indPres 1.
    x += Tag("tpNF", d.sentido == 'E' && propria ? "0" : "1") + Tag("idDest", interestadual ? "2" : "1") +
         Tag("cMunFG", emit.end->codMunicipio) + Tag("tpImp", modelo == 65 ? "4" : "1") +
         "<tpEmis>1</tpEmis>" + Tag("cDV", dv) + "<tpAmb>2</tpAmb>" +
         Tag("finNFe", d.tipoNota == 'C' ? "4" : "1") + Tag("indFinal", modelo == 65 ? "1" : "0") +
         Tag("indPres", modelo == 65 ? "1" : "9") + "<procEmi>0</procEmi>" +
         Tag("verProc", propria ? "Retaguarda Farma 7.2.1" : "ERP Distribuidor 4.0") + "</ide>";
    x += "<emit>" + Tag("CNPJ", emit.cnpj) + TagTexto("xNome", emit.nome) + TagTexto("xFant", emit.fantasia) +
         EnderecoXml("enderEmit", *emit.end) + Tag("IE", emit.ie) + "<CRT>3</CRT></emit>";
    x += Destinatario(d);

    // These accumulators are filled by Icms for the taxed items only, and feed vBC and vICMS in
    // the totals.
    int64_t baseIcms = 0, valorIcms = 0;
    int n = 0;
    for (const Item& i : d.itens) {
        ++n;
        const Produto& p = *i.produto;
        // Each item chooses its CFOP. A supplier note from another state with a substitution
        // product gives "6" + "405" = "6405". Own notes give 5405 or 5102 unless tipoNota is 'C',
        // in which case they keep the document's cfop.
        std::string cfop = d.cfop;
        if (d.especie == Especie::Terceiro)
            cfop = std::string(interestadual ? "6" : "5") + (p.substituicao ? "405" : "102");
        else if (d.tipoNota != 'C')
            cfop = p.substituicao ? "5405" : "5102";
        x += "<det nItem=\"" + std::to_string(n) + "\"><prod>" + Tag("cProd", Zeros(p.id, 6)) +
             Tag("cEAN", p.ean) + TagTexto("xProd", p.descricao) + Tag("NCM", p.ncm);
        if (!p.cest.empty())
            x += Tag("CEST", p.cest);
        x += Tag("CFOP", cfop) + "<uCom>UN</uCom>" + Tag("qCom", Quantidade(i.quantidade)) +
             Tag("vUnCom", Unitario(i.unitario)) + Tag("vProd", Dinheiro(i.Bruto())) +
             Tag("cEANTrib", p.ean) + "<uTrib>UN</uTrib>" + Tag("qTrib", Quantidade(i.quantidade)) +
             Tag("vUnTrib", Unitario(i.unitario));
        if (i.desconto > 0)
            x += Tag("vDesc", Dinheiro(i.desconto));
        // The approximate tax is 31% of the item total, truncated, the same rate quoted in infCpl.
        x += "<indTot>1</indTot></prod><imposto>" + Tag("vTotTrib", Dinheiro(i.Total() * 31 / 100)) +
             Icms(i, &baseIcms, &valorIcms) +
             "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS>"
             "</imposto></det>";
    }
    // vBC and vICMS come from the per-item accumulators. vProd, vDesc, vNF and vTotTrib come from
    // the Documento's own totals.
    x += "<total><ICMSTot>" + Tag("vBC", Dinheiro(baseIcms)) + Tag("vICMS", Dinheiro(valorIcms)) +
         "<vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</"
         "vFCPST>"
         "<vFCPSTRet>0.00</vFCPSTRet>" +
         Tag("vProd", Dinheiro(d.TotalBruto())) + "<vFrete>0.00</vFrete><vSeg>0.00</vSeg>" +
         Tag("vDesc", Dinheiro(d.TotalDescontos())) +
         "<vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
         "<vOutro>0.00</vOutro>" +
         Tag("vNF", Dinheiro(d.Total())) + Tag("vTotTrib", Dinheiro(d.TributosAproximados())) +
         "</ICMSTot></total>";
    x += Tag("transp", Tag("modFrete", modelo == 65 ? "9" : "0"));
    // Only supplier notes carry billing: a single instalment for the full total, due 28 days after
    // emission.
    if (d.especie == Especie::Terceiro)
        x += "<cobr><fat><nFat>" + std::to_string(d.numero) + "</nFat>" + Tag("vOrig", Dinheiro(d.Total())) +
             "<vDesc>0.00</vDesc>" + Tag("vLiq", Dinheiro(d.Total())) + "</fat><dup><nDup>001</nDup>" +
             Tag("dVenc", d.emissao.MaisDias(28).Sql()) + Tag("vDup", Dinheiro(d.Total())) + "</dup></cobr>";
    x += "<pag>";
    // When there are no payments, a supplier note writes type 15 for the full total and every
    // other kind writes type 90 with 0.00.
    if (d.pagamentos.empty())
        x += "<detPag><tPag>" + std::string(d.especie == Especie::Terceiro ? "15" : "90") + "</tPag>" +
             Tag("vPag", d.especie == Especie::Terceiro ? Dinheiro(d.Total()) : "0.00") + "</detPag>";
    for (const Pagamento& p : d.pagamentos)
        x += "<detPag>" + Tag("tPag", p.tipo->codigo) + Tag("vPag", Dinheiro(p.valor)) + "</detPag>";
    // A supplier note cites an order number of 40000 + numero % 9973, which falls between 40000
    // and 49972. For example, numero 12345 gives 2372, so the order is 42372.
    x +=
        "</pag><infAdic>" +
        TagTexto("infCpl", "Val. aprox. dos tributos: R$ " + Dinheiro(d.TributosAproximados()) +
                               " (31,00%) Fonte: IBPT. " +
                               (propria ? "Obrigado pela preferência!"
                                        : "Pedido de compra nº " + std::to_string(40000 + d.numero % 9973))) +
        "</infAdic></infNFe>";
    // Only model 65 gets the QR code: the key followed by 40 random digits inside CDATA.
    if (modelo == 65)
        x += "<infNFeSupl><qrCode><![CDATA[https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + d.chave +
             "|2|1|1|" + Digitos(rng, 40) +
             "]]></qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>";
    // The signature is built after infNFe is complete. Its digest then goes into the protocol's
    // digVal.
    std::string digest;
    x += Assinatura("NFe" + d.chave, rng, &digest) + "</NFe>";
    x += "<protNFe versao=\"4.00\"><infProt>" + std::string("<tpAmb>2</tpAmb>") +
         Tag("verAplic", modelo == 65 ? "SP_NFCE_PL_009_V400" : "SP_NFE_PL009_V4") + Tag("chNFe", d.chave) +
         Tag("dhRecbto", DataHoraTz(d.emissao, d.horaProtocolo)) + Tag("nProt", d.protocolo) +
         Tag("digVal", digest) +
         "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    return propria ? Latin1(x) : x;
}

std::string XmlEventoCancelamento(const Documento& d, Rng& rng) {
    // The event Id joins event type 110111, the key and sequence 01, which matches nSeqEvento 1.
    // The same Id is the signature's reference.
    const std::string id = "ID110111" + d.chave + "01";
    // cOrgao and CNPJ come from the issuer, so a supplier note's cancellation carries the
    // supplier's state and CNPJ.
    const Emitente emit = EmitenteDe(d);
    const std::string cOrgao = std::to_string(CodigoUf(emit.end->uf));
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    x += std::string("<procEventoNFe versao=\"1.00\" xmlns=\"") + kNsNFe + "\"><evento versao=\"1.00\">";
    x += "<infEvento Id=\"" + id + "\">" + Tag("cOrgao", cOrgao) + "<tpAmb>2</tpAmb>" +
         Tag("CNPJ", emit.cnpj) + Tag("chNFe", d.chave) +
         Tag("dhEvento", DataHoraTz(d.dataCancelamento, d.horaCancelamento)) +
         "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
         "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>" +
         Tag("nProt", d.protocolo) +
         TagTexto("xJust", d.especie == Especie::NFCe ? "Cliente desistiu da compra após a emissão"
                                                      : "Erro na digitação das quantidades dos itens") +
         "</detEvento></infEvento>" + Assinatura(id, rng) + "</evento>";
    // The registration time is the cancellation time with only the seconds field moved forward 2,
    // modulo 60.
    Hora registro = d.horaCancelamento;
    registro.s = (registro.s + 2) % 60;
    x += "<retEvento versao=\"1.00\"><infEvento>" + std::string("<tpAmb>2</tpAmb>") +
         Tag("verAplic", "SP_EVENTOS_PL_100") + Tag("cOrgao", cOrgao) +
         "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>" + Tag("chNFe", d.chave) +
         "<tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>" +
         Tag("dhRegEvento", DataHoraTz(d.dataCancelamento, registro)) +
         Tag("nProt", d.protocoloCancelamento) + "</infEvento></retEvento></procEventoNFe>";
    return x;
}

namespace {

// cNF, the SAT serial, the coupon number and cDV are sliced from the given 44-character key at
// offsets 37, 22, 31 and 43. The cash register number cycles through "001" to "003" by numero % 3.
std::string IdeCFe(const Documento& d, const std::string& chave, const Data& data, const Hora& hora,
                   Rng& rng) {
    return "<ide><cUF>35</cUF>" + Tag("cNF", chave.substr(37, 6)) + "<mod>59</mod>" +
           Tag("nserieSAT", chave.substr(22, 9)) + Tag("nCFe", chave.substr(31, 6)) +
           Tag("dEmi", data.Compacta()) + Tag("hEmi", hora.Compacta()) + Tag("cDV", chave.substr(43, 1)) +
           "<tpAmb>2</tpAmb><CNPJ>16716114000172</CNPJ>" + Tag("signAC", Base64Aleatorio(rng, 344)) +
           Tag("assinaturaQRCODE", Base64Aleatorio(rng, 344)) +
           Tag("numeroCaixa", Zeros(1 + d.numero % 3, 3)) + "</ide>";
}

// The coupon issuer is always the branch, with an address that has no municipality code or state.
std::string EmitCFe(const Filial& f) {
    const Endereco& e = f.end;
    return "<emit>" + Tag("CNPJ", f.cnpj) + TagTexto("xNome", f.razao) + TagTexto("xFant", f.nome) +
           "<enderEmit>" + TagTexto("xLgr", e.logradouro) + TagTexto("nro", e.numero) +
           TagTexto("xBairro", e.bairro) + TagTexto("xMun", e.cidade) + Tag("CEP", e.cep) + "</enderEmit>" +
           Tag("IE", f.ie) + "<cRegTrib>3</cRegTrib><indRatISSQN>N</indRatISSQN></emit>";
}

// With no buyer the element is written as an empty <dest/>.
std::string DestCFe(const Documento& d) {
    if (d.outraParte)
        return "<dest>" + Tag(d.outraParte->Juridica() ? "CNPJ" : "CPF", d.outraParte->documento) +
               TagTexto("xNome", d.outraParte->nome) + "</dest>";
    if (!d.cpfConsumidor.empty())
        return "<dest>" + Tag("CPF", d.cpfConsumidor) + "</dest>";
    return "<dest/>";
}

} // namespace

// Unlike NF-e, the unit price here keeps two decimals, and the CFOP depends only on substitution.
// ICMS is summed only over taxed items. Each payment becomes one MP element, and change is always
// 0.00.
std::string XmlCFe(const Documento& d, Rng& rng) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"CFe" + d.chave +
                    "\" versao=\"0.08\" versaoDadosEnt=\"0.08\" versaoSB=\"010000\">";
    x += IdeCFe(d, d.chave, d.emissao, d.hora, rng) + EmitCFe(*d.filial) + DestCFe(d);
    int64_t icms = 0;
    int n = 0;
    for (const Item& i : d.itens) {
        ++n;
        const Produto& p = *i.produto;
        x += "<det nItem=\"" + std::to_string(n) + "\"><prod>" + Tag("cProd", Zeros(p.id, 6)) +
             Tag("cEAN", p.ean) + TagTexto("xProd", p.descricao) + Tag("NCM", p.ncm) +
             Tag("CFOP", p.substituicao ? "5405" : "5102") + "<uCom>UN</uCom>" +
             Tag("qCom", Quantidade(i.quantidade)) + Tag("vUnCom", Dinheiro(i.unitario)) +
             Tag("vProd", Dinheiro(i.Bruto())) + "<indRegra>A</indRegra>";
        if (i.desconto > 0)
            x += Tag("vDesc", Dinheiro(i.desconto));
        x += Tag("vItem", Dinheiro(i.Total())) + "</prod><imposto>" +
             Tag("vItem12741", Dinheiro(i.Total() * 31 / 100));
        if (p.substituicao) {
            x += "<ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS>";
        } else {
            int64_t v = i.Total() * 18 / 100;
            icms += v;
            x += "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS>" + Tag("vICMS", Dinheiro(v)) +
                 "</ICMS00></ICMS>";
        }
        x += "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS>"
             "</imposto></det>";
    }
    x += "<total><ICMSTot>" + Tag("vICMS", Dinheiro(icms)) + Tag("vProd", Dinheiro(d.TotalBruto())) +
         Tag("vDesc", Dinheiro(d.TotalDescontos())) +
         "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST>"
         "<vOutro>0.00</vOutro></ICMSTot>" +
         Tag("vCFe", Dinheiro(d.Total())) + Tag("vCFeLei12741", Dinheiro(d.TributosAproximados())) +
         "</total><pgto>";
    for (const Pagamento& p : d.pagamentos)
        x += "<MP>" + Tag("cMP", p.tipo->codigo) + Tag("vMP", Dinheiro(p.valor)) + "</MP>";
    x += "<vTroco>0.00</vTroco></pgto><infAdic>" +
         TagTexto("infCpl",
                  "Trib. aprox. R$ " + Dinheiro(d.TributosAproximados()) + " Fonte: IBPT. Volte sempre!") +
         "</infAdic></infCFe>" + Assinatura("CFe" + d.chave, rng) + "</CFe>";
    return x;
}

// The Id uses the new cancellation key, and chCanc points back to the original coupon. dEmi and
// hEmi keep the original emission time. The ide block is cut from the cancellation key and dated
// at the cancellation.
std::string XmlCFeCancelamento(const Documento& d, const std::string& chaveCancelamento, Rng& rng) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe Id=\"CFe" +
                    chaveCancelamento + "\" chCanc=\"CFe" + d.chave + "\" versao=\"0.08\">";
    x += Tag("dEmi", d.emissao.Compacta()) + Tag("hEmi", d.hora.Compacta());
    x += IdeCFe(d, chaveCancelamento, d.dataCancelamento, d.horaCancelamento, rng) + EmitCFe(*d.filial) +
         DestCFe(d);
    x += "<total>" + Tag("vCFe", Dinheiro(d.Total())) + "</total><infAdic>" +
         TagTexto("obsFisco", "Cancelamento a pedido do consumidor") + "</infAdic></infCFe>" +
         Assinatura("CFe" + chaveCancelamento, rng) + "</CFeCanc>";
    return x;
}

} // namespace trondel::demo
