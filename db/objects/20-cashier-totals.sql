-- The triggers on Cashier: they keep the money totals of the orders that postings belong to.
--
-- A posting belongs to its desAcc once it has been transferred there, otherwise to its
-- Account; the account's first letter names the order table (S Sorder, G Gorder, A AROrder,
-- C Corder). For that order:
--   OAmount   the balance: the sum of all its postings (charges positive, payments negative),
--             so a deposit of 500 shows as -500.00;
--   YAmount   its spending: the charges (fee codes not beginning with 'A'), without the
--             forfeited deposits 'Z001' and 'Z002', which settle money already received
--             rather than add consumption;
--   AOAmount, AYAmount (stays only): the same over the postings that are not part of a
--             partial settlement already closed by a night audit (ISCheckOut 1 with ZYSDate
--             set), so OAmount and AOAmount differ once a stay has such settlements.
-- An order whose OAmount equals its YAmount holds no money of the guest: a reservation whose
-- deposit has been forfeited (or refunded) is balanced.
--
-- The totals move by the difference each posting makes (insert, change, delete), so totals
-- set by other means stay as they are until postings move them. The night audit switches the
-- triggers off (DISABLE TRIGGER USER) while it stamps closed rows and purges old ones; neither
-- changes a total.

-- Adds one posting's share (sign +1 or -1) to the totals of the order it belongs to.
CREATE FUNCTION cashier_apply_totals(p Cashier, sign integer) RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
  acc       text := CASE WHEN coalesce(p.desAcc, '') <> '' THEN p.desAcc ELSE p.Account END;
  o         numeric(19,4) := sign * coalesce(p.amount, 0);
  y         numeric(19,4) := 0;
  open_part boolean := NOT (coalesce(p.ISCheckOut, 0) = 1 AND p.ZYSDate IS NOT NULL);
BEGIN
  IF acc IS NULL OR acc = '' OR o = 0 THEN
    RETURN;
  END IF;
  IF coalesce(p.FeesNO, '') NOT LIKE 'A%' AND coalesce(p.FeesNO, '') NOT IN ('Z001', 'Z002') THEN
    y := o;
  END IF;
  CASE upper(left(acc, 1))
    WHEN 'S' THEN
      UPDATE Sorder
         SET OAmount = coalesce(OAmount, 0) + o,
             YAmount = coalesce(YAmount, 0) + y,
             AOAmount = coalesce(AOAmount, 0) + CASE WHEN open_part THEN o ELSE 0 END,
             AYAmount = coalesce(AYAmount, 0) + CASE WHEN open_part THEN y ELSE 0 END
       WHERE SAccount = acc;
    WHEN 'G' THEN
      UPDATE Gorder
         SET OAmount = coalesce(OAmount, 0) + o, YAmount = coalesce(YAmount, 0) + y
       WHERE GAccount = acc;
    WHEN 'A' THEN
      UPDATE AROrder
         SET OAmount = coalesce(OAmount, 0) + o, YAmount = coalesce(YAmount, 0) + y
       WHERE ARAccount = acc;
    WHEN 'C' THEN
      UPDATE Corder SET OAmount = coalesce(OAmount, 0) + o WHERE CAccount = acc;
    ELSE
      NULL;
  END CASE;
END;
$$;

CREATE FUNCTION cashier_totals() RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
  IF TG_OP = 'UPDATE'
     AND OLD.Account IS NOT DISTINCT FROM NEW.Account
     AND OLD.desAcc IS NOT DISTINCT FROM NEW.desAcc
     AND OLD.FeesNO IS NOT DISTINCT FROM NEW.FeesNO
     AND OLD.amount IS NOT DISTINCT FROM NEW.amount
     AND OLD.ISCheckOut IS NOT DISTINCT FROM NEW.ISCheckOut
     AND OLD.ZYSDate IS NOT DISTINCT FROM NEW.ZYSDate THEN
    RETURN NULL;
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM cashier_apply_totals(OLD, -1);
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    PERFORM cashier_apply_totals(NEW, 1);
  END IF;
  RETURN NULL;
END;
$$;

CREATE TRIGGER cashier_totals
AFTER INSERT OR UPDATE OR DELETE ON Cashier
FOR EACH ROW EXECUTE FUNCTION cashier_totals();
