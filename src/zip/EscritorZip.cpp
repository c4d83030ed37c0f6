/*
 * Writes zip archives. TCompressor deflates a whole buffer with libdeflate. TEscritorZip appends
 * local headers and data to the output and spools each central record to an anonymous temporary
 * file; Fecha copies that spool behind the data and writes the end records, using 64-bit fields
 * wherever sizes, offsets or counts overflow. TEntradaDiferida compresses a stream piece by piece
 * with zlib into its own spool file, so a large entry is added once its sizes are known.
 * TCompactadorParalelo feeds one TEscritorZip from worker threads, and CompactaPastaZip packs a
 * folder tree into a file that replaces its target only when complete.
 */
#include "zip/EscritorZip.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <libdeflate.h>
#include <zlib.h>

#include "plataforma/Arquivos.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"
#include "plataforma/Relogio.h"

namespace trondel {

namespace fs = std::filesystem;

namespace {

// Sizes and offsets at or above this value no longer fit a 32-bit field. The field then holds this
// value and the real one goes in the 64-bit extra data.
constexpr uint32_t kMax32 = 0xFFFFFFFFu;

// Fields are little-endian, low byte first, as every multi-byte zip field is written here.
void Poe16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Poe32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Poe64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// MS-DOS date and time of a local time; before 1980 the format cannot say, so 1980-01-01.
void HoraDos(std::time_t t, uint16_t& hora, uint16_t& data) {
    const std::tm tm = HoraLocal(t);
    if (tm.tm_year < 80) {
        hora = 0;
        data = (1 << 5) | 1;
        return;
    }
    // Seconds are stored halved: 13:45:31 packs hour 13, minute 45 and 15 in the low five bits,
    // which reads back as 13:45:30.
    hora = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    data = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

} // namespace

// libdeflate's fastest level: it compresses stored fiscal XML about as well as zip -6 (within 2 %) for
// half the work of its level 6, and that half pays for hashing and checking every file on the same cores.
TCompressor::TCompressor() : FCompressor(libdeflate_alloc_compressor(1)) {
    // Allocation is the only failure to report. Each worker of TCompactadorParalelo and each
    // CompactaPastaZip call builds its own TCompressor.
    if (!FCompressor)
        throw std::runtime_error("Falha ao iniciar a compressão (memória insuficiente)");
}

TCompressor::~TCompressor() {
    libdeflate_free_compressor(FCompressor);
}

TDadosComprimidos TCompressor::Comprime(std::string_view dados) {
    TDadosComprimidos r;
    r.tamanho = dados.size();
    // The CRC covers the uncompressed bytes, which is the value the entry records.
    r.crc = libdeflate_crc32(0, dados.data(), dados.size());
    // The buffer is sized to libdeflate's worst case for this input, so a successful call fits; it
    // is then shrunk to the bytes produced.
    r.dados.resize(libdeflate_deflate_compress_bound(FCompressor, dados.size()));
    const size_t n =
        libdeflate_deflate_compress(FCompressor, dados.data(), dados.size(), r.dados.data(), r.dados.size());
    if (n == 0 && !dados.empty()) // the bound leaves room; never store a wrong entry all the same
        throw std::runtime_error("Falha na compressão");
    r.dados.resize(n);
    return r;
}

TEscritorZip::TEscritorZip(const std::string& caminho) : FCaminho(caminho) {
    FArquivo = AbreArquivoC(caminho, "wb");
    if (!FArquivo)
        throw std::runtime_error("Não foi possível criar \"" + caminho + "\": " + std::strerror(errno));
    std::setvbuf(FArquivo, nullptr, _IOFBF, 1 << 20);
    // A constructor that throws never runs the destructor, so a failure here must close the output
    // file by hand.
    FCentral = AbreTemporarioAnonimo();
    if (!FCentral) {
        std::fclose(FArquivo);
        throw std::runtime_error(std::string("Não foi possível criar um arquivo temporário: ") +
                                 std::strerror(errno));
    }
}

TEscritorZip::~TEscritorZip() {
    if (FArquivo)
        std::fclose(FArquivo);
    if (FCentral)
        std::fclose(FCentral);
}

void TEscritorZip::Escreve(const void* p, size_t n) {
    // Every archive byte passes through here, so FPosicao is always the offset of the next header,
    // which EscreveCabecalho records.
    if (n && std::fwrite(p, 1, n, FArquivo) != n)
        throw std::runtime_error("Falha ao gravar \"" + FCaminho + "\": " + std::strerror(errno));
    FPosicao += n;
}

void TEscritorZip::AdicionaPasta(const std::string& nome, std::time_t modificado) {
    // A folder entry has no data, zero sizes and CRC, and the name it is given (CompactaPastaZip
    // adds a trailing '/').
    Entrada e{nome, 0, 0, 0, 0, 0, 0, 0, true};
    HoraDos(modificado, e.hora, e.data);
    AdicionaEntrada(std::move(e), {});
}

void TEscritorZip::Adiciona(const std::string& nome, const TDadosComprimidos& d, std::time_t modificado) {
    Entrada e{nome, d.crc, d.dados.size(), d.tamanho, 0, 8, 0, 0, false};
    if (d.tamanho == 0) { // nothing to inflate: store it
        e.metodo = 0;
        e.comprimido = 0;
    }
    HoraDos(modificado, e.hora, e.data);
    // A stored empty entry has no body, so the deflate output of empty input is not written.
    const std::string_view corpo = e.metodo ? std::string_view(d.dados) : std::string_view();
    AdicionaEntrada(std::move(e), corpo);
}

void TEscritorZip::AdicionaEntrada(Entrada e, std::string_view dados) {
    // The order matters: writing the header fixes the entry's offset, and the central record
    // repeats that offset.
    EscreveCabecalho(e);
    Escreve(dados.data(), dados.size());
    RegistraCentral(e);
}

// The local header of an entry whose sizes are known; sets its offset.
void TEscritorZip::EscreveCabecalho(Entrada& e) {
    // The name's length goes in a 16-bit field.
    if (e.nome.size() > 0xFFFF)
        throw std::runtime_error("Nome longo demais para o arquivo zip: " + e.nome.substr(0, 100));
    e.deslocamento = FPosicao;
    // Either size at or above the limit moves both sizes to the extra field; FForcaZip64 does the
    // same for every entry.
    const bool zip64 = FForcaZip64 || e.tamanho >= kMax32 || e.comprimido >= kMax32;
    std::string h;
    Poe32(h, 0x04034b50);
    Poe16(h, zip64 ? 45 : 20);
    Poe16(h, 0);
    Poe16(h, e.metodo);
    Poe16(h, e.hora);
    Poe16(h, e.data);
    Poe32(h, e.crc);
    Poe32(h, zip64 ? kMax32 : static_cast<uint32_t>(e.comprimido));
    Poe32(h, zip64 ? kMax32 : static_cast<uint32_t>(e.tamanho));
    Poe16(h, static_cast<uint16_t>(e.nome.size()));
    // The 20 is the extra field's length: 4 bytes of id and size plus two 8-byte values.
    Poe16(h, zip64 ? 20 : 0);
    h += e.nome;
    if (zip64) {
        Poe16(h, 0x0001);
        Poe16(h, 16);
        Poe64(h, e.tamanho);
        Poe64(h, e.comprimido);
    }
    Escreve(h.data(), h.size());
}

void TEscritorZip::RegistraCentral(const Entrada& e) {
    // Records wait in a spool file, not in memory: tens of thousands of entries add up.
    const std::string c = RegistroCentral(e);
    // FNumEntradas counts only records actually spooled, and Fecha writes that count as the number
    // of entries.
    if (std::fwrite(c.data(), 1, c.size(), FCentral) != c.size())
        throw std::runtime_error(std::string("Falha ao gravar o diretório central temporário: ") +
                                 std::strerror(errno));
    ++FNumEntradas;
}

TEntradaDiferida::TEntradaDiferida(const std::string& spool) : FSpool(spool) {
    FZ = new z_stream{};
    // Negative window bits make zlib emit raw deflate data with no header or checksum of its own;
    // the CRC is kept apart in FCrc.
    if (deflateInit2(FZ, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete FZ;
        throw std::runtime_error("Falha ao iniciar a compressão de " + spool);
    }
    // "w+b" lets the same handle be written now and read back by AdicionaDiferida.
    FArquivo = AbreArquivoC(spool, "w+b");
    if (!FArquivo) {
        // errno is saved before deflateEnd and delete, which could change it.
        const int erro = errno;
        deflateEnd(FZ);
        delete FZ;
        throw std::system_error(erro, std::generic_category(), spool);
    }
    // crc32 with a null buffer gives the starting value of the running CRC.
    FCrc = static_cast<uint32_t>(crc32(0, nullptr, 0));
}

TEntradaDiferida::~TEntradaDiferida() {
    deflateEnd(FZ);
    delete FZ;
    std::fclose(FArquivo);
}

void TEntradaDiferida::Acrescenta(std::string_view dados) {
    if (FTerminada)
        throw std::logic_error("Entrada já gravada no arquivo zip: " + FSpool);
    FPendente.append(dados);
    // Input gathers until 64 KiB, so many small appends make few deflate calls.
    if (FPendente.size() >= (1u << 16))
        Comprime(false);
}

void TEntradaDiferida::Comprime(bool fim) {
    FCrc = static_cast<uint32_t>(
        crc32(FCrc, reinterpret_cast<const Bytef*>(FPendente.data()), static_cast<uInt>(FPendente.size())));
    FTamanho += FPendente.size();
    FZ->next_in = reinterpret_cast<Bytef*>(FPendente.data());
    FZ->avail_in = static_cast<uInt>(FPendente.size());
    char saida[1 << 16];
    // Deflate is called until it leaves room in saida. With Z_NO_FLUSH that means all pending
    // input was taken; with Z_FINISH it means the stream is complete.
    do {
        FZ->next_out = reinterpret_cast<Bytef*>(saida);
        FZ->avail_out = sizeof saida;
        if (deflate(FZ, fim ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR)
            throw std::runtime_error("Falha ao comprimir " + FSpool);
        Grava(saida, sizeof saida - FZ->avail_out);
    } while (FZ->avail_out == 0);
    FPendente.clear();
}

void TEntradaDiferida::Grava(const char* p, size_t n) {
    if (n && std::fwrite(p, 1, n, FArquivo) != n)
        throw std::system_error(errno, std::generic_category(), FSpool);
    // FComprimido sums the spooled bytes, and AdicionaDiferida checks its copy against this total.
    FComprimido += n;
}

void TEscritorZip::AdicionaDiferida(const std::string& nome, TEntradaDiferida& d, std::time_t modificado) {
    if (!d.FTerminada) {
        d.Comprime(true);
        d.FTerminada = true;
        // The flush surfaces a failed write of the last buffered bytes before any of the entry
        // reaches the archive.
        if (std::fflush(d.FArquivo) != 0)
            throw std::system_error(errno, std::generic_category(), d.FSpool);
    }
    // The sizes are final at this point, so the local header is written with real values before
    // the data.
    Entrada e{nome, d.FCrc, d.FComprimido, d.FTamanho, 0, 8, 0, 0, false};
    HoraDos(modificado, e.hora, e.data);
    EscreveCabecalho(e);
    std::rewind(d.FArquivo);
    std::string bloco(1 << 16, '\0');
    uint64_t copiados = 0;
    for (size_t n; (n = std::fread(bloco.data(), 1, bloco.size(), d.FArquivo)) > 0; copiados += n)
        Escreve(bloco.data(), n);
    // A short reread would leave a header promising more bytes than actually follow it.
    if (std::ferror(d.FArquivo) || copiados != d.FComprimido)
        throw std::runtime_error("Não foi possível reler o arquivo temporário " + d.FSpool);
    RegistraCentral(e);
}

// The entry's central directory record.
std::string TEscritorZip::RegistroCentral(const Entrada& e) const {
    std::string c;
    // Sizes and offset switch to 64 bits independently. The extra field holds only those that
    // overflow, in the order size, compressed size, offset.
    const bool tam64 = FForcaZip64 || e.tamanho >= kMax32 || e.comprimido >= kMax32;
    const bool desl64 = FForcaZip64 || e.deslocamento >= kMax32;
    std::string extra;
    if (tam64) {
        Poe64(extra, e.tamanho);
        Poe64(extra, e.comprimido);
    }
    if (desl64)
        Poe64(extra, e.deslocamento);
    const bool zip64 = !extra.empty();
    Poe32(c, 0x02014b50);
    Poe16(c, (3 << 8) | (zip64 ? 45 : 20)); // made on Unix
    Poe16(c, zip64 ? 45 : 20);
    Poe16(c, 0);
    Poe16(c, e.metodo);
    Poe16(c, e.hora);
    Poe16(c, e.data);
    Poe32(c, e.crc);
    Poe32(c, tam64 ? kMax32 : static_cast<uint32_t>(e.comprimido));
    Poe32(c, tam64 ? kMax32 : static_cast<uint32_t>(e.tamanho));
    Poe16(c, static_cast<uint16_t>(e.nome.size()));
    // The extra length counts the 4 bytes of its own id and size fields.
    Poe16(c, static_cast<uint16_t>(zip64 ? extra.size() + 4 : 0));
    Poe16(c, 0);
    Poe16(c, 0);
    Poe16(c, 0);
    // Unix mode in the high half; the MS-DOS directory bit for folders.
    Poe32(c, e.pasta ? ((040755u << 16) | 0x10) : (0100644u << 16));
    Poe32(c, desl64 ? kMax32 : static_cast<uint32_t>(e.deslocamento));
    c += e.nome;
    if (zip64) {
        Poe16(c, 0x0001);
        Poe16(c, static_cast<uint16_t>(extra.size()));
        c += extra;
    }
    return c;
}

void TEscritorZip::Fecha() {
    // The data ends here, so the central directory starts at this offset.
    const uint64_t inicioCentral = FPosicao;
    // The central directory was spooled entry by entry; copy it behind the data.
    std::rewind(FCentral);
    std::string bloco(1 << 16, '\0');
    for (size_t n; (n = std::fread(bloco.data(), 1, bloco.size(), FCentral)) > 0;)
        Escreve(bloco.data(), n);
    if (std::ferror(FCentral))
        throw std::runtime_error("Falha ao ler o diretório central temporário");
    const uint64_t tamanhoCentral = FPosicao - inicioCentral;
    const uint64_t n = FNumEntradas;
    std::string f;
    // A count, size or offset too big for the classic end record adds the 64-bit record and its
    // locator first, and the classic fields are then clamped. With 70000 entries the classic
    // counts say 65535, and the real count is in the 64-bit record.
    if (FForcaZip64 || n >= 0xFFFF || inicioCentral >= kMax32 || tamanhoCentral >= kMax32) {
        // The locator written below points back to this offset.
        const uint64_t inicioFim64 = FPosicao;
        Poe32(f, 0x06064b50);
        Poe64(f, 44);
        Poe16(f, (3 << 8) | 45);
        Poe16(f, 45);
        Poe32(f, 0);
        Poe32(f, 0);
        Poe64(f, n);
        Poe64(f, n);
        Poe64(f, tamanhoCentral);
        Poe64(f, inicioCentral);
        Poe32(f, 0x07064b50);
        Poe32(f, 0);
        Poe64(f, inicioFim64);
        Poe32(f, 1);
    }
    Poe32(f, 0x06054b50);
    Poe16(f, 0);
    Poe16(f, 0);
    Poe16(f, static_cast<uint16_t>(std::min<uint64_t>(n, 0xFFFF)));
    Poe16(f, static_cast<uint16_t>(std::min<uint64_t>(n, 0xFFFF)));
    Poe32(f, static_cast<uint32_t>(std::min<uint64_t>(tamanhoCentral, kMax32)));
    Poe32(f, static_cast<uint32_t>(std::min<uint64_t>(inicioCentral, kMax32)));
    Poe16(f, 0);
    Escreve(f.data(), f.size());
    // FArquivo is cleared before closing, so the destructor never closes it again even when fclose
    // fails. fclose reports errors flushing the buffered tail.
    std::FILE* arq = FArquivo;
    FArquivo = nullptr;
    if (std::fclose(arq) != 0)
        throw std::runtime_error("Falha ao gravar \"" + FCaminho + "\": " + std::strerror(errno));
}

namespace {

// Entries a worker takes at once, at least (fewer only at the end or when room runs out), and the bytes
// that end a batch early: the compressed batch waits whole before it is appended.
constexpr size_t kLote = 16;
constexpr size_t kBytesLote = 1u << 20;

} // namespace

TCompactadorParalelo::TCompactadorParalelo(TEscritorZip& escritor, size_t limiteBytes, unsigned trabalhadores)
    : FEscritor(escritor), FLimite(limiteBytes) {
    // Zero asks for one worker per hardware thread; hardware_concurrency may itself return 0,
    // hence the max.
    if (trabalhadores == 0)
        trabalhadores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < trabalhadores; ++i)
        FThreads.emplace_back([this] { Trabalha(); });
}

TCompactadorParalelo::~TCompactadorParalelo() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFim = true;
        // Queued items are dropped unwritten. Destroying the object without Termina abandons them,
        // while Termina lets the workers drain the queue first.
        FFila.clear();
    }
    FTemItem.notify_all();
    for (auto& t : FThreads)
        if (t.joinable())
            t.join();
}

void TCompactadorParalelo::VerificaFalha() {
    if (FFalha)
        std::rethrow_exception(FFalha);
}

bool TCompactadorParalelo::HaLote() const {
    // A batch is ready when ending, when 16 items wait, or when any item waits and queued bytes
    // reach half the limit.
    return FFim || FFila.size() >= kLote || (!FFila.empty() && FPendentes >= FLimite / 2);
}

void TCompactadorParalelo::Envia(std::string nome, std::string dados, std::time_t modificado,
                                 std::function<void(std::string&)> inspecao) {
    std::unique_lock<std::mutex> lock(FMutex);
    // A producer over the limit sleeps until workers bring pending bytes below half, or until one
    // fails: with a 64 MiB limit it resumes below 32 MiB.
    if (FPendentes >= FLimite && !FFalha) {
        FProdutorEsperando = true;
        FTemEspaco.wait(lock, [this] { return FPendentes < FLimite / 2 || FFalha; });
        FProdutorEsperando = false;
    }
    VerificaFalha();
    // The +1 makes each item count at least one byte against the limit, even an empty file.
    FPendentes += dados.size() + 1;
    FFila.push_back({std::move(nome), std::move(dados), modificado, std::move(inspecao)});
    // A sleeping worker is woken only when a batch is there for it.
    const bool acorda = FOciosos > 0 && HaLote();
    lock.unlock();
    if (acorda)
        FTemItem.notify_one();
}

void TCompactadorParalelo::Termina() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFim = true;
    }
    FTemItem.notify_all();
    for (auto& t : FThreads)
        if (t.joinable())
            t.join();
    // The first worker failure is raised here, only after every thread has stopped.
    VerificaFalha();
}

