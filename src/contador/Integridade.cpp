/*
 * Checks one exported fiscal XML file and computes SHA-256 through OpenSSL's EVP interface.
 * VerificaArquivo first turns away oversized files and then checks the raw bytes against the
 * declared encoding. It then parses the buffer in place with pugixml, flags a DOCTYPE, and picks
 * the NF-e, CF-e or cancellation checks by the destination folder. Each problem is appended to one
 * result as a TAchado, and an authorised document also yields its total in cents. The helpers
 * match elements by local name, and a missing element reads as empty text.
 */
#include "contador/Integridade.h"

#include <cstring>
#include <stdexcept>

#include <openssl/evp.h>
#include <pugixml.hpp>

#include "framework/TextHelpers.h"

namespace trondel {

namespace {

// Element names compared without their prefix: a stored document may write "ds:Signature".
std::string_view Local(const char* nome) {
    // Only the first colon counts: "ds:Signature" gives "Signature", and a name without a colon is
    // returned whole.
    const char* doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

// Text, comment and other non-element children are skipped; a null node comes back when nothing
// matches, so lookups chain without checks.
pugi::xml_node Filho(pugi::xml_node pai, std::string_view nome) {
    for (pugi::xml_node n = pai.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && Local(n.name()) == nome)
            return n;
    return {};
}

// Once a step finds nothing the remaining names are skipped, so a document lacking ICMSTot gives a
// null node for {"total", "ICMSTot", "vNF"}, which Texto reads as "".
pugi::xml_node Caminho(pugi::xml_node n, std::initializer_list<std::string_view> nomes) {
    for (auto nome : nomes) {
        if (!n)
            break;
        n = Filho(n, nome);
    }
    return n;
}

std::string_view Texto(pugi::xml_node n) {
    return n ? n.child_value() : "";
}

// A key without the "NFe"/"CFe" that ids and some listings put before the 44 digits.
std::string_view SemPrefixo(std::string_view chave) {
    // The size test keeps a bare "NFe" intact; both sides of a comparison pass through here, so
    // "NFe3524..." equals "3524...".
    if (chave.size() > 3 && (chave.substr(0, 3) == "NFe" || chave.substr(0, 3) == "CFe"))
        chave.remove_prefix(3);
    return chave;
}

// Text from the file as it may appear in a message: at most 60 printable characters.
std::string Citado(std::string_view texto) {
    // Control bytes and DEL become '?', so a stored value cannot break a message line; bytes from
    // 0x80 up pass unchanged, and an empty value is shown as "vazio".
    std::string r;
    for (char c : texto.substr(0, 60))
        r += static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?';
    return r.empty() ? "vazio" : r + (texto.size() > 60 ? "..." : "");
}

bool Entre(std::string_view valor, std::initializer_list<std::string_view> aceitos) {
    for (auto a : aceitos)
        if (valor == a)
            return true;
    return false;
}

void VerificaChave(std::string_view noXml, const std::string& chave, const char* onde,
                   std::vector<TAchado>& achados) {
    if (SemPrefixo(noXml) != SemPrefixo(chave))
        achados.push_back(
            {TTipoProblema::ChaveDiferente,
             std::string("chave em ") + onde + " (" + Citado(noXml) + ") difere da chave da listagem"});
}

// nfeProc holds NFe and protNFe side by side; a bare NFe root has no protocol, which is itself a
// finding. The key and total are read before the protocol is required, so valorCentavos is set
// even without one.
void VerificaNFe(pugi::xml_node raiz, const std::string& chave, TVerificacaoArquivo& r) {
    const bool proc = Local(raiz.name()) == "nfeProc";
    const pugi::xml_node nfe = proc ? Filho(raiz, "NFe") : raiz;
    const pugi::xml_node inf = Filho(nfe, "infNFe");
    // Without infNFe nothing else is reachable, so the key, value and signature checks are not
    // attempted.
    if (!inf) {
        r.achados.push_back({TTipoProblema::Estrutura, "sem infNFe"});
        return;
    }
    VerificaChave(inf.attribute("Id").value(), chave, "infNFe/@Id", r.achados);
    r.valorCentavos = Centavos(Texto(Caminho(inf, {"total", "ICMSTot", "vNF"})));
    const pugi::xml_node prot = proc ? Filho(raiz, "protNFe") : pugi::xml_node();
    if (!prot) {
        r.achados.push_back(
            {TTipoProblema::Protocolo, "documento autorizado sem protNFe (protocolo de autorização)"});
        return;
    }
    const pugi::xml_node infProt = Filho(prot, "infProt");
    // A protNFe without infProt leaves cStat empty, reported as cStat "vazio".
    const std::string_view cStat = Texto(Filho(infProt, "cStat"));
    if (!Entre(cStat, {"100", "150"}))
        r.achados.push_back(
            {TTipoProblema::Protocolo, "protNFe com cStat " + Citado(cStat) + " (esperado 100 ou 150)"});
    VerificaChave(Texto(Filho(infProt, "chNFe")), chave, "protNFe/chNFe", r.achados);
    // The protocol's digVal must equal the DigestValue signed in this NFe; an absent DigestValue
    // gets its own message rather than a mismatch against an empty one.
    const std::string_view digest =
        Texto(Caminho(nfe, {"Signature", "SignedInfo", "Reference", "DigestValue"}));
    const std::string_view digVal = Texto(Filho(infProt, "digVal"));
    if (digest.empty() || digVal != digest)
        r.achados.push_back({TTipoProblema::Assinatura,
                             digest.empty() ? std::string("documento sem DigestValue na assinatura")
                                            : "digVal do protNFe (" + Citado(digVal) +
                                                  ") difere do DigestValue da assinatura"});
}

// A missing evento or infEvento gives null nodes, so the key check reports a difference against
// "vazio" instead of a structure finding; type and status each add their own finding.
void VerificaEvento(pugi::xml_node raiz, const std::string& chave, TVerificacaoArquivo& r) {
    const pugi::xml_node inf = Caminho(raiz, {"evento", "infEvento"});
    VerificaChave(Texto(Filho(inf, "chNFe")), chave, "evento/chNFe", r.achados);
    const std::string_view tipo = Texto(Filho(inf, "tpEvento"));
    if (!Entre(tipo, {"110111", "110112"}))
        r.achados.push_back(
            {TTipoProblema::Evento, "evento " + Citado(tipo) + " não é cancelamento (110111 ou 110112)"});
    const std::string_view cStat = Texto(Caminho(raiz, {"retEvento", "infEvento", "cStat"}));
    if (!Entre(cStat, {"135", "136", "155"}))
        r.achados.push_back({TTipoProblema::Evento,
                             "evento sem registro: cStat " + Citado(cStat) + " (esperado 135, 136 ou 155)"});
}

bool Espaco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// ASCII-only case folding, so "utf-8" matches "UTF-8".
bool MesmoTextoAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// The encoding named by the XML declaration at the start; nullopt without a declaration or without
// an encoding in it (both mean UTF-8).
std::optional<std::string_view> CodificacaoDeclarada(std::string_view d) {
    if (d.substr(0, 3) == "\xEF\xBB\xBF")
        d.remove_prefix(3);
    size_t i = 0;
    while (i < d.size() && Espaco(d[i]))
        ++i;
    // Whitespace must follow "<?xml", so "<?xml-stylesheet" is not taken for the declaration.
    if (d.substr(i, 5) != "<?xml" || i + 5 >= d.size() || !Espaco(d[i + 5]))
        return std::nullopt;
    const size_t fim = d.find("?>", i);
    const std::string_view decl = d.substr(i, fim == std::string_view::npos ? d.size() - i : fim - i);
    size_t p = decl.find("encoding");
    if (p == std::string_view::npos)
        return std::nullopt;
    // Past "encoding", spaces and '=' are skipped and a quoted value is required: encoding =
    // 'ISO-8859-1' gives ISO-8859-1, while an unquoted value or an unclosed quote gives nullopt,
    // read as UTF-8.
    p += 8;
    while (p < decl.size() && (Espaco(decl[p]) || decl[p] == '='))
        ++p;
    if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\''))
        return std::nullopt;
    const size_t fecha = decl.find(decl[p], p + 1);
    if (fecha == std::string_view::npos)
        return std::nullopt;
    return decl.substr(p + 1, fecha - p - 1);
}

// A file in UTF-8 (declared so, or without a declared encoding, which means UTF-8) must be UTF-8.
// One declared in an 8-bit code page (ISO-8859-1, windows-1252) may hold any byte.
void VerificaCodificacao(std::string_view dados, std::vector<TAchado>& achados) {
    const auto declarada = CodificacaoDeclarada(dados);
    // Any other declared name skips the byte check, because in a single-byte code page every byte
    // is valid.
    if (declarada && !MesmoTextoAscii(*declarada, "UTF-8") && !MesmoTextoAscii(*declarada, "UTF8"))
        return;
    const size_t byte = PrimeiroByteForaDeUtf8(dados);
    if (byte != std::string_view::npos)
        achados.push_back(
            {TTipoProblema::Codificacao,
             "UTF-8 inválido no byte " + std::to_string(byte) +
                 (declarada ? " (o XML se declara UTF-8)" : " (XML sem codificação declarada: UTF-8)")});
}

} // namespace

