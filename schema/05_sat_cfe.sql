-- CF-e-SAT coupons of the branch, their XML, their cancellations and the cancellation XML.
-- dt_emissao is a DATE (time apart in hr_emissao) so a period's last day is searched whole.

CREATE TABLE sat_cfe (
  sat_cfe_id INT NOT NULL AUTO_INCREMENT,
  filial_id INT NOT NULL,
  chave_cfe VARCHAR(50) NOT NULL DEFAULT '',
  num_cfe INT NOT NULL DEFAULT 0,
  num_serie_sat VARCHAR(9) NULL,
  dt_emissao DATE NOT NULL,
  hr_emissao TIME NULL,
  nome_dest VARCHAR(100) NOT NULL DEFAULT '',
  cpf_cnpj_dest VARCHAR(18) NULL,
  valor_total DECIMAL(18,4) NULL DEFAULT 0,
  nota_fiscal_id INT NULL,
  cancelado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (sat_cfe_id),
  KEY ix_sat_emissao (filial_id, dt_emissao),
  KEY ix_sat_chave (chave_cfe)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE sat_cfe_xml (
  sat_cfe_id INT NOT NULL,
  arquivo_cfe LONGTEXT NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (sat_cfe_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE sat_cfe_canc (
  sat_cfe_canc_id INT NOT NULL AUTO_INCREMENT,
  sat_cfe_id INT NOT NULL,
  filial_id INT NULL,
  chave_cfe_canc VARCHAR(50) NULL,
  dt_cancelamento DATETIME NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (sat_cfe_canc_id),
  KEY ix_sat_canc_cfe (sat_cfe_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE sat_cfe_canc_xml (
  sat_cfe_canc_id INT NOT NULL,
  arquivo_cfe_canc LONGTEXT NULL,
  apagado CHAR(1) COLLATE latin1_bin NOT NULL DEFAULT 'N',
  lojas_leram TEXT NULL,
  PRIMARY KEY (sat_cfe_canc_id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;