void TCompactadorParalelo::Trabalha() {
    try {
        TCompressor compressor;
        std::vector<Item> lote;
        std::vector<TDadosComprimidos> comprimidos;
        for (;;) {
            size_t bytes = 0;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                ++FOciosos;
                // FOciosos lets Envia skip notifying when no worker sleeps.
                FTemItem.wait(lock, [this] { return HaLote(); });
                --FOciosos;
                // HaLote holds with an empty queue only after FFim, so an empty queue here ends
                // the worker.
                if (FFila.empty())
                    return;
                // A share of what waits, so the other workers get theirs.
                const size_t parte = std::max(kLote, FFila.size() / FThreads.size());
                // With 200 items queued and 4 workers, a batch takes up to 50. It stops early once
                // 1 MiB is taken, and the item that crosses 1 MiB still joins.
                for (size_t i = 0; i < parte && !FFila.empty() && bytes < kBytesLote; ++i) {
                    bytes += FFila.front().dados.size() + 1;
                    lote.push_back(std::move(FFila.front()));
                    FFila.pop_front();
                }
                // Another sleeper is woken when enough remains for a batch of its own.
                if (FOciosos > 0 && HaLote() && !FFila.empty())
                    FTemItem.notify_one();
            }
            // Compression runs without the lock. The inspection runs after compressing, so changes
            // it makes to the data do not reach the archive.
            for (auto& item : lote) {
                comprimidos.push_back(compressor.Comprime(item.dados));
                if (item.inspecao)
                    item.inspecao(item.dados);
            }
            {
                // Entries may go in any order; only the appending is one at a time.
                std::lock_guard<std::mutex> escrita(FMutexEscrita);
                for (size_t i = 0; i < lote.size(); ++i)
                    FEscritor.Adiciona(lote[i].nome, comprimidos[i], lote[i].modificado);
            }
            lote.clear();
            comprimidos.clear();
            bool avisa;
            {
                std::lock_guard<std::mutex> lock(FMutex);
                // Bytes are released only after the batch is in the archive, so FLimite bounds
                // what the queue and the batches hold together.
                FPendentes -= bytes;
                avisa = FProdutorEsperando && FPendentes < FLimite / 2;
            }
            if (avisa)
                FTemEspaco.notify_one();
        }
    } catch (...) {
        // Only the first error is kept. Clearing the queue stops further compression, and the
        // notify wakes a waiting producer so it sees FFalha.
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FFalha)
            FFalha = std::current_exception();
        FFila.clear();
        FTemEspaco.notify_all();
    }
}

