-- TOLVERA: creates the database RPA with its tables and the tax tables in force.
-- Chosen in the connection dialog's "Criar Banco"; SOURCE reads the other scripts
-- from this same folder (with the mariadb client, run it from inside this folder).

CREATE DATABASE IF NOT EXISTS RPA CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE RPA;
SOURCE schema.sql
SOURCE firstrun.sql
