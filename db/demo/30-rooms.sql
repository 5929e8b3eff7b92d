-- Demo hotel: 30 rooms on three floors, their extensions and police room numbers, house-use
-- and out-of-order records, dining tables and room supplies.

INSERT INTO roomtype (Roomtypeid, roomtype, price, clocktoprice, IsSetOD) VALUES
  ('BZ', '标准间', 288.00, 128.00, 0),
  ('DC', '大床房', 328.00, 148.00, 1),
  ('SR', '三人间', 388.00, 168.00, 0),
  ('TF', '豪华套房', 688.00, 288.00, 0);

-- Rooms x01-x04 standard, x05-x07 king, x08-x09 triple, x10 suite.
INSERT INTO room (RoomNO, RoomState, Roomtypeid, floorid, ifcome, ifgo)
SELECT f || lpad(n::text, 2, '0'), 'vc',
       CASE WHEN n <= 4 THEN 'BZ' WHEN n <= 7 THEN 'DC' WHEN n <= 9 THEN 'SR' ELSE 'TF' END,
       f::text, 0, 0
FROM generate_series(1, 3) f, generate_series(1, 10) n;

-- Occupied rooms (their stays are in 40-orders.sql), rooms to clean, out of order, house use.
UPDATE room SET RoomState = 'oc'
 WHERE RoomNO IN ('101', '103', '104', '105', '106', '108', '109', '110', '205', '301');
UPDATE room SET RoomState = 'od', ifgo = 1 WHERE RoomNO = '102';
UPDATE room SET RoomState = 'vd' WHERE RoomNO IN ('201', '207', '302', '305');
UPDATE room SET RoomState = 'oo' WHERE RoomNO = '203';
UPDATE room SET RoomState = 'hu' WHERE RoomNO = '204';
UPDATE room SET ifcome = 1 WHERE RoomNO = '107';

INSERT INTO Phone (PhoneNO, RoomNO) SELECT '8' || RoomNO, RoomNO FROM room;
INSERT INTO Police (PoliceRoomNO, RoomNO) SELECT RoomNO, RoomNO FROM room;

INSERT INTO roomhu (HAccount, State, RoomNO, shdate, whyzy, memo, billID, operator, beginDate,
                    endDate)
VALUES ('U0001', 'I', '204', NULL, '员工宿舍', '工程部值班', 'ZY0001', '张丽',
        (current_date - 3) + time '09:00', (current_date + 4) + time '12:00'),
       ('U0002', 'O', '207', (current_date - 2) + time '10:00', '样板房', NULL, 'ZY0002', '张丽',
        (current_date - 6) + time '09:00', (current_date - 2) + time '10:00');

INSERT INTO roomoo (BAccount, State, RoomNO, ISYWX, endDate) VALUES
  ('B0001', 'I', '203', 0, (current_date + 2) + time '18:00'),
  ('B0002', 'I', '305', 1, (current_date + 1) + time '12:00');

INSERT INTO desk (deskno, deskstate, caccount) VALUES
  ('T01', 'oc', 'C0002'), ('T02', 'vd', NULL), ('T03', 'vc', NULL), ('T04', 'vc', NULL),
  ('T05', 'vc', NULL), ('T06', 'vc', NULL), ('T07', 'vc', NULL), ('T08', 'vc', NULL);

INSERT INTO deskOO (deskno, ISYX, IsHand, AutoFreeOO) VALUES
  ('T08', 1, 0, localtimestamp + interval '2 hours');

INSERT INTO RoomTypeXHGoods (Roomtypeid, RoomXHGoodsID, RoomXHNum) VALUES
  ('BZ', 1, 2), ('BZ', 2, 2), ('BZ', 3, 2),
  ('DC', 1, 2), ('DC', 2, 2), ('DC', 3, 2),
  ('SR', 1, 3), ('SR', 2, 3), ('SR', 3, 3);

INSERT INTO MRoomState (roomno, ISOneYP, ISXiYP, ISMYS) VALUES
  ('201', 1, 1, 0), ('302', 1, 0, 0);

INSERT INTO checkresult (waiterID, result) VALUES ('W01', '查房正常');
