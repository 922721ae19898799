-- A station's account on the office's server (tolvera --nova-estacao). Run by an
-- administrator through the server's own socket. Set before it:
--   @conta  the account's name
--   @rede   the office network it may come from, as A.B.C.D/M.M.M.M
--   @senha  its password
--   @banco  the program's database
-- The program's rights on its own database and nothing else, from the office
-- network only, and only over TLS.
EXECUTE IMMEDIATE CONCAT('CREATE USER ', QUOTE(@conta), '@', QUOTE(@rede), ' IDENTIFIED BY ', QUOTE(@senha),
                         ' REQUIRE SSL');
-- In a grant, _ and % of a database name are patterns: escape them.
EXECUTE IMMEDIATE CONCAT('GRANT ALL PRIVILEGES ON `',
                         REPLACE(REPLACE(REPLACE(REPLACE(@banco, '\\', '\\\\'), '_', '\\_'), '%', '\\%'), '`', '``'),
                         '`.* TO ', QUOTE(@conta), '@', QUOTE(@rede));
