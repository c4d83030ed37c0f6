-- Fiscal configuration of each branch: NFC-e, NF-e, older fiscal settings, digital certificate,
-- and the tax-authority web-service identifiers per state.

CREATE TABLE filial_config_nfce (
  filial_id INT NOT NULL,
  uf_perm_danfe_por_msg_eletr CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  uf_perm_danfe_sem_det_venda CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  opcoes_impressao_danfe INT NULL DEFAULT 1,
  visualizar_danfe CHAR(1) COLLATE latin1_bin NULL DEFAULT 'S',
  permite_emis_nfce_conjugada CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  valor_maximo_nfce_sem_id_cons DECIMAL(18,4) NULL DEFAULT 10000,
  valor_maximo_nfce DECIMAL(18,4) NULL DEFAULT 200000,
  uf_exige_env_forma_pagamento CHAR(1) COLLATE latin1_bin NULL DEFAULT 'S',
  ident_ambiente INT NULL DEFAULT 2,
  ident_csc INT NULL DEFAULT 0,
  csc VARCHAR(100) NULL,
  ident_csc_homolog INT NULL DEFAULT 0,
  csc_homolog VARCHAR(100) NULL,
  senha_contingencia VARCHAR(255) NULL,
  validacao_venda_balcao CHAR(1) NULL,
  quantidade_dias_notificacao INT NULL DEFAULT 0,
  caminho_copia_seguranca VARCHAR(255) NULL,
  frase_seguranca VARCHAR(255) NULL,
  conting_por_tempo_limite CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  segundos_limite_conting INT NULL DEFAULT 0,
  restaurar_online_automatic CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  minutos_restaurar_online INT NULL DEFAULT 0,
  reimpressao_vinculado CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  uf_aceita_csosn400 CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  uf_aceita_csosn900 CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  imp_desconto_nfce CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE filial_config_nfe (
  filial_id INT NOT NULL,
  ambiente_nfe INT NULL DEFAULT 2,
  num_nota_homolog INT NULL DEFAULT 0,
  versao_nfe VARCHAR(5) NULL,
  tipo_danfe INT NULL DEFAULT 1,
  aguardar_ret_nfe CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  imprimir_pmc_danfe CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  contingencia_scan CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  contingencia_svc CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  tempo_aguardar_ret_nfe INT NULL DEFAULT 0,
  frase_nfe VARCHAR(255) NULL,
  habilitar_manif_dest CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  tipo_nome_filial INT NULL DEFAULT 0,
  qtd_dias_aviso_venc_certif INT NULL DEFAULT 30,
  enviar_nfe_modo_sincrono CHAR(1) COLLATE latin1_bin NULL DEFAULT 'S',
  imp_danfe_alfabetica CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  ident_contador CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  enviar_cest CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  bloq_vnd_cnpj_rem_dest_igual CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- Older per-branch fiscal settings (still read for the NFC-e limits and the NF-e fallback).
CREATE TABLE filial_config_fiscais (
  filial_id INT NOT NULL,
  num_nota_homolog INT NULL DEFAULT 0,
  habilitar_manif_dest CHAR(1) COLLATE latin1_bin NULL,
  nfe_nome_filial INT NULL,
  val_max_nfce_cons_identif DECIMAL(18,4) NULL,
  val_max_cons_nfce_nao_identif DECIMAL(18,4) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- The branch's A1 certificate: the PFX in Base64 and its password, stored enciphered.
CREATE TABLE filial_cert (
  filial_id INT NOT NULL,
  cert_base64 LONGTEXT NULL,
  cert_pw VARCHAR(255) NULL,
  cert_validade DATETIME NULL,
  cert_nome_arquivo VARCHAR(255) NULL,
  cert_cadastro DATETIME NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE nfe_util_uf_ws (
  uf CHAR(2) NOT NULL,
  ws_emissao_nfe VARCHAR(60) NULL,
  ws_emissao_nfce VARCHAR(60) NULL,
  ws_contingencia_scan VARCHAR(60) NULL,
  ws_contingencia_svc VARCHAR(60) NULL,
  ws_emissao_manif_dest VARCHAR(60) NULL,
  ws_emissao_cce VARCHAR(60) NULL,
  ws_inutilizacao_numero_nfe VARCHAR(60) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (uf)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;
