/*
 * Tests DecifrarTexto, which turns a string of hex pairs back into text with a key, against Cifrar
 * from CifraTeste.h, which produces that format. The cases cover hand-worked pairs, round trips
 * over several texts and seeds, and malformed input that must throw EConvertError without echoing
 * itself. They also cover a key read from sistema_vek.ini through SettingsFolder, and
 * GetReferenciaCertificado, which joins a certificate's Base64 text with its deciphered password.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../settings/SettingsFolder.h"
#include "CifraTeste.h"
#include "fiscal/CifraTexto.h"
#include "fiscal/FilialCert.h"
#include "framework/DateTime.h"

namespace trondel::test {
namespace {

// The key has six characters, so longer texts make the key position wrap.
const std::string kChave = "Tr0nD3";

TEST(DecifrarTexto, HandWorkedPairsWrapModulo255) {
    // seed 0x10, 'a': (0x10 + 0x61) xor 'T' = 0x71 ^ 0x54 = 0x25
    EXPECT_EQ(DecifrarTexto("1025", kChave), "a");
    // seed 0xF0, ' ': (0xF0 + 0x20) mod 255 = 0x11, xor 'T' = 0x45; a cipher over 256 reads '!'
    EXPECT_EQ(DecifrarTexto("F045", kChave), " ");
    // Hex digits are accepted in either letter case.
    EXPECT_EQ(DecifrarTexto("f045", kChave), " ");
}

TEST(DecifrarTexto, RoundTripsTheBackOfficeCipher) {
    const std::vector<std::string> textos = {
        "a",
        "senha123",
        "Tr0nD3",                                   // exactly the key's length
        "uma senha mais longa que a chave!",        // the key position wraps several times
        "\xE7\xE3o \xC9 \xD1\xFF acentua\xE7\xE3o", // latin1 bytes, 0xFF included
        std::string(1, '\x01'),
    };
    // Every text is tried under seeds that include 0, 0xFE and 0xFF, so the running sums often
    // cross the modulo-255 wrap.
    for (const std::string& texto : textos)
        for (int semente : {0, 1, 0x7F, 0xAB, 0xFE, 0xFF}) {
            const std::string cifrado = Cifrar(texto, kChave, semente);
            EXPECT_EQ(DecifrarTexto(cifrado, kChave), texto) << cifrado;
        }
    // A key of one character uses it for every position.
    EXPECT_EQ(DecifrarTexto(Cifrar("abcabc", "k", 9), "k"), "abcabc");
}

TEST(DecifrarTexto, NotHexPairsIsAConversionErrorThatHidesTheText) {
    // The inputs are a lone seed pair with no text, an empty string, bad digits in either pair, an
    // odd digit count, a space and a "0x" prefix.
    for (const std::string texto : {"A1", "", "zz25", "10zz", "1025F", "10 25", "0x25"}) {
        try {
            DecifrarTexto(texto, kChave);
            ADD_FAILURE() << "no error for \"" << texto << "\"";
        } catch (const EConvertError& e) {
            // Only inputs longer than two characters are searched for in the message.
            if (texto.size() > 2) {
                EXPECT_EQ(std::string(e.what()).find(texto), std::string::npos) << e.what();
            }
        }
    }
}

TEST(DecifrarTexto, KeyComesFromSistemaVekIni) {
    SettingsFolder pasta;
    // The one-argument DecifrarTexto reads its key from setting chave in section [cifra].
    pasta.Write("sistema_vek.ini", "[FilialMatriz]\r\nCodLogica=2\r\n[cifra]\r\nchave=" + kChave + "\r\n");
    EXPECT_EQ(TConfigSistemaVEK::ChaveCifra(), kChave);
    EXPECT_EQ(DecifrarTexto(Cifrar("segredo", kChave, 77)), "segredo");
}

TEST(DecifrarTexto, MissingKeyNamesTheSettingAndNothingSecret) {
    SettingsFolder pasta;
    const std::string cifrado = Cifrar("segredo", kChave, 77);
    // One file has no [cifra] section and the other has an empty chave. Both must fail the same
    // way.
    for (const char* ini : {"[FilialMatriz]\r\nCodLogica=2\r\n", "[cifra]\r\nchave=\r\n"}) {
        pasta.Write("sistema_vek.ini", std::string(ini));
        try {
            DecifrarTexto(cifrado);
            ADD_FAILURE() << "no error without a key";
        } catch (const std::exception& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("[cifra] chave em sistema_vek.ini"), std::string::npos) << msg;
            // The message must name where the key belongs, yet never contain the enciphered text.
            EXPECT_EQ(msg.find(cifrado), std::string::npos) << msg;
        }
    }
}

TEST(GetReferenciaCertificado, Base64AndDecipheredPasswordUntrimmed) {
    SettingsFolder pasta;
    pasta.Write("sistema_vek.ini", "[cifra]\r\nchave=" + kChave + "\r\n");
    auto cert = std::make_shared<TFilialCert>();
    cert->SetCertBase64("MIIK+/==\r\n");
    cert->SetCertPw(Cifrar(" pfx pw ", kChave, 3));
    // The reference is "CERTIFICADO|", then the Base64 exactly as stored with its CR LF, then a
    // bar, then the password with its spaces kept.
    EXPECT_EQ(GetReferenciaCertificado(cert), "CERTIFICADO|MIIK+/==\r\n| pfx pw ");
}

} // namespace
} // namespace trondel::test
