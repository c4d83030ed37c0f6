-- Records the fiscal document refers to by key: CFOP, document series and their CFOP rules,
-- contingency periods, products, lots, NF-e payment types, customers, suppliers, companies and
-- fiscal operations. Each table is named after its key column without "_id".

CREATE TABLE cfop (
  codigo VARCHAR(5) NOT NULL,
  descricao VARCHAR(255) NULL,
  entrada_saida CHAR(1) COLLATE latin1_bin NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (codigo)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- Series per kind of operation (operacao_nota holds the tipo_nota letter).
CREATE TABLE series (
  series_id INT NOT NULL AUTO_INCREMENT,
  operacao_nota CHAR(1) NOT NULL,
  serie VARCHAR(3) NULL,
  modelo VARCHAR(3) NULL,
  descricao VARCHAR(60) NULL,
  utilizar_nfe CHAR(1) COLLATE latin1_bin NULL DEFAULT 'S',
  cfop_dentro_estado VARCHAR(5) NULL,
  cfop_fora_estado VARCHAR(5) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (series_id),
  KEY ix_series_operacao (operacao_nota)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE serie_st_cfop (
  serie_st_cfop_id INT NOT NULL AUTO_INCREMENT,
  serie_id INT NOT NULL,
  st VARCHAR(4) NOT NULL,
  cfop VARCHAR(5) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (serie_st_cfop_id),
  KEY ix_serie_st (serie_id, st)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- CFOP by tax situation, operation (sale, return, transfer or empty) and direction (E_S "E" or "S").
CREATE TABLE cfop_configuracao (
  cfop_configuracao_id INT NOT NULL AUTO_INCREMENT,
  sittr VARCHAR(2) NOT NULL,
  operacao VARCHAR(30) NOT NULL DEFAULT '',
  E_S CHAR(1) NOT NULL,
  cfop_dentro_estado VARCHAR(5) NULL,
  cfop_fora_estado VARCHAR(5) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (cfop_configuracao_id),
  KEY ix_cfop_config (sittr, operacao, E_S)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- Contingency periods declared by the tax authority, the open one has finalizado "N".
CREATE TABLE nfe_periodo_conting (
  nfe_periodo_conting_id INT NOT NULL AUTO_INCREMENT,
  inicio DATETIME NOT NULL,
  fim DATETIME NULL,
  finalizado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  motivo VARCHAR(255) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (nfe_periodo_conting_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- tipo: 0 product, 1 other, 2 service, 3 consumption. lista: the medicine list code.
CREATE TABLE produto (
  produto_id INT NOT NULL AUTO_INCREMENT,
  descricao VARCHAR(120) NOT NULL DEFAULT '',
  unidade VARCHAR(6) NULL,
  sittr VARCHAR(4) NULL,
  ncm VARCHAR(10) NULL,
  cest VARCHAR(7) NULL,
  gtin14 VARCHAR(14) NULL,
  cstpis VARCHAR(3) NULL,
  cstcofins VARCHAR(3) NULL,
  cstpis_ent VARCHAR(3) NULL,
  csosn VARCHAR(4) NULL,
  lista INT NULL DEFAULT 0,
  tipo INT NULL DEFAULT 0,
  preco_venda DECIMAL(18,4) NULL DEFAULT 0,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (produto_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- Lots of a product in a branch, keyed by (lot id, branch as fillogica_id).
CREATE TABLE lote_novo (
  lote_novo_id INT NOT NULL AUTO_INCREMENT,
  fillogica_id INT NOT NULL,
  produto_id INT NULL,
  lote VARCHAR(20) NULL,
  fabricacao DATE NULL,
  validade DATE NULL,
  qtde INT NULL DEFAULT 0,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (fillogica_id, lote_novo_id),
  KEY ix_lote_novo_id (lote_novo_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- Means of payment of the NFC-e (cod_meio_pgto is the tPag code: 01 money, 03 credit card...).
CREATE TABLE tipospgto_nfe (
  tipospgto_nfe_id INT NOT NULL AUTO_INCREMENT,
  cod_meio_pgto VARCHAR(2) NOT NULL,
  descricao VARCHAR(60) NOT NULL DEFAULT '',
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (tipospgto_nfe_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- tipo_pessoa "F" (CPF) or "J" (CNPJ).
CREATE TABLE clientes (
  clientes_id INT NOT NULL AUTO_INCREMENT,
  nome VARCHAR(60) NOT NULL DEFAULT '',
  tipo_pessoa CHAR(1) NULL DEFAULT 'F',
  cpf VARCHAR(14) NULL,
  cnpj VARCHAR(18) NULL,
  inscr VARCHAR(20) NULL,
  ender VARCHAR(60) NULL,
  numero INT NULL DEFAULT 0,
  bairro VARCHAR(60) NULL,
  cidade VARCHAR(60) NULL,
  cidade_id INT NULL DEFAULT 0,
  uf CHAR(2) NULL,
  cep VARCHAR(10) NULL,
  telefone VARCHAR(20) NULL,
  email VARCHAR(100) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (clientes_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE fornece (
  fornece_id INT NOT NULL AUTO_INCREMENT,
  razao VARCHAR(60) NOT NULL DEFAULT '',
  fantasia VARCHAR(60) NULL,
  cnpj VARCHAR(18) NULL,
  inscr VARCHAR(20) NULL,
  ender VARCHAR(60) NULL,
  numero INT NULL DEFAULT 0,
  bairro VARCHAR(60) NULL,
  cidade VARCHAR(60) NULL,
  cidade_id INT NULL DEFAULT 0,
  uf CHAR(2) NULL,
  cep VARCHAR(10) NULL,
  telefone VARCHAR(20) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (fornece_id),
  KEY ix_fornece_cnpj (cnpj)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE empresa (
  empresa_id INT NOT NULL AUTO_INCREMENT,
  razao VARCHAR(60) NOT NULL DEFAULT '',
  cnpj VARCHAR(18) NULL,
  inscr VARCHAR(20) NULL,
  ender VARCHAR(60) NULL,
  numero INT NULL DEFAULT 0,
  bairro VARCHAR(60) NULL,
  cidade VARCHAR(60) NULL,
  cidade_id INT NULL DEFAULT 0,
  uf CHAR(2) NULL,
  cep VARCHAR(10) NULL,
  telefone VARCHAR(20) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (empresa_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE operacoes_fiscais (
  operacoes_fiscais_id INT NOT NULL AUTO_INCREMENT,
  descricao VARCHAR(60) NOT NULL DEFAULT '',
  entrada_saida CHAR(1) COLLATE latin1_bin NULL,
  cfop_dentro_estado VARCHAR(5) NULL,
  cfop_fora_estado VARCHAR(5) NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (operacoes_fiscais_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;
