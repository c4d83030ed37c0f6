/*
 * Sends a branch's exported archive to its accountant by SMTP through libcurl. EnviaParaContador
 * first checks the branch row (ConfereFilial), the file and the password, then builds a CR LF
 * plain-text body, the headers and a MIME message. The zip part is streamed from disk only when
 * the file fits TConfigEmail::limiteBytes; a larger file is named in the body instead. TLS is
 * required on every connection and the server certificate is checked against the configured chain.
 * Every failure surfaces as EEnvioEmail with a Portuguese message, libcurl codes being translated
 * by ErroEnvio.
 */
#include "contador/EnvioEmail.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>

#include <curl/curl.h>

#include "fiscal/CifraTexto.h"
#include "framework/TextHelpers.h"
#include "plataforma/Arquivos.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Relogio.h"
#include "sefaz/ClienteSoap.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

namespace fs = std::filesystem;

// Suffix shared by the refusal messages, so each one ends by saying that nothing was sent.
const char* const kNaoEnviado = "; o arquivo não foi enviado.";

// A whole number from 1 to maximo, else def.
long Positivo(const std::string& valor, long def, long maximo) {
    // Only plain digits, at most 12 of them, reach std::stol; a sign, an inner blank or an empty
    // value gives def. E.g. "0" gives def, and "25" with maximo 86400 gives 25.
    const std::string t = Trim(valor);
    if (t.empty() || t.size() > 12 || t.find_first_not_of("0123456789") != std::string::npos)
        return def;
    const long n = std::stol(t);
    return n >= 1 && n <= maximo ? n : def;
}

std::string NomeFilial(const TContatoFilial& f) {
    // Id and name, as branches are quoted in every message, e.g. "3 - Centro".
    return std::to_string(f.filialId) + " - " + f.nome;
}

std::string Cnpj(const std::string& d) {
    // Fourteen digits are grouped as XX.XXX.XXX/XXXX-XX; any other length is returned unchanged.
    if (d.size() != 14)
        return d;
    return d.substr(0, 2) + '.' + d.substr(2, 3) + '.' + d.substr(5, 3) + '/' + d.substr(8, 4) + '-' +
           d.substr(12, 2);
}

