-- The police bridge's own table. Registrations that the hotel database refused: the police
-- database's key moves past them, so they are kept here until a later pass takes them up (also
-- after a restart of the bridge). One row per registration; the bridge lists them in its window.
CREATE TABLE PoliceHeld (
  Kind         smallint NOT NULL,            -- the layout it came from, 0..5 as the bridge numbers them
  RecordKey    text NOT NULL,                -- its key in the police database
  Registration text NOT NULL,                -- its fields as the bridge read them (JSON)
  Reason       text,                         -- the hotel database's last refusal
  FirstTime    timestamp NOT NULL,
  LastTime     timestamp NOT NULL,
  Tries        integer NOT NULL DEFAULT 1,
  PRIMARY KEY (Kind, RecordKey)
);
