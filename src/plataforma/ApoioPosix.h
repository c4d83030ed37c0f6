#pragma once

// For the Linux part of this room only.

#include <cerrno>
#include <string>
#include <system_error>

#include <sys/file.h>

namespace trondel::plataformadetail {

[[noreturn]] inline void Falha(const std::string& onde, int erro = errno) {
    throw std::system_error(erro, std::generic_category(), onde);
}

// flock, again when a signal cuts it short.
inline int Flock(int fd, int modo) {
    int r;
    while ((r = ::flock(fd, modo)) != 0 && errno == EINTR)
        ;
    return r;
}

// The folder part of a path, with its '/' ("./" when there is none).
inline std::string PastaDe(const std::string& caminho) {
    const auto barra = caminho.find_last_of('/');
    return barra == std::string::npos ? std::string("./") : caminho.substr(0, barra + 1);
}

} // namespace trondel::plataformadetail