std::array<uint8_t, 32> Sha256(std::string_view dados) {
    TSha256 sha;
    sha.Atualiza(dados);
    return sha.Final();
}

// The context is freed before throwing because no destructor runs when a constructor throws;
// EVP_MD_CTX_free accepts a null pointer.
TSha256::TSha256() : FContexto(EVP_MD_CTX_new()) {
    if (!FContexto || EVP_DigestInit_ex(FContexto, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(FContexto);
        throw std::runtime_error("SHA-256 indisponível");
    }
}

TSha256::~TSha256() {
    EVP_MD_CTX_free(FContexto);
}

void TSha256::Atualiza(std::string_view dados) {
    if (EVP_DigestUpdate(FContexto, dados.data(), dados.size()) != 1)
        throw std::runtime_error("SHA-256 indisponível");
}

std::array<uint8_t, 32> TSha256::Final() {
    std::array<uint8_t, 32> h{};
    unsigned n = 0;
    if (EVP_DigestFinal_ex(FContexto, h.data(), &n) != 1 || n != h.size())
        throw std::runtime_error("SHA-256 indisponível");
    return h;
}

// At most 15 integer digits, so inteiro * 100 stays far inside int64_t; no sign, comma, space or
// exponent is accepted. "1.5" gives 150 and "7" gives 700; "123.", ".5", "1.234" and "" give
// nullopt.
std::optional<int64_t> Centavos(std::string_view t) {
    int64_t inteiro = 0, fracao = 0;
    size_t i = 0, digitos = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digitos) {
        if (digitos >= 15)
            return std::nullopt;
        inteiro = inteiro * 10 + (t[i] - '0');
    }
    if (digitos == 0)
        return std::nullopt;
    int casas = 0;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9' && casas < 2; ++i, ++casas)
            fracao = fracao * 10 + (t[i] - '0');
        if (casas == 0)
            return std::nullopt;
    }
    // Anything left unread, such as a third decimal or trailing text, rejects the whole value.
    if (i != t.size())
        return std::nullopt;
    return inteiro * 100 + (casas == 1 ? fracao * 10 : fracao);
}

