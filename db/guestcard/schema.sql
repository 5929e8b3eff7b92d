-- The card database of the GuestCard library: card accounts, their operation log and the
-- group settings. It is a database of its own (its data-link file names it), not part of the
-- hotel database; load it with: psql -X -v ON_ERROR_STOP=1 -1 -d <database> -f schema.sql

-- Group settings by row number: row 78 holds the group id in I, row 79 the group password in S.
CREATE TABLE SysConfig (
  ID integer PRIMARY KEY,
  I  integer,
  S  varchar(50)
);

-- One account per card. Status "0" is active; postings add to the totals, so they start at 0.
CREATE TABLE Card (
  CardID        varchar(21) PRIMARY KEY,
  Status        varchar(1) NOT NULL DEFAULT '0',
  Amount        numeric(19,4) NOT NULL DEFAULT 0,   -- balance, as on the card
  Integral      integer NOT NULL DEFAULT 0,         -- points
  XFamount      numeric(19,4) NOT NULL DEFAULT 0,   -- consumption total
  AddUpIntegral integer NOT NULL DEFAULT 0,         -- accumulated points
  LJamount      numeric(19,4) NOT NULL DEFAULT 0,   -- recharged total
  SSamount      numeric(19,4) NOT NULL DEFAULT 0,   -- money paid in for recharges
  Password      varchar(6)                          -- user key, six hexadecimal digits
);

-- One row per card operation: optype 16384 points redemption, 514 consumption (or one taken
-- back), 4 recharge. The library numbers the rows itself (the highest id + 1, 0 first).
CREATE TABLE cardlog (
  id         integer PRIMARY KEY,
  cardid     varchar(21),
  SID        integer,
  optype     integer,
  opamount   numeric(19,4),
  Cost       numeric(19,4),                       -- consumptions only
  Integral   integer,                             -- consumptions only
  FullAmount numeric(19,4),                       -- recharges only
  optime     timestamp DEFAULT localtimestamp,
  opmanid    varchar(10),
  stationid  integer,
  billcode   varchar(30),
  SPARE1     varchar(20)
);
CREATE INDEX cardlog_cardid ON cardlog (cardid);
