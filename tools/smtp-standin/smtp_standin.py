#!/usr/bin/python3
"""Stand-in mail server for the tests of the accountant's e-mail.

  smtp_standin.py --modo starttls|tls --cert SERVIDOR.pem --chave SERVIDOR.key
                  --usuario LOGIN --senha SENHA --saida PASTA

Listens on a free port of 127.0.0.1 and prints "porta=N" once it accepts connections. starttls: plain
connection that must turn to TLS (STARTTLS) before anything but EHLO/HELO/NOOP/QUIT; tls: TLS from the
first byte. AUTH PLAIN and LOGIN are offered only over TLS and must match --usuario/--senha; mail is
refused without them. Each message N (from 1) is kept as PASTA/N.eml (the bytes received), PASTA/N.anexo
(the first attachment, decoded) and PASTA/N.json, written last, with the envelope (mail_from, rcpt_tos),
the decoded subject, to and from, the headers' names, the text body and the attachment's filename and
content type. Stops on SIGTERM or SIGINT.
"""

import argparse
import asyncio
import email
import email.policy
import json
import os
import signal
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def grava(caminho, dados):
    # under a temporary name first: a reader never sees half a file
    provisorio = caminho + ".tmp"
    with open(provisorio, "wb") as f:
        f.write(dados)
    os.replace(provisorio, caminho)


class Guarda:
    def __init__(self, pasta):
        self.pasta = pasta
        self.n = 0

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        base = os.path.join(self.pasta, str(self.n))
        bytes_ = envelope.original_content or envelope.content
        grava(base + ".eml", bytes_)
        msg = email.message_from_bytes(bytes_, policy=email.policy.default)
        texto = msg.get_body(preferencelist=("plain",))
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "subject": str(msg.get("subject", "")),
            "to": str(msg.get("to", "")),
            "from": str(msg.get("from", "")),
            "cabecalhos": list(msg.keys()),
            "body": texto.get_content() if texto is not None else None,
            "filename": None,
            "anexo_tipo": None,
        }
        for parte in msg.iter_attachments():
            info["filename"] = parte.get_filename()
            info["anexo_tipo"] = parte.get_content_type()
            grava(base + ".anexo", parte.get_payload(decode=True))
            break
        grava(base + ".json", json.dumps(info, ensure_ascii=False, indent=1).encode("utf-8"))
        return "250 OK"


def autenticador(usuario, senha):
    def confere(server, session, envelope, mecanismo, dados):
        ok = isinstance(dados, LoginPassword) and dados.login == usuario and dados.password == senha
        return AuthResult(success=ok, handled=False)

    return confere


async def principal(args):
    contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    contexto.load_cert_chain(args.cert, args.chave)
    os.makedirs(args.saida, exist_ok=True)
    guarda = Guarda(args.saida)
    # the bytes given on the command line, whatever the locale
    confere = autenticador(os.fsencode(args.usuario), os.fsencode(args.senha))
    loop = asyncio.get_running_loop()
    implicito = args.modo == "tls"

    def sessao():
        comum = dict(
            loop=loop,
            hostname="smtp-standin.test",
            authenticator=confere,
            auth_required=True,
            data_size_limit=64 << 20,
        )
        if implicito:
            # the whole connection is TLS already; aiosmtpd only knows about TLS it started itself
            return SMTP(guarda, auth_require_tls=False, **comum)
        return SMTP(guarda, tls_context=contexto, require_starttls=True, auth_require_tls=True, **comum)

    servidor = await loop.create_server(sessao, "127.0.0.1", 0, ssl=contexto if implicito else None)
    parar = asyncio.Event()
    for s in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(s, parar.set)
    print("porta=%d" % servidor.sockets[0].getsockname()[1], flush=True)
    await parar.wait()
    servidor.close()
    await servidor.wait_closed()


def main():
    p = argparse.ArgumentParser(description="Stand-in mail server for tests.")
    p.add_argument("--modo", choices=("starttls", "tls"), required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--chave", required=True)
    p.add_argument("--usuario", required=True)
    p.add_argument("--senha", required=True)
    p.add_argument("--saida", required=True)
    asyncio.run(principal(p.parse_args()))


if __name__ == "__main__":
    main()
