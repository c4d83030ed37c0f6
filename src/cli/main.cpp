#include <iostream>

#include "cli/LinhaComando.h"

int main(int argc, char** argv) {
    return trondel::ExecutaLinhaComando(argc, argv, std::cout, std::cerr);
}