// Control characters shown as '?', so a refused value can be quoted in a message.
std::string Visivel(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

// One dot-atom address and nothing else: it goes into the envelope and the headers as it is, so
// separators, brackets, quotes, blanks and line breaks would add recipients or headers.
bool EnderecoSimples(const std::string& e) {
    const auto arroba = e.find('@');
    // Exactly one '@': none, or a second one, refuses the address.
    if (arroba == std::string::npos || e.find('@', arroba + 1) != std::string::npos)
        return false;
    const std::string local = e.substr(0, arroba), dominio = e.substr(arroba + 1);
    auto pontos = [](const std::string& s) {
        return !s.empty() && s.front() != '.' && s.back() != '.' && s.find("..") == std::string::npos;
    };
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // Characters the local part takes besides letters and digits; the domain takes only letters,
    // digits, '-' and '.'.
    const std::string atext = "!#$%&'*+-/=?^_`{|}~.";
    return pontos(local) && pontos(dominio) &&
           std::all_of(local.begin(), local.end(),
                       [&](char c) { return alnum(c) || atext.find(c) != std::string::npos; }) &&
           std::all_of(dominio.begin(), dominio.end(),
                       [&](char c) { return alnum(c) || c == '-' || c == '.'; });
}

// The host as the URL takes it: a name or IPv4 address, or an IPv6 address put in brackets. Anything
// else (a port, credentials, a path) would change where the URL leads.
std::string HostUrl(const std::string& host) {
    auto so = [&](const char* permitidos, bool letras) {
        return std::all_of(host.begin(), host.end(), [&](char c) {
            return (letras && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ||
                   std::string(permitidos).find(c) != std::string::npos;
        });
    };
    if (host.empty())
        return {};
    if (so("0123456789-.", true) && host.front() != '-' && host.front() != '.')
        return host;
    // A colon means IPv6: hex digits, colons and dots only, put in brackets so the URL does not
    // read part of it as a port.
    if (host.find(':') != std::string::npos && so("0123456789abcdefABCDEF:.", false))
        return "[" + host + "]";
    // An empty result is how ConfereFilial detects an unusable host.
    return {};
}

// The byte sequence of one header line: printable ASCII, or RFC 2047 encoded words (at most 76
// characters a line, the first one sharing its line with the field name).
std::string Cabecalho(const std::string& campo, std::string texto) {
    // Control characters, CR and LF included, become spaces, so the text can never start a new
    // header line.
    for (char& c : texto)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    // Pure ASCII goes out as it is; a single byte of 0x80 or above makes the whole text encoded.
    if (std::all_of(texto.begin(), texto.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return campo + ": " + texto;
    static const char tabela[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string linha = campo + ":";
    std::size_t i = 0;
    while (i < texto.size()) {
        // 39 bytes make 52 base64 characters; a character's bytes stay in one word
        std::size_t fim = std::min(texto.size(), i + 39);
        // Backs up while the byte at fim is a UTF-8 continuation byte (10xxxxxx), so a multi-byte
        // character starts the next word; fim never goes below i+1, so each word takes at least
        // one byte and the loop advances.
        while (fim < texto.size() && fim > i + 1 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80)
            --fim;
        std::string b64;
        // Three bytes make 24 bits, read as four 6-bit indexes into tabela; a short last group of
        // n bytes yields n+1 characters plus '=' padding, so 1 byte gives "xx==" and 2 bytes give
        // "xxx=".
        for (std::size_t j = i; j < fim; j += 3) {
            const std::size_t n = std::min<std::size_t>(3, fim - j);
            unsigned v = 0;
            for (std::size_t k = 0; k < 3; ++k)
                v = (v << 8) | (k < n ? static_cast<unsigned char>(texto[j + k]) : 0u);
            for (std::size_t k = 0; k < 4; ++k)
                b64 += k <= n ? tabela[(v >> (18 - 6 * k)) & 0x3F] : '=';
        }
        // Each word is 10 + 52 + 2 = 64 characters; later words go on folded lines starting with a
        // space, and "Subject:" plus a space and the first word makes 73.
        linha += (i == 0 ? " " : "\r\n ") + std::string("=?UTF-8?B?") + b64 + "?=";
        i = fim;
    }
    return linha;
}

// "Name" <address>, the name quoted or encoded; the address alone without a name.
std::string CampoEndereco(const std::string& campo, const std::string& nome, const std::string& endereco) {
    const std::string n = Trim(nome);
    if (n.empty())
        return campo + ": " + endereco;
    if (std::all_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string q = "\"";
        // Quotes and backslashes are escaped, and control characters become spaces inside the
        // quoted string.
        for (char c : n) {
            if (c == '"' || c == '\\')
                q += '\\';
            q += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        }
        return campo + ": " + q + "\" <" + endereco + ">";
    }
    // Non-ASCII names become encoded words; Cabecalho already writes the field name and colon.
    return Cabecalho(campo, n) + " <" + endereco + ">";
}

std::string DataRfc5322(std::time_t agora) {
    static const char* const dias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Local time with its UTC offset; e.g. an offset of -10800 s gives minutos -180 and prints
    // "-0300".
    const std::tm t = HoraLocal(agora);
    const long minutos = DeslocamentoUtc(agora) / 60;
    const long m = minutos < 0 ? -minutos : minutos;
    char texto[64];
    std::snprintf(texto, sizeof texto, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", dias[t.tm_wday],
                  t.tm_mday, meses[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                  minutos < 0 ? '-' : '+', m / 60, m % 60);
    return texto;
}

std::string MessageId(const std::string& remetente, std::time_t agora) {
    std::random_device aleatorio;
    char texto[64];
    std::snprintf(texto, sizeof texto, "<%lld.%08x%08x%08x", static_cast<long long>(agora), aleatorio(),
                  aleatorio(), aleatorio());
    // Time plus 96 random bits form the left side; the domain is the sender's, from its '@' on,
    // and ConfereFilial has already required exactly one '@' there.
    return std::string(texto) + remetente.substr(remetente.find('@')) + ">";
}

// Content-Disposition with the name quoted, or as RFC 2231 UTF-8 when it is not plain ASCII.
std::string DisposicaoAnexo(const std::string& nome) {
    // Plain means every byte is printable ASCII, space included.
    const bool simples = std::all_of(nome.begin(), nome.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F;
    });
    std::string r = "Content-Disposition: attachment; filename";
    if (simples) {
        r += "=\"";
        for (char c : nome) {
            if (c == '"' || c == '\\')
                r += '\\';
            r += c;
        }
        return r + "\"";
    }
    r += "*=UTF-8''";
    static const char hex[] = "0123456789ABCDEF";
    // The extended form keeps letters, digits and the listed marks; every other byte becomes %XX,
    // so "ç" (UTF-8 C3 A7) becomes %C3%A7.
    for (char c : nome) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            std::string("!#$&+-.^_`|~").find(c) != std::string::npos) {
            r += c;
        } else {
            r += '%';
            r += hex[b >> 4];
            r += hex[b & 0xF];
        }
    }
    return r;
}

// Megabytes (2^20 bytes) with one decimal and a comma; acima rounds up, so an archive just over the
// limit never reads as the limit itself. Whole numbers drop the decimal unless acima.
std::string Megabytes(uint64_t bytes, bool acima) {
    const uint64_t mb = 1u << 20;
    // Tenths of a megabyte, rounded up when acima and to the nearest otherwise. E.g. 20 MiB plus
    // one byte gives 201 tenths with acima, read "20,1", while exactly 20 MiB without acima gives
    // 200, read "20".
    const uint64_t decimos = acima ? (bytes * 10 + mb - 1) / mb : (bytes * 10 + mb / 2) / mb;
    std::string r = std::to_string(decimos / 10);
    if (acima || decimos % 10)
        r += "," + std::to_string(decimos % 10);
    return r;
}

std::string LinhasCrLf(const std::string& texto) {
    // Every CR LF, lone CR and lone LF comes out as CR LF, the SMTP line ending; "a\nb\rc" becomes
    // "a\r\nb\r\nc".
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
            continue;
        if (texto[i] == '\n' || texto[i] == '\r')
            r += "\r\n";
        else
            r += texto[i];
    }
    return r;
}

std::string ErroEnvio(CURLcode codigo, const std::string& detalhe, const std::string& servidor,
                      const TContatoFilial& f, const TConfigEmail& config) {
    // libcurl's detail, when there is one, follows a colon; some cases, such as a refused login or
    // an unknown host, leave it out.
    const std::string mais = detalhe.empty() ? "" : ": " + detalhe;
    const std::string em = "O servidor de e-mail " + servidor;
    switch (codigo) {
    case CURLE_LOGIN_DENIED:
        return em + " recusou o usuário ou a senha de " + f.emailNFe + kNaoEnviado;
    case CURLE_PEER_FAILED_VERIFICATION:
        return "O certificado do servidor de e-mail " + servidor + " não é confiável" + mais +
               " (a cadeia que o confirma é indicada em [email] cadeia_ca em sistema_vek.ini)" + kNaoEnviado;
    case CURLE_USE_SSL_FAILED:
        return em + " não aceitou a conexão segura (STARTTLS); sem ela o e-mail não é enviado" + mais +
               kNaoEnviado;
    case CURLE_SSL_CONNECT_ERROR:
        return "Não foi possível abrir a conexão segura com o servidor de e-mail " + servidor + mais +
               (f.sslTls ? " (a filial usa SSL/TLS direto: utiliza_ssl_tls)" : " (a filial usa STARTTLS)") +
               kNaoEnviado;
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Servidor de e-mail não encontrado: " + servidor + kNaoEnviado;
    case CURLE_COULDNT_CONNECT:
        return "Não foi possível conectar ao servidor de e-mail " + servidor + mais + kNaoEnviado;
    case CURLE_OPERATION_TIMEDOUT:
        return "Tempo esgotado (" + std::to_string(config.tempoLimiteS) +
               " s, [email] tempo_limite_s) enviando o e-mail pelo servidor " + servidor + kNaoEnviado;
    case CURLE_SEND_ERROR:
        // libcurl names the refused command: "RCPT failed: 550", "MAIL failed: 553"
        if (detalhe.rfind("RCPT", 0) == 0)
            return em + " recusou o destinatário " + f.emailContador + mais + kNaoEnviado;
        if (detalhe.rfind("MAIL", 0) == 0)
            return em + " recusou o remetente " + f.emailNFe + mais + kNaoEnviado;
        return "Falha ao enviar o e-mail pelo servidor " + servidor + mais + kNaoEnviado;
    default:
        return "Falha ao enviar o e-mail pelo servidor " + servidor + mais + kNaoEnviado;
    }
}

size_t LeAnexo(char* destino, size_t tamanho, size_t n, void* arquivo) {
    auto* f = static_cast<std::FILE*>(arquivo);
    const size_t lidos = std::fread(destino, tamanho, n, f);
    // Zero bytes with the error flag set aborts the transfer; zero without it is end of file.
    return lidos == 0 && std::ferror(f) ? CURL_READFUNC_ABORT : lidos;
}

int PosicionaAnexo(void* arquivo, curl_off_t deslocamento, int origem) {
    // An offset that fits no long cannot be given to fseek, so libcurl is told seeking is
    // impossible instead of failed.
    if (deslocamento < 0 || deslocamento > std::numeric_limits<long>::max())
        return CURL_SEEKFUNC_CANTSEEK;
    return std::fseek(static_cast<std::FILE*>(arquivo), static_cast<long>(deslocamento), origem) == 0
               ? CURL_SEEKFUNC_OK
               : CURL_SEEKFUNC_FAIL;
}

void FechaAnexo(void* arquivo) {
    // Free callback of the MIME part: the FILE opened in EnviaParaContador is closed when the part
    // is freed.
    std::fclose(static_cast<std::FILE*>(arquivo));
}

struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaMime {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Lista = std::unique_ptr<curl_slist, LiberaLista>;

void Acrescenta(Lista& lista, const std::string& linha) {
    // curl_slist_append returns the list's head, a new one when the list was empty.
    curl_slist* l = curl_slist_append(lista.get(), linha.c_str());
    if (!l)
        throw EEnvioEmail("Memória insuficiente para montar o e-mail.");
    // Released before reset: for a non-empty list l is the same pointer, and resetting the owned
    // pointer to itself would free the list just extended.
    lista.release();
    lista.reset(l);
}

// The branch's data checked before anything connects.
void ConfereFilial(const TContatoFilial& f) {
    // Checks run in order and the first failing one throws, so a branch missing several fields
    // reports only the first.
    const std::string filial = "A filial " + NomeFilial(f);
    if (f.emailContador.empty())
        throw EEnvioEmail(filial + " não tem e-mail do contador cadastrado (email_cont)" + kNaoEnviado);
    if (f.hostEmail.empty())
        throw EEnvioEmail(filial + " não tem servidor de e-mail cadastrado (host_email_nfe)" + kNaoEnviado);
    if (f.emailNFe.empty())
        throw EEnvioEmail(filial + " não tem e-mail de envio cadastrado (email_nfe)" + kNaoEnviado);
    if (!EnderecoSimples(f.emailContador))
        throw EEnvioEmail("O e-mail do contador da filial " + NomeFilial(f) +
                          " (email_cont) não é um endereço simples: \"" + Visivel(f.emailContador) + "\"" +
                          kNaoEnviado);
    if (!EnderecoSimples(f.emailNFe))
        throw EEnvioEmail("O e-mail de envio da filial " + NomeFilial(f) +
                          " (email_nfe) não é um endereço simples: \"" + Visivel(f.emailNFe) + "\"" +
                          kNaoEnviado);
    // The same test HostUrl applies when the URL is built, so that later call cannot return empty.
    if (HostUrl(f.hostEmail).empty())
        throw EEnvioEmail("O servidor de e-mail da filial " + NomeFilial(f) +
                          " (host_email_nfe) não é um nome de servidor: \"" + Visivel(f.hostEmail) + "\"" +
                          kNaoEnviado);
    // 0 passes and means the default port chosen in EnviaParaContador.
    if (f.portaEmail < 0 || f.portaEmail > 65535)
        throw EEnvioEmail("A porta do servidor de e-mail da filial " + NomeFilial(f) +
                          " (porta_email_nfe) é inválida: " + std::to_string(f.portaEmail) + kNaoEnviado);
}

std::string Senha(const TContatoFilial& f, const TConfigEmail& config) {
    // The stored password is CP1252 either way; decryption, when senha_cifrada is on, comes before
    // the conversion to UTF-8.
    if (!config.senhaCifrada)
        return Cp1252ParaUtf8(f.senhaEmail);
    try {
        return Cp1252ParaUtf8(DecifrarTexto(f.senhaEmail));
    } catch (const std::exception& e) {
        // DecifrarTexto never quotes the text it was given
        throw EEnvioEmail("Não foi possível decifrar a senha de e-mail da filial " + NomeFilial(f) +
                          " (senha_email_nfe, [email] senha_cifrada): " + e.what());
    }
}

// Guards the one-time OpenSSL provider load and curl_global_init for the whole process.
std::once_flag curlIniciado;

} // namespace

// Reads [email] from sistema_vek.ini; limite_mb defaults to 20 (20 MiB once shifted by 20) and
// tempo_limite_s to 120, a refused value falling back to its default.
TConfigEmail TConfigEmail::DoIni() {
    TConfigEmail c;
    const std::string cifrada = Trim(TConfigSistemaVEK::LerString("email", "senha_cifrada", ""));
    // "1", "S" or "sim", the letters in any case, turn decryption on; any other value leaves it
    // off.
    c.senhaCifrada = cifrada == "1" || SameText(cifrada, "S") || SameText(cifrada, "sim");
    // up to 1 TB, so the count of bytes cannot wrap
    c.limiteBytes =
        static_cast<uint64_t>(Positivo(TConfigSistemaVEK::LerString("email", "limite_mb", ""), 20, 1L << 20))
        << 20;
    c.cadeiaCa = TConfigSistemaVEK::LerCaminho("email", "cadeia_ca");
    // At most one day.
    c.tempoLimiteS = Positivo(TConfigSistemaVEK::LerString("email", "tempo_limite_s", ""), 120, 86400);
    return c;
}

TResultadoEnvio EnviaParaContador(const TContatoFilial& filial, const TEnvioContador& envio,
                                  const TConfigEmail& config) {
    // The branch is checked first, so a bad row throws before the file, the password or the
    // network are touched.
    ConfereFilial(filial);
    std::error_code ec;
    const fs::path arquivo = Caminho(envio.arquivo);
    // An empty name, or anything but a regular file, such as a folder, is refused; ec keeps
    // is_regular_file from throwing.
    if (envio.arquivo.empty() || !fs::is_regular_file(arquivo, ec))
        throw EEnvioEmail("O arquivo " + envio.arquivo + " não existe; o e-mail não foi enviado.");
    const uint64_t tamanho = fs::file_size(arquivo, ec);
    if (ec)
        throw EEnvioEmail("Não foi possível ler o arquivo " + envio.arquivo + ": " + ec.message() +
                          "; o e-mail não foi enviado.");
    const std::string nomeArquivo = TextoCaminho(arquivo.filename());
    // A file exactly at the limit is still attached.
    const bool anexa = tamanho <= config.limiteBytes;

    const std::string senha = Senha(filial, config);
    std::string cadeia;
    try {
        cadeia = CadeiaConfiavel(config.cadeiaCa, "[email] cadeia_ca");
    } catch (const std::runtime_error& e) {
        throw EEnvioEmail(std::string(e.what()) + kNaoEnviado);
    }
    const int porta = filial.portaEmail > 0 ? filial.portaEmail : filial.sslTls ? 465 : 587;
    const std::string host = HostUrl(filial.hostEmail);
    const std::string servidor = host + ":" + std::to_string(porta);
    const std::string url = (filial.sslTls ? "smtps://" : "smtp://") + servidor;

    // the message
    const std::string cnpj = Cnpj(filial.cnpj);
    const std::string periodo = envio.inicio + " a " + envio.fim;
    const std::string daFilial = "da filial " + NomeFilial(filial) + " (CNPJ " + cnpj + ") de " + periodo;
    // Lines end in CR LF throughout; a missing accountant name becomes a generic salutation.
    std::string corpo =
        "Prezado(a) " + (filial.nomeContador.empty() ? "contador(a)" : filial.nomeContador) + ",\r\n\r\n";
    if (anexa)
        corpo += "Segue em anexo o arquivo " + nomeArquivo + " com os XMLs fiscais " + daFilial + ".\r\n";
    else
        corpo += "Os XMLs fiscais " + daFilial + " não seguem em anexo. O arquivo " + nomeArquivo + " (" +
                 Megabytes(tamanho, true) + " MB) passa do limite de " +
                 Megabytes(config.limiteBytes, false) + " MB para anexos e não foi anexado; ele está em " +
                 envio.arquivo + ".\r\n";
    // The summary is trimmed and turned to CR LF; an empty one adds nothing.
    if (const std::string resumo = LinhasCrLf(Trim(envio.resumo)); !resumo.empty())
        corpo += "\r\n" + resumo + "\r\n";
    // "-- " with its trailing space is the usual signature delimiter.
    corpo += "\r\n-- \r\nEnviado pelo Trondel\r\n";

    std::call_once(curlIniciado, [] {
        CarregaProvedoresOpenSSL();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    // The handle, the header and recipient lists and the MIME tree are held by unique_ptrs, so
    // each throw below frees them.
    std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
    if (!curl)
        throw EEnvioEmail("Não foi possível iniciar o envio de e-mail.");
    CURL* c = curl.get();

    const std::time_t agora = std::time(nullptr);
    Lista cabecalhos;
    // Given through CURLOPT_HTTPHEADER, which libcurl also uses for an SMTP message's top-level
    // headers.
    Acrescenta(cabecalhos, "Date: " + DataRfc5322(agora));
    Acrescenta(cabecalhos, CampoEndereco("From", filial.nome, filial.emailNFe));
    Acrescenta(cabecalhos, CampoEndereco("To", filial.nomeContador, filial.emailContador));
    Acrescenta(cabecalhos,
               Cabecalho("Subject", "XMLs fiscais " + filial.nome + " (CNPJ " + cnpj + ") - " + periodo));
    Acrescenta(cabecalhos, "Message-ID: " + MessageId(filial.emailNFe, agora));
    Acrescenta(cabecalhos, "MIME-Version: 1.0");
    Lista destinatarios;
    // The envelope recipient, which decides delivery; the To header is only what the reader sees.
    Acrescenta(destinatarios, "<" + filial.emailContador + ">");

    std::unique_ptr<curl_mime, LiberaMime> mime(curl_mime_init(c));
    curl_mimepart* texto = curl_mime_addpart(mime.get());
    // Body as UTF-8 plain text, encoded quoted-printable.
    curl_mime_data(texto, corpo.data(), corpo.size());
    curl_mime_type(texto, "text/plain; charset=UTF-8");
    curl_mime_encoder(texto, "quoted-printable");
    if (anexa) {
        curl_mimepart* anexo = curl_mime_addpart(mime.get());
        // Read while it is sent, never whole in memory; opened here, as curl would open a name in the
        // ANSI code page on Windows. The part closes it.
        std::FILE* dados = AbreArquivoC(envio.arquivo, "rb");
        // A file that cannot be opened, or a part that refuses the callbacks, stops the send
        // before any connection is made.
        if (!dados || curl_mime_data_cb(anexo, static_cast<curl_off_t>(tamanho), LeAnexo, PosicionaAnexo,
                                        FechaAnexo, dados) != CURLE_OK) {
            if (dados)
                std::fclose(dados);
            throw EEnvioEmail("Não foi possível ler o arquivo " + envio.arquivo +
                              "; o e-mail não foi enviado.");
        }
        // The name goes in our own Content-Disposition.
        curl_mime_type(anexo, "application/zip");
        curl_mime_encoder(anexo, "base64");
        Lista disposicao;
        Acrescenta(disposicao, DisposicaoAnexo(nomeArquivo));
        // The last argument 1 hands the list to the part, so disposicao releases it to avoid
        // freeing it twice.
        curl_mime_headers(anexo, disposicao.release(), 1);
    }

    // CURL_BLOB_COPY makes libcurl keep its own copy of the chain, so cadeia need not outlive the
    // option.
    curl_blob caBlob{cadeia.data(), cadeia.size(), CURL_BLOB_COPY};
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only SMTP and SMTPS are accepted, whatever the URL says.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // erro lives until after curl_easy_perform, where its text becomes the error detail.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    // STARTTLS or nothing: the password never crosses in plain text
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // The peer certificate and the host name are both verified against the chain in caBlob.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &caBlob);
    curl_easy_setopt(c, CURLOPT_USERNAME, filial.emailNFe.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, senha.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + filial.emailNFe + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinatarios.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_TIMEOUT, config.tempoLimiteS);
    // Connecting gets at most 30 s, or the whole limit when that is shorter.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(30L, config.tempoLimiteS));

    const CURLcode codigo = curl_easy_perform(c);
    if (codigo != CURLE_OK)
        throw EEnvioEmail(ErroEnvio(codigo, SemSegredo(SemSegredo(erro, senha), filial.senhaEmail), servidor,
                                    filial, config));

    TResultadoEnvio r;
    r.anexado = anexa;
    // anexado tells the caller whether the file went in the message or only its path did.
    r.mensagem = anexa ? "Arquivo " + nomeArquivo + " enviado por e-mail para " + filial.emailContador + "."
                       : "E-mail enviado para " + filial.emailContador + " sem o arquivo " + nomeArquivo +
                             ", que passa do limite de " + Megabytes(config.limiteBytes, false) +
                             " MB para anexos; ele está em " + envio.arquivo + ".";
    return r;
}

} // namespace trondel