namespace {

// The time of the last change, in seconds; now when it cannot be read.
std::time_t Modificado(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec)
        return std::time(nullptr);
    // The file_clock time is converted to system time and cut to whole seconds for the MS-DOS
    // fields.
    const auto s = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(t));
    return std::chrono::system_clock::to_time_t(s);
}

} // namespace

void CompactaPastaZip(const std::string& pasta, const std::string& arquivo) {
    const fs::path raiz = Caminho(pasta);
    // The target and its temporary are compared by normalized absolute path, so packing a folder
    // into a file inside it leaves both out.
    const fs::path alvo = fs::absolute(Caminho(arquivo)).lexically_normal();
    const std::string temporario = arquivo + ".parcial";
    std::vector<fs::path> itens;
    for (auto it = fs::recursive_directory_iterator(raiz); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path p = it->path();
        const fs::path abs = fs::absolute(p).lexically_normal();
        if (abs == alvo || abs == fs::absolute(Caminho(temporario)).lexically_normal())
            continue;
        // Never follow links out of the folder (on Windows the library sees a junction as a folder).
        if (it->is_symlink() || (it->is_directory() && !EhPastaSemLink(TextoCaminho(p)))) {
            // A skipped directory is also not descended into.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory() || it->is_regular_file())
            itens.push_back(p);
    }
    // Sorting makes the entry order independent of listing order and puts each folder before its
    // contents.
    std::sort(itens.begin(), itens.end());
    try {
        // The archive is written to the ".parcial" file, and the target changes only through
        // SubstituiAtomico after Fecha succeeds.
        TEscritorZip zip(temporario);
        TCompressor compressor;
        for (const auto& p : itens) {
            const std::string nome = TextoCaminho(p.lexically_relative(raiz));
            const std::time_t t = Modificado(p);
            if (fs::is_directory(p)) {
                zip.AdicionaPasta(nome + "/", t);
                continue;
            }
            std::ifstream in(p, std::ios::binary);
            if (!in)
                throw std::runtime_error("Não foi possível ler \"" + TextoCaminho(p) + "\"");
            // Each file is read whole into memory, and one TCompressor serves all files in turn.
            const std::string dados((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            zip.Adiciona(nome, compressor.Comprime(dados), t);
        }
        zip.Fecha();
        SubstituiAtomico(temporario, arquivo);
    } catch (...) {
        // Any failure removes the partial file, ignoring errors in doing so, and rethrows.
        std::error_code ec;
        fs::remove(Caminho(temporario), ec);
        throw;
    }
}

} // namespace trondel