// Findings accumulate rather than stopping at the first, except that an oversized or unparseable
// file ends the check there. A caller that needs the original bytes, for a hash, must use them
// before this call.
TVerificacaoArquivo VerificaArquivo(std::string& dados, TPastaArquivo pasta, const std::string& chave) {
    TVerificacaoArquivo r;
    // The authorities take at most 500 KB in a message; a stored file far beyond is no fiscal
    // document, and is not parsed.
    constexpr size_t kTamanhoMaximo = size_t(8) << 20;
    if (dados.size() > kTamanhoMaximo) {
        // Size in tenths of a MiB, truncated: 13107200 bytes is 125 tenths, written "12,5 MB".
        const size_t decimos = dados.size() * 10 / (size_t(1) << 20);
        r.achados.push_back(
            {TTipoProblema::XmlInvalido, "arquivo de " + std::to_string(decimos / 10) + "," +
                                             std::to_string(decimos % 10) +
                                             " MB, maior que qualquer documento fiscal (até " +
                                             std::to_string(kTamanhoMaximo >> 20) + " MB): não verificado"});
        return r;
    }
    // Before the parse, which changes the bytes.
    VerificaCodificacao(dados, r.achados);
    pugi::xml_document doc;
    // Minimal parsing, in place: well-formedness, elements, attributes and text is all the check reads,
    // and whether a DOCTYPE is there (entities and outside references have no place in a fiscal file).
    const pugi::xml_parse_result lido = doc.load_buffer_inplace(
        dados.data(), dados.size(), pugi::parse_minimal | pugi::parse_doctype, pugi::encoding_utf8);
    if (!lido) {
        r.achados.push_back({TTipoProblema::XmlInvalido, std::string("não é um XML válido: ") +
                                                             lido.description() + " (byte " +
                                                             std::to_string(lido.offset) + ")"});
        return r;
    }
    // Only top-level nodes are scanned, as a DOCTYPE comes before the root; one finding is added
    // however many there are.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype) {
            r.achados.push_back(
                {TTipoProblema::XmlInvalido, "traz uma declaração DOCTYPE, que um documento fiscal não tem"});
            break;
        }
    const pugi::xml_node raiz = doc.document_element();
    const std::string_view nome = Local(raiz.name());
    // Own and third-party NF-e and NFC-e share the NF-e layout. CF-e files yield a value but get
    // no protocol check, and cancellation files yield no value.
    switch (pasta) {
    case TPastaArquivo::Terceiros:
    case TPastaArquivo::NFeAutorizados:
    case TPastaArquivo::NFCeAutorizados:
        if (nome != "nfeProc" && nome != "NFe")
            r.achados.push_back(
                {TTipoProblema::Estrutura, "raiz " + Citado(nome) + ", esperada nfeProc ou NFe"});
        else
            VerificaNFe(raiz, chave, r);
        break;
    case TPastaArquivo::SatAutorizados:
        if (nome != "CFe") {
            r.achados.push_back({TTipoProblema::Estrutura, "raiz " + Citado(nome) + ", esperada CFe"});
        } else {
            // A CFe without infCFe makes the key check compare an empty Id and report a
            // difference.
            const pugi::xml_node inf = Filho(raiz, "infCFe");
            VerificaChave(inf.attribute("Id").value(), chave, "infCFe/@Id", r.achados);
            r.valorCentavos = Centavos(Texto(Caminho(inf, {"total", "vCFe"})));
        }
        break;
    case TPastaArquivo::NFeCancelados:
    case TPastaArquivo::NFCeCancelados:
        if (nome != "procEventoNFe")
            r.achados.push_back(
                {TTipoProblema::Estrutura, "raiz " + Citado(nome) + ", esperada procEventoNFe"});
        else
            VerificaEvento(raiz, chave, r);
        break;
    case TPastaArquivo::SatCancelados:
        if (nome != "CFeCanc") {
            r.achados.push_back({TTipoProblema::Estrutura, "raiz " + Citado(nome) + ", esperada CFeCanc"});
        } else if (const auto canc = Filho(raiz, "infCFe").attribute("chCanc")) {
            VerificaChave(canc.value(), chave, "infCFe/@chCanc", r.achados);
        }
        break;
    }
    return r;
}

} // namespace trondel
