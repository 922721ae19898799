-- Removes a station's account from the office's server (tolvera --remover-estacao),
-- from whatever network it was made for, and ends its open sessions. Set before it:
--   @conta  the account's name
DELIMITER //
BEGIN NOT ATOMIC
  DECLARE done INT DEFAULT 0;
  DECLARE h VARCHAR(255);
  DECLARE c CURSOR FOR SELECT Host FROM mysql.global_priv WHERE User = @conta;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;
  OPEN c;
  accounts: LOOP
    FETCH c INTO h;
    IF done THEN LEAVE accounts; END IF;
    EXECUTE IMMEDIATE CONCAT('DROP USER ', QUOTE(@conta), '@', QUOTE(h));
  END LOOP;
  CLOSE c;
END //
BEGIN NOT ATOMIC
  DECLARE done INT DEFAULT 0;
  DECLARE id BIGINT;
  DECLARE c CURSOR FOR SELECT ID FROM information_schema.PROCESSLIST WHERE USER = @conta;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;
  OPEN c;
  sessions: LOOP
    FETCH c INTO id;
    IF done THEN LEAVE sessions; END IF;
    -- A session may end by itself meanwhile.
    BEGIN
      DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
      EXECUTE IMMEDIATE CONCAT('KILL CONNECTION ', id);
    END;
  END LOOP;
  CLOSE c;
END //
DELIMITER ;
