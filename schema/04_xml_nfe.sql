-- Stored XML of the branch's own NF-e/NFC-e (authorised and cancellation), and the headers and XML
-- of NF-e received from suppliers. One XML per document: a REPLACE overwrites it.

CREATE TABLE xml_nfe (
  filial_id INT NOT NULL,
  nota_fiscal_id INT NOT NULL,
  xml LONGTEXT NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id, nota_fiscal_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE xml_nfe_canc (
  filial_id INT NOT NULL,
  nota_fiscal_id INT NOT NULL,
  xml_canc LONGTEXT NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filial_id, nota_fiscal_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

-- Supplier NF-e as imported: filfisica_id is the branch that received the file, fillogica_id the
-- branch the entry belongs to (matched with nota_fiscal by supplier and number).
CREATE TABLE nfe_cab (
  nfe_cab_id INT NOT NULL AUTO_INCREMENT,
  filfisica_id INT NOT NULL,
  fillogica_id INT NOT NULL,
  fornece_id INT NOT NULL DEFAULT 0,
  numnota INT NOT NULL DEFAULT 0,
  serie VARCHAR(3) NULL,
  modelo VARCHAR(3) NULL,
  chave_nfe VARCHAR(50) NOT NULL DEFAULT '',
  data_emissao DATE NULL,
  cnpj_emit VARCHAR(18) NULL,
  razao_emit VARCHAR(60) NULL,
  valor_total DECIMAL(18,4) NULL DEFAULT 0,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  dtcadastro DATETIME NULL,
  cad_usuario_id INT NULL,
  PRIMARY KEY (filfisica_id, nfe_cab_id),
  KEY ix_nfe_cab_id (nfe_cab_id),
  KEY ix_nfe_cab_nota (fillogica_id, fornece_id, numnota),
  KEY ix_nfe_cab_chave (chave_nfe)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE nfe_cab_xml (
  filfisica_id INT NOT NULL,
  nfe_cab_id INT NOT NULL,
  imagem_nfe LONGTEXT NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (filfisica_id, nfe_cab_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;
