-- Linked-room procedure, called by the night audit once for every linked-room account in the
-- house. The shared bill of linked rooms is kept by the client programs; the audit needs only
-- that the call is accepted, so the procedure changes nothing.
CREATE PROCEDURE SP_LRoomNo(laccount text)
LANGUAGE plpgsql
AS $$
BEGIN
  NULL;
END;
$$;
