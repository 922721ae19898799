-- TOLVERA: the parameters row of a new database, with the tables in force in 2026.
-- INSS: contribution ceiling R$ 8.475,55; 11 % withheld from the worker, 20 % when
-- the organization is exempt (Aliq.s/ Desc.).
-- IRRF: the monthly table in force since May 2025, R$ 189,59 per dependant; the
-- monthly simplified discount of R$ 607,20; the reduction of 2026 (Lei 15.270/2025):
-- the whole tax up to R$ 5.000,00 of income (at most R$ 312,89), then
-- R$ 978,62 - 0,133145 x income up to R$ 7.350,00.
-- ISS: 5 %. Operating mode "O" (organization), receipt with INSS declaration ("D").
INSERT INTO parametros
  (Registro, RPANumero,
   IR1Valor, IR1Aliquota, IR1Deducao,
   IR2Valor, IR2Aliquota, IR2Deducao,
   IR3Valor, IR3Aliquota, IR3Deducao,
   IR4Valor, IR4Aliquota, IR4Deducao,
   IR5Valor, IR5Aliquota, IR5Deducao,
   IRDependente, IRAposentadoria, ISS,
   INSSMin, INSSMax, INSSAliquota1, INSSAliquota2, INSSTranportador,
   Configuracao, ImpressaoRPA, LocalidadePadrao,
   IRDescontoSimplificado, IRReducaoAte, IRReducaoMaxima,
   IRReducaoParcialAte, IRReducaoConstante, IRReducaoCoeficiente)
VALUES
  (1, 1,
   2428.80,  0.0,   0.00,
   2826.65,  7.5, 182.16,
   3751.05, 15.0, 394.16,
   4664.68, 22.5, 675.49,
   4664.68, 27.5, 908.73,
   189.59, NULL, 5.0,
   NULL, 8475.55, 11.0, 20.0, NULL,
   'O', 'D', NULL,
   607.20, 5000.00, 312.89,
   7350.00, 978.62, 0.133145);

-- The tax tables by date since February 2024 (sources in the README, "Tabelas de
-- impostos"): IRRF of MP 1.206/2024 and of MP 1.294/2025 (from May 2025), the INSS
-- ceilings of 2024, 2025 and 2026, the 2026 reduction (Lei 15.270/2025). The
-- program ships the same rows ("Incluir Tabelas Oficiais"); a test keeps them equal.
INSERT INTO tabelas_impostos
  (Vigencia,
   IR1Valor, IR1Aliquota, IR1Deducao, IR2Valor, IR2Aliquota, IR2Deducao, IR3Valor, IR3Aliquota, IR3Deducao, IR4Valor, IR4Aliquota, IR4Deducao, IR5Valor, IR5Aliquota, IR5Deducao,
   IRDependente, IRAposentadoria, INSSMin, INSSMax, INSSAliquota1, INSSAliquota2, INSSTranportador, IRDescontoSimplificado, IRReducaoAte, IRReducaoMaxima, IRReducaoParcialAte, IRReducaoConstante, IRReducaoCoeficiente)
VALUES
  ('2024-02-01',
   2259.20, 0.00, 0.00, 2826.65, 7.50, 169.44, 3751.05, 15.00, 381.44, 4664.68, 22.50, 662.77, 4664.68, 27.50, 896.00,
   189.59, NULL, NULL, 7786.02, 11.00, 20.00, NULL, 564.80, NULL, NULL, NULL, NULL, NULL),
  ('2025-01-01',
   2259.20, 0.00, 0.00, 2826.65, 7.50, 169.44, 3751.05, 15.00, 381.44, 4664.68, 22.50, 662.77, 4664.68, 27.50, 896.00,
   189.59, NULL, NULL, 8157.41, 11.00, 20.00, NULL, 564.80, NULL, NULL, NULL, NULL, NULL),
  ('2025-05-01',
   2428.80, 0.00, 0.00, 2826.65, 7.50, 182.16, 3751.05, 15.00, 394.16, 4664.68, 22.50, 675.49, 4664.68, 27.50, 908.73,
   189.59, NULL, NULL, 8157.41, 11.00, 20.00, NULL, 607.20, NULL, NULL, NULL, NULL, NULL),
  ('2026-01-01',
   2428.80, 0.00, 0.00, 2826.65, 7.50, 182.16, 3751.05, 15.00, 394.16, 4664.68, 22.50, 675.49, 4664.68, 27.50, 908.73,
   189.59, NULL, NULL, 8475.55, 11.00, 20.00, NULL, 607.20, 5000.00, 312.89, 7350.00, 978.62, 0.133145);
