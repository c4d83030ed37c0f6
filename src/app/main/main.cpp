/*
 * Entry point; ExecutaPrograma runs everything and its result is the exit code.
 */
#include "app/Programa.h"

int main(int argc, char** argv) {
    return trondel::ExecutaPrograma(argc, argv);
}
