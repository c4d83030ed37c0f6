-- Records that follow a document's cancellation: the document-storage add-on's row, the fiscal-audit
-- copy and its mirror, and the daily payment totals (per branch and per fiscal printer) with mirrors.
-- Signed rows carry md5sign. A daily total is unique per (branch, day, means of payment, kind), so a
-- second insert of the same total is refused with "Duplicate entry". Mirrors are keyed by (branch, id).

CREATE TABLE volmera_doc_fiscal (
  filial_id INT NOT NULL,
  nota_fiscal_id INT NOT NULL,
  situacao_assinatura TINYINT NOT NULL DEFAULT 0,
  situacao_envio TINYINT NOT NULL DEFAULT 0,
  situacao_manifestacao TINYINT NOT NULL DEFAULT -1,
  tipo_chamada TINYINT NOT NULL DEFAULT 0,
  ws_codigo_retorno VARCHAR(10) NULL DEFAULT '',
  ws_msg_retorno VARCHAR(255) NULL DEFAULT '',
  dt_envio DATETIME NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id, nota_fiscal_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- Defaults keep the signed columns non-null, so the server-side signature of a partly filled row
-- is still a digest.
CREATE TABLE paf_nota_fiscal (
  filial_id INT NOT NULL,
  nota_fiscal_id INT NOT NULL,
  cnpj_emitente VARCHAR(18) NULL DEFAULT '',
  data_emissao DATE NULL,
  subtotal_doc DECIMAL(18,4) NULL DEFAULT 0,
  desconto DECIMAL(18,4) NULL DEFAULT 0,
  ind_tipo_desconto CHAR(1) NULL DEFAULT 'V',
  acrescimo DECIMAL(18,4) NULL DEFAULT 0,
  ind_tipo_acrescimo CHAR(1) NULL DEFAULT 'V',
  total_liquido DECIMAL(18,4) NULL DEFAULT 0,
  ind_cancelamento CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  valor_canc_acresc DECIMAL(18,4) NULL DEFAULT 0,
  ordem_desc_acres CHAR(1) NULL DEFAULT 'D',
  nome_adquirente VARCHAR(100) NULL DEFAULT '',
  cnpj_adquirente VARCHAR(18) NULL DEFAULT '',
  num_nota INT NULL DEFAULT 0,
  serie VARCHAR(3) NULL DEFAULT '',
  chave VARCHAR(50) NULL DEFAULT '',
  tipo_documento INT NULL DEFAULT 0,
  conferida CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  md5sign VARCHAR(32) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  dtcadastro DATETIME NULL,
  cad_usuario_id INT NULL,
  dtalteracao DATETIME NULL,
  alt_usuario_id INT NULL,
  PRIMARY KEY (filial_id, nota_fiscal_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE esp_paf_nota_fiscal (
  filial_id INT NOT NULL,
  nota_fiscal_id INT NOT NULL,
  data_emissao DATE NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  md5sign VARCHAR(32) NULL,
  conferida CHAR(1) COLLATE latin1_bin NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id, nota_fiscal_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- meio_pagamento holds the description of the means of payment (tipospgto_nfe.descricao).
CREATE TABLE total_diario_pagamento (
  total_diario_pagamento_id INT NOT NULL AUTO_INCREMENT,
  filial_id INT NOT NULL,
  data_mov DATE NOT NULL,
  meio_pagamento VARCHAR(60) NOT NULL,
  tipo_documento TINYINT UNSIGNED NOT NULL,
  valor_total DECIMAL(18,4) NOT NULL DEFAULT 0,
  md5sign VARCHAR(32) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  dtcadastro DATETIME NULL,
  cad_usuario_id INT NULL,
  dtalteracao DATETIME NULL,
  alt_usuario_id INT NULL,
  PRIMARY KEY (total_diario_pagamento_id),
  UNIQUE KEY uk_total_diario (filial_id, data_mov, meio_pagamento, tipo_documento)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE esp_total_diario_pagamento (
  filial_id INT NOT NULL,
  total_diario_pagamento_id INT NOT NULL,
  data_mov DATE NOT NULL,
  meio_pagamento VARCHAR(60) NOT NULL,
  tipo_documento TINYINT UNSIGNED NOT NULL,
  valor_total DECIMAL(18,4) NOT NULL DEFAULT 0,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id, total_diario_pagamento_id),
  KEY ix_esp_total_chave (filial_id, data_mov, meio_pagamento, tipo_documento)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE total_diario_pagamento_ecf (
  total_diario_pagamento_ecf_id INT NOT NULL AUTO_INCREMENT,
  filial_id INT NOT NULL,
  impressoras_id INT NOT NULL,
  data_mov DATE NOT NULL,
  meio_pagamento VARCHAR(60) NOT NULL,
  tipo_documento TINYINT UNSIGNED NOT NULL,
  valor_total DECIMAL(18,4) NOT NULL DEFAULT 0,
  md5sign VARCHAR(32) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  dtcadastro DATETIME NULL,
  cad_usuario_id INT NULL,
  dtalteracao DATETIME NULL,
  alt_usuario_id INT NULL,
  PRIMARY KEY (total_diario_pagamento_ecf_id),
  UNIQUE KEY uk_total_diario_ecf (filial_id, data_mov, impressoras_id, meio_pagamento, tipo_documento)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE esp_total_diario_pagamento_ecf (
  filial_id INT NOT NULL,
  total_diario_pagamento_ecf_id INT NOT NULL,
  impressoras_id INT NOT NULL,
  data_mov DATE NOT NULL,
  meio_pagamento VARCHAR(60) NOT NULL,
  tipo_documento TINYINT UNSIGNED NOT NULL,
  valor_total DECIMAL(18,4) NOT NULL DEFAULT 0,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id, total_diario_pagamento_ecf_id),
  KEY ix_esp_total_ecf_chave (filial_id, data_mov, impressoras_id, meio_pagamento, tipo_documento)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;
