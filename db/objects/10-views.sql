-- Views the night audit reads.

-- Rooms per room type and their counts by room state; a type without rooms gives zeros.
CREATE VIEW v_RoomTypeStateCount AS
SELECT t.Roomtypeid AS roomtypeID,
       count(r.RoomNO)::integer AS roomcount,
       count(*) FILTER (WHERE r.RoomState = 'oc')::integer AS occount,
       count(*) FILTER (WHERE r.RoomState = 'od')::integer AS odcount,
       count(*) FILTER (WHERE r.RoomState = 'oo')::integer AS oocount,
       count(*) FILTER (WHERE r.RoomState = 'hu')::integer AS hucount
FROM roomtype t
LEFT JOIN room r ON r.Roomtypeid = t.Roomtypeid
GROUP BY t.Roomtypeid;

-- Restaurant revenue of the closed checks in history, one row per check and day: type1 to
-- type6 by dish class (the first two characters of MenuNO, "10" to "60"), type7 all dishes.
CREATE VIEW v_J008 AS
SELECT h.CAccount AS caccount,
       h.InTime AS intime,
       coalesce(i.type1, 0)::numeric(19,4) AS type1,
       coalesce(i.type2, 0)::numeric(19,4) AS type2,
       coalesce(i.type3, 0)::numeric(19,4) AS type3,
       coalesce(i.type4, 0)::numeric(19,4) AS type4,
       coalesce(i.type5, 0)::numeric(19,4) AS type5,
       coalesce(i.type6, 0)::numeric(19,4) AS type6,
       coalesce(i.type7, 0)::numeric(19,4) AS type7
FROM HisCOrder h
LEFT JOIN (
  SELECT CAccount,
         sum(amount) FILTER (WHERE left(MenuNO, 2) = '10') AS type1,
         sum(amount) FILTER (WHERE left(MenuNO, 2) = '20') AS type2,
         sum(amount) FILTER (WHERE left(MenuNO, 2) = '30') AS type3,
         sum(amount) FILTER (WHERE left(MenuNO, 2) = '40') AS type4,
         sum(amount) FILTER (WHERE left(MenuNO, 2) = '50') AS type5,
         sum(amount) FILTER (WHERE left(MenuNO, 2) = '60') AS type6,
         sum(amount) AS type7
  FROM HisCOrderitem
  GROUP BY CAccount
) i ON i.CAccount = h.CAccount;
