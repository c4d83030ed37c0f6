#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trondel {

// The national environment's distribution of the documents issued against a CNPJ
// (NFeDistribuicaoDFe, distDFeInt 1.01), and the recipient's "Ciência da Operação" (210210) that
// turns a summary into the whole NF-e.

// What a distributed document is, by the schema its docZip names.
enum class TTipoDfe { ResumoNFe, NFe, ResumoEvento, Evento, Desconhecido };
TTipoDfe TipoDfe(const std::string& esquema); // "resNFe_v1.01.xsd" → ResumoNFe...

// One document of a reply: its NSU, the schema that names its kind and its bytes as unpacked.
struct TDocumentoDfe {
    uint64_t Nsu = 0;
    std::string Esquema;
    std::string Xml;
};

struct TRetornoDistribuicao {
    int Status = 0;     // 138 documents found, 137 none, 656 refused for overuse...
    std::string Motivo; // xMotivo, UTF-8
    uint64_t UltNsu = 0;
    uint64_t MaxNsu = 0;
    std::vector<TDocumentoDfe> Documentos; // in the reply's order
};

// What a distributed document says of its NF-e. Fields it does not carry stay empty.
struct TDadosDfe {
    std::string Chave;
    std::string CnpjEmitente; // or the CPF
    std::string NomeEmitente; // UTF-8
    std::string DataEmissao;  // the authority's text: dhEmi, or dhEvento for an event
    std::string Valor;        // vNF as written ("1234.56")
    std::string TipoEvento;   // events: "110111"...
    char Situacao = 0;        // 'A' authorised, 'D' denied, 'C' cancelled; 0 unknown
};

// At most this many bytes unpacked from one docZip: far beyond any real NF-e, and a bound for a
// compressed bomb.
inline constexpr std::size_t kTamanhoMaximoDfe = std::size_t(8) << 20;

// The requests, checked against distDFeInt_v1.01.xsd (EComponenteFiscal 5001 when off it).
// ufAutor is the two-digit state code of the branch, cnpj its 14 digits.
std::string PedidoDistribuicaoNsu(int ambiente, const std::string& ufAutor, const std::string& cnpj,
                                  uint64_t ultNsu);
std::string PedidoDistribuicaoChave(int ambiente, const std::string& ufAutor, const std::string& cnpj,
                                    const std::string& chave);

// The reply document (retDistDFeInt) read whole, every docZip unpacked (Base64, then gzip).
// EComponenteFiscal (5017, naming url) when it is not that document or a docZip cannot be unpacked:
// nothing of a reply is taken unless all of it is.
TRetornoDistribuicao LeRetornoDistribuicao(const std::string& documento, const std::string& url);

// gzip (RFC 1952) bytes unpacked, up to limite bytes; false when broken, cut short or larger.
bool Descompacta(const std::string& gzip, std::string& bytes, std::size_t limite = kTamanhoMaximoDfe);

// The document's own data; empty fields when it cannot be read (never throws).
TDadosDfe LeDadosDfe(const TDocumentoDfe& documento);

// The event of the Ciência da Operação as the branch signs it, before signing ("AAAA-MM-DDThh:mm:ss-03:00").
std::string EventoCiencia(int ambiente, const std::string& cnpj, const std::string& chave,
                          const std::string& dataHoraEvento, const std::string& idLote);

// Now in Brasília time, as the events take it: 2026-12-15T09:30:00-03:00.
std::string DataHoraEventoAgora();

// The calls, with the branch's certificate (the component's certificate text) in one environment.
class TDistribuicaoDFe {
public:
    TDistribuicaoDFe(int ambiente, std::string certificado);

    TRetornoDistribuicao PorNsu(const std::string& ufAutor, const std::string& cnpj, uint64_t ultNsu) const;
    TRetornoDistribuicao PorChave(const std::string& ufAutor, const std::string& cnpj,
                                  const std::string& chave) const;

    struct TRetornoCiencia {
        int Status = 0;     // 135/136 registered, 573 already registered, else the rejection
        std::string Motivo; // UTF-8
        std::string Protocolo;
        std::string XmlEvento; // procEventoNFe when registered
        bool Registrada() const { return Status == 135 || Status == 136 || Status == 573; }
    };
    // Sends the signed event; failures to reach or read the authority raise EComponenteFiscal.
    TRetornoCiencia Ciencia(const std::string& cnpj, const std::string& chave) const;

private:
    TRetornoDistribuicao Chama(const std::string& pedido) const;

    int FAmbiente;
    std::string FCertificado;
};

} // namespace trondel
