-- Demo hotel: postings, their history, card payments, a partial settlement and calls.
-- Rows with a ysdate were closed by an earlier night audit; rows without belong to today.
-- The triggers on Cashier fill the orders' totals as the rows go in.

-- Closed rows of the last nights: deposits, room charges, calls, breakfasts.
INSERT INTO Cashier (Account, FeesNO, amount, payType, desAcc, operator, RoomNO, starttime,
                     ysdate, ISYeSen, ISZDZ, FFDate, disReason, ZZAmount, NowAddZCNum)
VALUES
  ('S0001', 'A001', -1000.00, '1', NULL, '张丽', '101', (current_date - 1) + time '14:25',
   current_date - 1, 1, 0, NULL, NULL, 0, NULL),
  ('S0001', 'B001', 268.00, NULL, NULL, 'admin', '101', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0001', 'C002', 30.00, NULL, NULL, 'admin', '101', current_date + time '04:10',
   current_date - 1, 1, 1, NULL, '宽带包天(' || to_char(current_date - 1, 'MMDD') || ')', 30.00, NULL),
  ('S0001', 'C001', 8.40, NULL, NULL, 'admin', '101', (current_date - 1) + time '20:20',
   current_date - 1, 1, 1, NULL, NULL, 0, NULL),
  ('S0002', 'A001', -600.00, '2', NULL, '张丽', '102', (current_date - 2) + time '16:10',
   current_date - 2, 1, 0, NULL, NULL, 0, NULL),
  ('S0002', 'B001', 238.00, NULL, NULL, 'admin', '102', (current_date - 1) + time '04:10',
   current_date - 2, 1, 1, current_date - 2, to_char(current_date - 2, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0002', 'B001', 238.00, NULL, 'A0001', 'admin', '102', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0002', 'B004', 160.00, NULL, NULL, 'admin', '102', current_date + time '04:10',
   current_date - 1, 1, 1, NULL, '加床', 80.00, NULL),
  ('G0001', 'A001', -3000.00, '4', NULL, '张丽', NULL, (current_date - 1) + time '18:40',
   current_date - 1, 1, 0, NULL, NULL, 0, NULL),
  ('G0001', 'B025', 120.00, NULL, NULL, 'admin', NULL, current_date + time '04:10',
   current_date - 1, 1, 1, NULL, NULL, 0, 6),
  ('S0003', 'B001', 220.00, NULL, 'G0001', 'admin', '103', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0004', 'B001', 220.00, NULL, 'G0001', 'admin', '104', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0005', 'B001', 250.00, NULL, 'G0001', 'admin', '105', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0007', 'A001', -2000.00, '3', NULL, '张丽', '108', (current_date - 1) + time '20:15',
   current_date - 1, 1, 0, NULL, NULL, 0, NULL),
  ('S0007', 'B001', 388.00, NULL, NULL, 'admin', '108', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0008', 'B001', 388.00, NULL, 'S0007', 'admin', '109', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0009', 'A001', -10000.00, '4', NULL, '李红', '110', (current_date - 10) + time '09:00',
   current_date - 10, 1, 0, NULL, NULL, 0, NULL),
  ('S0009', 'B001', 9800.00, NULL, NULL, 'admin', '110', (current_date - 9) + time '04:10',
   current_date - 10, 1, 1, current_date - 10, to_char(current_date - 10, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0011', 'A001', -3000.00, '1', NULL, '张丽', '301', (current_date - 15) + time '11:05',
   current_date - 15, 1, 0, NULL, NULL, 0, NULL),
  ('S0023', 'A001', -300.00, '1', NULL, '张丽', NULL, (current_date - 2) + time '10:00',
   current_date - 2, 1, 0, NULL, NULL, 0, NULL),
  ('S0030', 'A001', -600.00, '1', NULL, '张丽', '202', (current_date - 2) + time '15:05',
   current_date - 2, 1, 0, NULL, NULL, 0, NULL),
  ('S0030', 'B001', 268.00, NULL, NULL, 'admin', '202', (current_date - 1) + time '04:10',
   current_date - 2, 1, 1, current_date - 2, to_char(current_date - 2, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0030', 'B001', 268.00, NULL, NULL, 'admin', '201', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL),
  ('S0030', 'C001', 15.60, NULL, NULL, 'admin', '201', (current_date - 1) + time '21:00',
   current_date - 1, 1, 1, NULL, NULL, 0, NULL),
  ('S0031', 'A001', -200.00, '1', NULL, '张丽', '302', (current_date - 1) + time '13:05',
   current_date - 1, 1, 0, NULL, NULL, 0, NULL),
  ('S0031', 'B001', 288.00, NULL, NULL, 'admin', '302', current_date + time '04:10',
   current_date - 1, 1, 1, current_date - 1, to_char(current_date - 1, 'YYYY-MM-DD') || '日房费', 0, NULL);

-- The long stay by the day: one room charge per night.
INSERT INTO Cashier (Account, FeesNO, amount, operator, RoomNO, starttime, ysdate, ISYeSen, ISZDZ,
                     FFDate, disReason)
SELECT 'S0011', 'B001', 198.00, 'admin', '301', (n + 1) + time '04:10', n, 1, 1, n,
       to_char(n, 'YYYY-MM-DD') || '日房费'
FROM generate_series(current_date - 15, current_date - 1, interval '1 day') AS g(ts),
     LATERAL (SELECT g.ts::date AS n) d;

-- Today's open rows: the running room charge of every stay in the house (rolled to 0 by the
-- night audit, then raised by the noon and evening audits), payments and charges of the day.
INSERT INTO Cashier (CashierID, FeesNO, Account, desAcc, amount, operator, RoomNO, ISZDZ, starttime)
SELECT '2', 'B002', SAccount,
       CASE WHEN GAccount IS NOT NULL THEN GAccount WHEN SAccount = 'S0008' THEN 'S0007' END,
       CASE WHEN RZTypeID = 2 THEN TPrice ELSE 0 END, 'admin', RoomNO, 1,
       current_date + time '04:10'
FROM Sorder WHERE State = 'I' ORDER BY SAccount;

INSERT INTO Cashier (Account, FeesNO, amount, payType, desAcc, TAccount, operator, RoomNO,
                     starttime, ISZDZ)
VALUES
  ('S0002', 'D001', 35.00, NULL, NULL, NULL, '张丽', '102', current_date + time '08:30', 0),
  ('S0004', 'D002', 45.00, NULL, NULL, NULL, '张丽', '104', current_date + time '09:00', 0),
  ('S0006', 'A001', -100.00, '1', NULL, NULL, '张丽', '106', localtimestamp - interval '2 hours', 0),
  ('S0010', 'A001', -500.00, '1', NULL, NULL, '张丽', '205', current_date + time '10:35', 0),
  ('S0020', 'A001', -300.00, '1', NULL, NULL, '张丽', NULL, current_date + time '08:00', 0),
  ('S0030', 'A003', 48.40, '1', NULL, NULL, '张丽', '201', current_date + time '09:40', 0),
  ('C0001', 'A001', -200.00, '1', NULL, NULL, '王强', NULL, current_date + time '09:30', 0),
  ('C0003', 'E001', 356.00, NULL, NULL, NULL, '王强', NULL, localtimestamp - interval '2 hours', 0),
  ('C0003', 'A002', -356.00, '1', NULL, NULL, '王强', NULL, localtimestamp - interval '2 hours', 0),
  ('C0004', 'E001', 128.00, NULL, 'S0001', NULL, '王强', '101', localtimestamp - interval '150 minutes', 0),
  ('P0001', 'PA00', 60.00, NULL, NULL, NULL, '张丽', NULL, localtimestamp - interval '4 hours', 0),
  ('P0001', 'A002', -60.00, '1', NULL, NULL, '张丽', NULL, localtimestamp - interval '4 hours', 0),
  ('P0002', 'PB00', 45.00, NULL, 'S0002', NULL, '张丽', '102', localtimestamp - interval '4 hours', 0),
  ('F0001', 'FA00', 200.00, NULL, NULL, NULL, '王强', NULL, localtimestamp - interval '3 hours', 0),
  ('F0001', 'FA01', 30.00, NULL, NULL, NULL, '王强', NULL, localtimestamp - interval '3 hours', 0),
  ('F0001', 'A002', -230.00, '2', NULL, NULL, '王强', NULL, localtimestamp - interval '3 hours', 0);

-- A partial settlement of the long stay by the month, waiting for tonight's audit.
INSERT INTO Cashier (Account, FeesNO, amount, payType, operator, RoomNO, starttime, ISCheckOut,
                     ZhangTaoID)
VALUES ('S0009', 'D081', 120.00, NULL, '李红', '110', current_date + time '09:10', 1, 1),
       ('S0009', 'A002', -120.00, '1', '李红', '110', current_date + time '09:15', 1, 1);
INSERT INTO ZhangYeSK (SAccount, FIDS, SZAmount)
SELECT 'S0009', AutoID, 120.00 FROM Cashier WHERE Account = 'S0009' AND FeesNO = 'A002';
INSERT INTO ZhangYeJie (SAccount, ZhangTaoID) VALUES ('S0009', 1);

-- Closed rows are in the history as well, as the audit that closed them copied them: before
-- its stamp, so with ISYeSen 0 (1 marks the copies of a departure).
INSERT INTO HisCashier SELECT * FROM Cashier WHERE ysdate IS NOT NULL;
UPDATE HisCashier SET ISYeSen = 0;

-- Card payments.
INSERT INTO VCardSK (AutoID, Account, VCardTypeID, ISYSQ, ysdate)
SELECT AutoID, Account, CASE Account WHEN 'S0002' THEN 6 WHEN 'S0007' THEN 1 ELSE 2 END, 0, ysdate
FROM Cashier WHERE FeesNO LIKE 'A%' AND payType IN ('2', '3');

-- Calls: billed ones of earlier nights, today's unclassified ones, a room-only row.
INSERT INTO PhoneItem (SAccount, FJH, RoomNO, HZSJ, PhoneNO, THSC, THAmount, THLX, THDate) VALUES
  ('S0001', '8101', '101', (current_date - 1) + time '20:15', '62345678', '125', 0.80, 1, current_date - 1),
  ('S0030', '8201', '201', (current_date - 1) + time '20:58', '057188886666', '412', 15.60, 2, current_date - 1),
  ('S0001', '8101', '101', current_date + time '08:05', '13901234567', '65', 0.80, NULL, NULL),
  ('S0002', '8102', '102', current_date + time '09:12', '01088886666', '305', 6.00, NULL, NULL),
  ('S0007', '8108', '108', current_date + time '07:40', '0085223456789', '00:02:10', 9.00, NULL, NULL),
  (NULL, '8202', '202', current_date + time '10:02', '114', '30', 0.00, NULL, NULL),
  (NULL, '8103', '103', (current_date - 400) + time '09:00', '62001234', '60', 0.50, 1, current_date - 400);
