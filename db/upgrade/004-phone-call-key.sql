-- A call of PhoneItem is identified by its extension, start and number, no longer by its
-- duration too (KeyTHSC holds the duration only where the store gives the start to the
-- minute). Rows posted before that share extension, start and number (a call posted twice
-- with two durations, or two calls of one minute) keep their duration in the key, so that the
-- key can be made and no row is lost; the bridge's later copies of such a call are refused by
-- any of them.
ALTER TABLE PhoneItem ADD COLUMN IF NOT EXISTS KeyTHSC varchar(30);
DROP INDEX IF EXISTS phoneitem_call;
UPDATE PhoneItem p SET KeyTHSC = p.THSC
  FROM (SELECT FJH, HZSJ, coalesce(CallNO, PhoneNO) AS number
          FROM PhoneItem
         GROUP BY FJH, HZSJ, coalesce(CallNO, PhoneNO)
        HAVING count(*) > 1) d
 WHERE p.KeyTHSC IS NULL
   AND p.FJH IS NOT DISTINCT FROM d.FJH
   AND p.HZSJ IS NOT DISTINCT FROM d.HZSJ
   AND coalesce(p.CallNO, p.PhoneNO) IS NOT DISTINCT FROM d.number;
CREATE UNIQUE INDEX phoneitem_call ON PhoneItem (FJH, HZSJ, coalesce(CallNO, PhoneNO), KeyTHSC)
  NULLS NOT DISTINCT;
