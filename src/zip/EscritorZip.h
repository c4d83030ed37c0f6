#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

struct libdeflate_compressor;
struct z_stream_s;

// The archive's format, as this writer makes it (PKWARE's APPNOTE):
// - entries: local header, then the raw-deflated bytes (method 8) or none for a folder (method 0, name
//   ending in '/'); sizes and CRC-32 known before the header, so no data descriptors and general flags 0;
// - names stored as given, '/'-separated; every name this program writes is ASCII;
// - times as MS-DOS local date and time (from 1980);
// - "made by" Unix (3), with the Unix mode in the external attributes and the MS-DOS folder bit;
// - ZIP64 (version 4.5: the extra field 0x0001, the ZIP64 end record and locator) only for an entry,
//   an offset or a count past the 32-bit or 16-bit fields, or when forced for testing readers;
// - the central directory spooled to a file while entries are written, appended at the close.

namespace trondel {

// A file's bytes deflated (raw deflate) with their CRC-32, ready for the archive.
struct TDadosComprimidos {
    uint32_t crc = 0;
    uint64_t tamanho = 0; // uncompressed
    std::string dados;    // deflated
};

// One reusable deflate state (libdeflate, which compresses a whole buffer at once: every entry is one);
// not shared between threads.
class TCompressor {
public:
    TCompressor();
    ~TCompressor();
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;
    TDadosComprimidos Comprime(std::string_view dados);

private:
    ::libdeflate_compressor* FCompressor;
};

// An entry built piece by piece while other entries are being written: its bytes are deflated (zlib,
// fastest level) into a spool file as they come, with their CRC-32, so neither the bytes nor the work
// of compressing them wait for the entry's turn in the archive. Not thread-safe: callers serialise.
class TEntradaDiferida {
public:
    explicit TEntradaDiferida(const std::string& spool); // creates the spool file; throws std::system_error
    ~TEntradaDiferida();
    TEntradaDiferida(const TEntradaDiferida&) = delete;
    TEntradaDiferida& operator=(const TEntradaDiferida&) = delete;
    void Acrescenta(std::string_view dados);

private:
    friend class TEscritorZip;
    void Comprime(bool fim);
    void Grava(const char* p, size_t n);

    std::string FSpool;
    std::FILE* FArquivo = nullptr;
    ::z_stream_s* FZ = nullptr;
    std::string FPendente; // bytes not yet deflated: deflating in large pieces costs less
    uint32_t FCrc = 0;
    uint64_t FTamanho = 0, FComprimido = 0;
    bool FTerminada = false;
};

// Writes a standard ZIP archive entry by entry from data compressed beforehand, so compression can
// run elsewhere. ZIP64 records are written when sizes, offsets or the entry count need them.
// Names are stored as given ('/'-separated, relative).
class TEscritorZip {
public:
    explicit TEscritorZip(const std::string& caminho); // creates the file; throws std::runtime_error
    ~TEscritorZip();
    TEscritorZip(const TEscritorZip&) = delete;
    TEscritorZip& operator=(const TEscritorZip&) = delete;

    void AdicionaPasta(const std::string& nome, std::time_t modificado); // nome ends with '/'
    void Adiciona(const std::string& nome, const TDadosComprimidos& dados, std::time_t modificado);
    // The deferred entry, finished and copied from its spool file; nothing may be added to it after.
    void AdicionaDiferida(const std::string& nome, TEntradaDiferida& entrada, std::time_t modificado);
    void Fecha(); // central directory and end records; the file is complete only after this
    uint64_t Entradas() const { return FNumEntradas; }
    // Writes every entry with ZIP64 records (for testing readers on small archives).
    void ForcaZip64(bool sim) { FForcaZip64 = sim; }

private:
    struct Entrada {
        std::string nome;
        uint32_t crc;
        uint64_t comprimido, tamanho, deslocamento;
        uint16_t metodo, hora, data;
        bool pasta;
    };
    void Escreve(const void* p, size_t n);
    void AdicionaEntrada(Entrada e, std::string_view dados);
    void EscreveCabecalho(Entrada& e);
    void RegistraCentral(const Entrada& e);
    std::string RegistroCentral(const Entrada& e) const;

    std::string FCaminho;
    std::FILE* FArquivo = nullptr;
    uint64_t FPosicao = 0;
    std::FILE* FCentral = nullptr; // central directory records, spooled
    uint64_t FNumEntradas = 0;
    bool FForcaZip64 = false;
};

// Compresses and appends entries on worker threads (one per core by default) while the caller goes on
// producing them. Envia blocks while more than the given number of bytes wait, so memory stays bounded.
// Workers take several entries at a time and are woken only when there is work for them, not per entry.
class TCompactadorParalelo {
public:
    TCompactadorParalelo(TEscritorZip& escritor, size_t limiteBytes = 8u << 20, unsigned trabalhadores = 0);
    ~TCompactadorParalelo(); // stops the workers; pending entries are dropped
    // inspecao, when given, runs on the worker after the entry is compressed, with the entry's bytes,
    // which it may change (they are not used again).
    void Envia(std::string nome, std::string dados, std::time_t modificado,
               std::function<void(std::string&)> inspecao = {});
    void Termina(); // waits for every entry and stops the workers; rethrows a worker failure

private:
    struct Item {
        std::string nome, dados;
        std::time_t modificado;
        std::function<void(std::string&)> inspecao;
    };
    void Trabalha();
    void VerificaFalha();
    bool HaLote() const; // under FMutex: a worker has something to take

    TEscritorZip& FEscritor;
    size_t FLimite;
    size_t FPendentes = 0;
    std::deque<Item> FFila;
    std::mutex FMutex;
    std::mutex FMutexEscrita;
    std::condition_variable FTemItem, FTemEspaco;
    unsigned FOciosos = 0;           // workers waiting for items
    bool FProdutorEsperando = false; // Envia waiting for room
    bool FFim = false;
    std::exception_ptr FFalha;
    std::vector<std::thread> FThreads;
};

// Builds the archive from every file and folder under pasta (not the archive itself), paths
// relative to pasta; written under a temporary name and renamed into place when complete.
void CompactaPastaZip(const std::string& pasta, const std::string& arquivo);

} // namespace trondel
