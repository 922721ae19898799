-- Accounts of a private server (the one run.sh keeps under the user's data folder).
-- Run by an administrator through the server's own socket; safe to run again, and
-- it tightens a server made before these rules without touching its data.
-- Set before it:
--   @admin  the system user who runs the server: enters through the socket only
--   @senha  the program's new password, or NULL to keep the one it has
--   @banco  the program's database

-- root and the administrator log in only through the server's Unix socket and only
-- as the system user of the same name: never over TCP, never with a password.
EXECUTE IMMEDIATE CONCAT('CREATE USER IF NOT EXISTS ', QUOTE(@admin), '@''localhost'' IDENTIFIED VIA unix_socket');
EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(@admin), '@''localhost'' IDENTIFIED VIA unix_socket');
EXECUTE IMMEDIATE CONCAT('GRANT ALL PRIVILEGES ON *.* TO ', QUOTE(@admin), '@''localhost'' WITH GRANT OPTION');
CREATE USER IF NOT EXISTS 'root'@'localhost' IDENTIFIED VIA unix_socket;
ALTER USER 'root'@'localhost' IDENTIFIED VIA unix_socket;

-- The other root and anonymous accounts an installation makes reach the server by TCP.
DELIMITER //
BEGIN NOT ATOMIC
  DECLARE done INT DEFAULT 0;
  DECLARE u, h VARCHAR(255);
  DECLARE c CURSOR FOR
    SELECT User, Host FROM mysql.global_priv
    WHERE (User = 'root' AND Host <> 'localhost') OR User = '';
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;
  OPEN c;
  accounts: LOOP
    FETCH c INTO u, h;
    IF done THEN LEAVE accounts; END IF;
    EXECUTE IMMEDIATE CONCAT('DROP USER ', QUOTE(u), '@', QUOTE(h));
  END LOOP;
  CLOSE c;
END //
DELIMITER ;

-- The program's account reaches its own database and nothing else: no FILE, no
-- GRANT OPTION, no other database. Without a known password it gets one nobody knows.
EXECUTE IMMEDIATE CONCAT('CREATE USER IF NOT EXISTS ''tolvera''@''127.0.0.1'' IDENTIFIED BY ',
                         QUOTE(COALESCE(@senha, SHA2(CONCAT(RAND(), UUID()), 256))));
EXECUTE IMMEDIATE IF(@senha IS NULL, 'DO 0',
                     CONCAT('ALTER USER ''tolvera''@''127.0.0.1'' IDENTIFIED BY ', QUOTE(@senha)));
REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'tolvera'@'127.0.0.1';
-- In a grant, _ and % of a database name are patterns: escape them.
EXECUTE IMMEDIATE CONCAT('GRANT ALL PRIVILEGES ON `',
                         REPLACE(REPLACE(REPLACE(REPLACE(@banco, '\\', '\\\\'), '_', '\\_'), '%', '\\%'), '`', '``'),
                         '`.* TO ''tolvera''@''127.0.0.1''');
