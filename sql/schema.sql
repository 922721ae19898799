-- TOLVERA: creates the tables of an empty RPA database.
-- Run it inside the target database (mariadb RPA < schema.sql).
-- Money and rates are DECIMAL(13,2); table names are lower case.

CREATE TABLE usuarios (
  Codigo      INT          NOT NULL,
  Login       VARCHAR(20)  NULL,
  Senha       VARCHAR(128) NULL,
  Nome        VARCHAR(50)  NULL,
  Perfil      INT          NULL,
  Adm         INT          NULL,
  PRIMARY KEY (Codigo),
  KEY usuarios_login (Login)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE autonomos (
  Codigo          INT            NOT NULL,
  Nome            VARCHAR(80)    NULL,
  CPF             CHAR(11)       NULL,
  INSS            VARCHAR(20)    NULL,
  Identidade      VARCHAR(10)    NULL,
  OrgaoEmissor    VARCHAR(10)    NULL,
  ISSNumero       VARCHAR(10)    NULL,
  DESCINSS        DECIMAL(13,2)  NULL,
  DESCDependentes DECIMAL(13,2)  NULL,
  DescPensao      DECIMAL(13,2)  NULL,
  Servico         VARCHAR(80)    NULL,
  Valor           DECIMAL(13,2)  NULL,
  Endereco        VARCHAR(60)    NULL,
  Localidade      VARCHAR(60)    NULL,
  Transportador   CHAR(1)        NULL,
  Aposentado      CHAR(1)        NULL,
  -- eSocial: birth date and occupation (CBO, 6 digits); the base already
  -- contributed elsewhere (INSS_Rec) names its source and the worker's category there
  DataNascimento     DATE        NULL,
  CBO                CHAR(6)     NULL,
  INSSOutraFonte     CHAR(14)    NULL,
  INSSOutraCategoria CHAR(3)     NULL,
  PRIMARY KEY (Codigo),
  KEY autonomos_nome (Nome),
  KEY autonomos_cpf (CPF)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE empresas (
  Codigo      INT            NOT NULL,
  Empresa     VARCHAR(80)    NULL,
  CNPJ        CHAR(14)       NULL,
  Localidade  VARCHAR(60)    NULL,
  Servico     VARCHAR(80)    NULL,
  Valor       DECIMAL(13,2)  NULL,
  IsentaINSS  CHAR(1)        NULL,
  -- who signs the yearly income statements the organization hands its workers
  Responsavel VARCHAR(60)    NULL,
  -- eSocial: the S-1020 workplace code, and the environment ('S' production,
  -- anything else the restricted production used for trials)
  Lotacao         VARCHAR(30) NULL,
  AmbienteESocial CHAR(1)     NULL,
  PRIMARY KEY (Codigo),
  KEY empresas_empresa (Empresa),
  KEY empresas_cnpj (CNPJ)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE movimento (
  Numero        INT            NOT NULL,
  Autonomo      INT            NULL,
  Empresa       INT            NULL,
  Data          DATE           NULL,
  Servico       VARCHAR(120)   NULL,
  Projeto       VARCHAR(10)    NULL,
  Localidade    VARCHAR(50)    NULL,
  Bruto         DECIMAL(13,2)  NULL,
  IRPF          DECIMAL(13,2)  NULL,
  ISS           DECIMAL(13,2)  NULL,
  INSS_Rec      DECIMAL(13,2)  NULL,
  INSS          DECIMAL(13,2)  NULL,
  PensaoPaga    DECIMAL(13,2)  NULL,
  Descontos     DECIMAL(13,2)  NULL,
  Adiantamentos DECIMAL(13,2)  NULL,
  Liquido       DECIMAL(13,2)  NULL,
  INSSEmpresa   DECIMAL(13,2)  NULL,
  PRIMARY KEY (Numero),
  -- month totals and lists of one party, in date order
  KEY movimento_empresa_data (Empresa, Data),
  KEY movimento_autonomo_data (Autonomo, Data),
  -- period reports
  KEY movimento_data_numero (Data, Numero),
  KEY movimento_projeto_data (Projeto, Data, Numero)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE parametros (
  Registro         SMALLINT       NOT NULL,
  RPANumero        INT            NULL,
  IR1Valor         DECIMAL(13,2)  NULL,
  IR2Valor         DECIMAL(13,2)  NULL,
  IR3Valor         DECIMAL(13,2)  NULL,
  IR4Valor         DECIMAL(13,2)  NULL,
  IR5Valor         DECIMAL(13,2)  NULL,
  IR1Aliquota      DECIMAL(13,2)  NULL,
  IR2Aliquota      DECIMAL(13,2)  NULL,
  IR3Aliquota      DECIMAL(13,2)  NULL,
  IR4Aliquota      DECIMAL(13,2)  NULL,
  IR5Aliquota      DECIMAL(13,2)  NULL,
  IR1Deducao       DECIMAL(13,2)  NULL,
  IR2Deducao       DECIMAL(13,2)  NULL,
  IR3Deducao       DECIMAL(13,2)  NULL,
  IR4Deducao       DECIMAL(13,2)  NULL,
  IR5Deducao       DECIMAL(13,2)  NULL,
  IRDependente     DECIMAL(13,2)  NULL,
  IRAposentadoria  DECIMAL(13,2)  NULL,
  ISS              DECIMAL(13,2)  NULL,
  INSSMin          DECIMAL(13,2)  NULL,
  INSSMax          DECIMAL(13,2)  NULL,
  INSSAliquota1    DECIMAL(13,2)  NULL,
  INSSAliquota2    DECIMAL(13,2)  NULL,
  INSSTranportador DECIMAL(13,2)  NULL,
  Configuracao     CHAR(1)        NULL,
  ImpressaoRPA     CHAR(1)        NULL,
  LocalidadePadrao VARCHAR(60)    NULL,
  IRDescontoSimplificado DECIMAL(13,2) NULL,
  IRReducaoAte           DECIMAL(13,2) NULL,
  IRReducaoMaxima        DECIMAL(13,2) NULL,
  IRReducaoParcialAte    DECIMAL(13,2) NULL,
  IRReducaoConstante     DECIMAL(13,2) NULL,
  IRReducaoCoeficiente   DECIMAL(13,6) NULL,
  PRIMARY KEY (Registro)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The law's tax values by the date they start to apply (the first day of a month);
-- a receipt takes the table whose Vigencia is the latest on or before its date.
CREATE TABLE tabelas_impostos (
  Vigencia         DATE           NOT NULL,
  IR1Valor               DECIMAL(13,2) NULL,
  IR1Aliquota            DECIMAL(13,2) NULL,
  IR1Deducao             DECIMAL(13,2) NULL,
  IR2Valor               DECIMAL(13,2) NULL,
  IR2Aliquota            DECIMAL(13,2) NULL,
  IR2Deducao             DECIMAL(13,2) NULL,
  IR3Valor               DECIMAL(13,2) NULL,
  IR3Aliquota            DECIMAL(13,2) NULL,
  IR3Deducao             DECIMAL(13,2) NULL,
  IR4Valor               DECIMAL(13,2) NULL,
  IR4Aliquota            DECIMAL(13,2) NULL,
  IR4Deducao             DECIMAL(13,2) NULL,
  IR5Valor               DECIMAL(13,2) NULL,
  IR5Aliquota            DECIMAL(13,2) NULL,
  IR5Deducao             DECIMAL(13,2) NULL,
  IRDependente           DECIMAL(13,2) NULL,
  IRAposentadoria        DECIMAL(13,2) NULL,
  INSSMin                DECIMAL(13,2) NULL,
  INSSMax                DECIMAL(13,2) NULL,
  INSSAliquota1          DECIMAL(13,2) NULL,
  INSSAliquota2          DECIMAL(13,2) NULL,
  INSSTranportador       DECIMAL(13,2) NULL,
  IRDescontoSimplificado DECIMAL(13,2) NULL,
  IRReducaoAte           DECIMAL(13,2) NULL,
  IRReducaoMaxima        DECIMAL(13,2) NULL,
  IRReducaoParcialAte    DECIMAL(13,2) NULL,
  IRReducaoConstante     DECIMAL(13,2) NULL,
  IRReducaoCoeficiente   DECIMAL(13,6) NULL,
  PRIMARY KEY (Vigencia)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Every eSocial event the program wrote: a month is never generated twice by
-- accident, and a rectifying event names the original it replaces.
CREATE TABLE esocial_eventos (
  Id          CHAR(36)     NOT NULL,
  Evento      VARCHAR(6)   NOT NULL,
  Periodo     VARCHAR(7)   NOT NULL,
  Empresa     INT          NOT NULL,
  Autonomo    INT          NULL,
  IndRetif    CHAR(1)      NOT NULL,
  NrRecibo    VARCHAR(23)  NULL,
  Arquivo     VARCHAR(255) NOT NULL,
  Hash        CHAR(64)     NOT NULL,
  Gerado      DATETIME     NOT NULL,
  PRIMARY KEY (Id),
  KEY esocial_eventos_periodo (Empresa, Periodo, Evento, Autonomo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A worker's dependants and alimony beneficiaries: the income-tax information of the
-- eSocial payments names each by CPF. TipoDependente is the layout's Tabela 07;
-- Descricao says what the dependence is when the type is 99.
CREATE TABLE dependentes (
  Autonomo       INT          NOT NULL,
  CPF            CHAR(11)     NOT NULL,
  Nome           VARCHAR(70)  NOT NULL,
  DataNascimento DATE         NULL,
  TipoDependente CHAR(2)      NULL,
  Descricao      VARCHAR(100) NULL,
  DependenteIR   CHAR(1)      NOT NULL DEFAULT 'N',
  Pensao         CHAR(1)      NOT NULL DEFAULT 'N',
  PRIMARY KEY (Autonomo, CPF)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
